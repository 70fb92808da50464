#!/usr/bin/env bash
# Headless speed, in virtual seconds per wall-clock second and per CPU
# second, with the start-up and shutdown of the process (a run of 1 ms) taken
# out of both, and the cores each run keeps busy (CPU over wall time):
#  - the bundled demo (50 virtual seconds, 4 snapshots) without outputs, and
#    the same without its snapshots;
#  - the demo with the speaker WAV and the screen MP4 written;
#  - an idle hour (--duration 3600);
# the start-up against a bare process start (/bin/true); whether two
# recorded runs at once give the same files; and the quality of the screen
# recording: the PSNR of each recorded frame against the picture composed at
# that time (a snapshot every 0.25 s). The runs take turns, round after round,
# so that all see the same load; medians. CPU is the kernel's account of the
# process (rusage, in microseconds). Needs a build (scripts/build.sh) and the
# bench packages (scripts/install-deps.sh bench installs them).
# Usage: bench/headless.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh bench
mimlow=$root/build/bin/mimlow
runs=${1:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

demo="$mimlow --headless --res $root/res --script $root/samples/demo.script --duration 60"
grep -v snapshot "$root/samples/demo.script" | sed "s# say # say $root/samples/#" > no-snapshots.script
python3 "$root/bench/timed_runs.py" times.json "$runs" 2 \
  "true=/bin/true" \
  "start-up=$mimlow --headless --res $root/res --duration 0.001" \
  "demo=$demo" \
  "demo-no-snapshots=$mimlow --headless --res $root/res --script no-snapshots.script --duration 60" \
  "demo-outputs=$demo --speaker speaker.wav --screen screen.mp4" \
  "idle-hour=$mimlow --headless --res $root/res --duration 3600"

# The demo again with a snapshot every 0.25 s, for the recording's quality.
python3 - "$root/samples/demo.script" quality.script times.txt <<'PY'
import os, sys
source, script, times = sys.argv[1:]
events = []
for line in open(source):
    text = line.split("#")[0].strip()
    if not text or " snapshot " in f" {text} ":
        continue
    t, rest = text.split(None, 1)
    if rest.startswith("say "):
        rest = "say " + os.path.join(os.path.dirname(source), rest.split()[1])
    events.append((float(t), rest))
shots = [(k * 0.25 + 0.0137, f"shot{k:04d}.png") for k in range(198)]
events += [(t, "snapshot " + name) for t, name in shots]
events.sort(key=lambda e: e[0])
open(script, "w").write("".join(f"{t:.4f} {rest}\n" for t, rest in events))
open(times, "w").write("".join(f"{t:.4f} {name}\n" for t, name in shots))
PY
"$mimlow" --headless --res "$root/res" --script quality.script --duration 60 --screen quality.mp4 --log quality.log

# Two more recorded runs side by side, to show that the files do not depend
# on timing or load.
for run in 1 2; do
  mkdir -p "same$run"
  (cd "same$run" && "$mimlow" --headless --res "$root/res" --script "$root/samples/demo.script" --duration 60 \
    --speaker speaker.wav --screen screen.mp4 2>/dev/null) &
done
wait

python3 - "$root/samples/demo.script" <<'PY'
import hashlib, json, os, re, statistics, subprocess, sys
shots = [line.split()[2] for line in open(sys.argv[1]) if line.split()[1:2] == ["snapshot"]]
times = json.load(open("times.json"))
wall = {name: statistics.median(r["wall"] for r in runs) for name, runs in times.items()}
cpu = {name: statistics.median(r["cpu"] for r in runs) for name, runs in times.items()}
bare = wall["true"]
print(f"a bare process start (/bin/true): {bare * 1000:.2f} ms wall")
start, start_cpu = wall["start-up"], cpu["start-up"]
print(f"start-up and shutdown (--duration 0.001): {start * 1000:.1f} ms wall, {start_cpu * 1000:.1f} ms CPU "
      f"({start_cpu / start:.2f} cores), {start / bare:.1f}x a bare process start (target at most 10x)")
runs = (("demo", "the demo, no outputs", 50, 2000),
        ("demo-no-snapshots", "the demo without its snapshots", 50, None),
        ("demo-outputs", "the demo with --screen and --speaker", 50, 400),
        ("idle-hour", "an idle hour", 3600, 1000))
for name, label, virtual, target in runs:
    per_wall = virtual / (wall[name] - start)
    per_cpu = virtual / (cpu[name] - start_cpu)
    line = (f"{label}: {wall[name] * 1000:.1f} ms wall, {cpu[name] * 1000:.1f} ms CPU, "
            f"{cpu[name] / wall[name]:.2f} cores; {per_wall:.0f}x real time per wall second, "
            f"{per_cpu:.0f}x per CPU second")
    if target:
        line += f" (target {target}x: {per_wall / target:.2f} and {per_cpu / target:.2f} of it)"
    print(line)
print(f"a snapshot: {(wall['demo'] - wall['demo-no-snapshots']) / len(shots) * 1000:.2f} ms wall, "
      f"{(cpu['demo'] - cpu['demo-no-snapshots']) / len(shots) * 1000:.2f} ms CPU "
      f"(the demo's {len(shots)}, by difference)")
# What the snapshots show, to compare between builds: the MD5 of the decoded
# RGBA pixels (a PNG's bytes may change with its compression alone).
for shot in shots:
    pixels = subprocess.run(["ffmpeg", "-v", "error", "-i", f"same1/{shot}", "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                            capture_output=True, check=True).stdout
    print(f"snapshot {shot}: {os.path.getsize(f'same1/{shot}')} bytes, pixels {hashlib.md5(pixels).hexdigest()}")
same = all(open(f"same1/{f}", "rb").read() == open(f"same2/{f}", "rb").read() for f in ("screen.mp4", "speaker.wav"))
print("two recorded runs side by side: " + ("byte-identical files" if same else "FILES DIFFER"))

# Each snapshot against the recorded frame on screen at its time.
info = subprocess.run(["ffmpeg", "-v", "info", "-i", "quality.mp4", "-vf", "showinfo", "-fps_mode", "passthrough",
                       "frame%05d.png"], capture_output=True, text=True).stderr
pts = [float(t) for t in re.findall(r"pts_time:([0-9.]+)", info)]
os.makedirs("recorded"); os.makedirs("composed")
pairs = 0
for line in open("times.txt"):
    t, shot = line.split()
    shown = [i for i, p in enumerate(pts) if p <= float(t) + 1e-9]
    if not shown:
        continue
    os.symlink(f"../frame{shown[-1] + 1:05d}.png", f"recorded/{pairs:04d}.png")
    os.symlink(f"../{shot}", f"composed/{pairs:04d}.png")
    pairs += 1
def psnr(fmt):
    subprocess.run(["ffmpeg", "-v", "error", "-i", "recorded/%04d.png", "-i", "composed/%04d.png", "-lavfi",
                    f"[0]format={fmt}[a];[1]format={fmt}[b];[a][b]psnr=stats_file={fmt}.log", "-f", "null", "-"],
                   check=True)
    values = [min(float(l.split("psnr_avg:")[1].split()[0]), 99.0) for l in open(f"{fmt}.log")]
    return statistics.mean(values), min(values)
yuv, rgb = psnr("yuv420p"), psnr("rgb24")
print(f"screen recording, {len(pts)} frames, {pairs} compared with the composed picture: "
      f"PSNR {yuv[0]:.1f} dB mean, {yuv[1]:.1f} dB lowest in the recording's 4:2:0 colours "
      f"(RGB: {rgb[0]:.1f} dB mean, {rgb[1]:.1f} dB lowest)")
PY
