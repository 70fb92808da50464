#!/usr/bin/env bash
# Headless speed, in virtual seconds per wall-clock second, with the start-up
# and shutdown of the process (the wall time of a run of 1 ms) taken out:
#  - the bundled demo (50 virtual seconds) without outputs;
#  - the same with the speaker WAV and the screen MP4 written;
#  - an idle hour (--duration 3600);
# whether two recorded runs at once give the same files; and the quality of
# the screen recording: the PSNR of each recorded frame against the picture
# composed at that time (a snapshot every 0.25 s).
# Medians of hyperfine runs. Needs a build (scripts/build.sh) and the bench
# packages (scripts/install-deps.sh bench installs them).
# Usage: bench/headless.sh [runs]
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
hyperfine -N --warmup 2 --runs "$runs" --export-json times.json \
  -n start-up "$mimlow --headless --res $root/res --duration 0.001" \
  -n demo "$demo" \
  -n demo-outputs "$demo --speaker speaker.wav --screen screen.mp4" \
  -n idle-hour "$mimlow --headless --res $root/res --duration 3600" >/dev/null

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

python3 - <<'PY'
import json, os, re, statistics, subprocess
runs = {r["command"]: statistics.median(r["times"]) for r in json.load(open("times.json"))["results"]}
start = runs["start-up"]
print(f"start-up and shutdown (--duration 0.001): {start * 1000:.0f} ms")
plain = 50 / (runs["demo"] - start)
for name, virtual, target in (("demo", 50, 500), ("demo-outputs", 50, 150), ("idle-hour", 3600, 1000)):
    speed = virtual / (runs[name] - start)
    label = {"demo": "the demo, no outputs", "demo-outputs": "the demo with --screen and --speaker",
             "idle-hour": "an idle hour"}[name]
    print(f"{label}: {runs[name] * 1000:.0f} ms wall, {speed:.0f}x real time "
          f"(target {target}x: {speed / target:.2f} of it; {speed / plain:.2f} of the plain demo's speed)")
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
