#!/usr/bin/env bash
# The desktop side by side with ffplay and mpv, in one run, with the same
# settings on every side: a 400 x 240 window under Xvfb, SDL's software
# renderer (SDL_RENDER_DRIVER=software, SDL_FRAMEBUFFER_ACCELERATION=0),
# SDL's disk audio driver writing to /dev/null, one decoder thread
# (bench/desktop-env.sh). Medians of RUNS runs:
#  - launch to first frame (a picture in the window's middle), each program
#    showing the same still picture: Mimlow its own, the peers static.jpg;
#  - whole-process CPU and peak RSS for one 2.5 s clip with its sound (the
#    horn clip: Mimlow touched on the horn and quit at the clip's end, the
#    peers playing the file to its end), from the kernel's account of the
#    process (rusage, in microseconds, bench/first_frame.cpp); the peak also
#    for Mimlow built on the system's FFmpeg (-DMIMLOW_OWN_FFMPEG=OFF, in
#    build-system-ffmpeg/, which this builds when it is missing);
#  - CPU and wakeups per second while a still picture is shown (Mimlow
#    listening to silence, the peers showing static.jpg);
#  - Mimlow alone: utterance end to the first replayed sample at the output,
#    median of RUNS replays;
#  - Mimlow alone: the still picture on each audio output, the disk driver
#    beside PulseAudio and PipeWire (bench/idle.sh).
# The clip's CPU at each window size, against decoding it alone, is
# bench/clip-cpu.sh.
# Needs a build (scripts/build.sh) and the bench packages
# (scripts/install-deps.sh bench installs them).
# Usage: bench/desktop-clip.sh [runs]
set -euo pipefail
[ -n "${BENCH_TRACE:-}" ] && set -x
source "$(dirname "$0")/desktop-env.sh"
desktop_bench 800x600 "$0" "$@"
runs=${1:-5}
system_build=$root/build-system-ffmpeg
if [ ! -x "$system_build/bin/mimlow" ]; then
  cmake -S "$root" -B "$system_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIMLOW_OWN_FFMPEG=OFF \
    -DMIMLOW_BUILD_TESTS=OFF -DMIMLOW_BUILD_ASSETS_TOOL=OFF >/dev/null
  cmake --build "$system_build" --target mimlow >/dev/null
fi

clip=$root/res/Video/horn.avi.3GP
still=$root/res/static.jpg
mimlow=("$root/build/bin/mimlow" --scale 1 --res "$root/res")
mimlow_system=("$system_build/bin/mimlow" --scale 1 --res "$root/res")
ffplay=(ffplay -hide_banner -loglevel error -x 400 -y 240 -threads 1)
mpv=(mpv --no-config --really-quiet --vo=sdl --sdl-sw --ao=sdl --hwdec=no --vd-lavc-threads=1 --geometry=400x240
     --no-osc --no-input-default-bindings)
# CPU nanoseconds and context switches of all the process's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {print n + 0}'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n + 0}'; }
cd "$work"
: > figures.txt
record() { echo "$1 $2 $3" >> figures.txt; }  # figure, program, value

for _ in $(seq 1 "$runs"); do
  # Launch to first frame.
  record launch Mimlow "$("$first_frame" "${mimlow[@]}" --log /dev/null)"
  record launch ffplay "$("$first_frame" "${ffplay[@]}" "$still")"
  record launch mpv "$("$first_frame" "${mpv[@]}" --image-display-duration=inf "$still")"

  # One clip, whole process.
  read -r _ _ cpu rss _ <<<"$(mimlow_clip "${mimlow[@]}")"
  record clip-cpu Mimlow "$cpu"
  record clip-rss Mimlow "$rss"
  read -r _ _ cpu rss _ <<<"$(mimlow_clip "${mimlow_system[@]}")"
  record clip-rss-system Mimlow "$rss"
  for peer in ffplay mpv; do
    if [ $peer = ffplay ]; then cmd=("${ffplay[@]}" -autoexit "$clip"); else cmd=("${mpv[@]}" "$clip"); fi
    read -r _ _ cpu rss _ <<<"$("$first_frame" --keep "${cmd[@]}" 2>/dev/null)"
    record clip-cpu $peer "$cpu"
    record clip-rss $peer "$rss"
  done

  # A still picture: CPU and wakeups over 5 s, after a second to settle.
  for program in Mimlow ffplay mpv; do
    for _ in 1 2 3; do  # a peer now and then quits at once under Xvfb: start it again
      case $program in
        Mimlow) rm -f log.txt; "${mimlow[@]}" --log log.txt & ;;
        ffplay) "${ffplay[@]}" "$still" & ;;
        mpv) "${mpv[@]}" --image-display-duration=inf "$still" & ;;
      esac
      pid=$!
      if [ $program = Mimlow ]; then wait_for log.txt "Added buffer"; fi
      sleep 1
      kill -0 $pid 2>/dev/null && break
      wait $pid 2>/dev/null || true
    done
    c0=$(cpu_ns $pid); s0=$(switches $pid); sleep 5; c1=$(cpu_ns $pid); s1=$(switches $pid)
    if [ $program = Mimlow ]; then quit_mimlow $pid; else kill $pid 2>/dev/null || true; fi
    wait $pid 2>/dev/null || true
    record idle-cpu $program "$(python3 -c "print(($c1 - $c0) / 1e6 / 5)")"
    record idle-wakeups $program "$(python3 -c "print(($s1 - $s0) / 5)")"
  done
done

# Utterance end to the first replayed sample: 1 s of silence, 5 loud
# seconds, then quiet; raw unsigned 8-bit at 32 kHz. The replay starts
# before the idle clip's first sound (10 s after launch), so the output
# file starts with the replay's stream.
python3 - mic.raw <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(bytes([128]) * 32000)
    f.write(bytes((i * 7) % 256 for i in range(32000)) * 5)
    f.write(bytes([140]) * 32000 * 2)
PY
for run in $(seq 1 "$runs"); do
  rm -f log.txt
  SDL_DISKAUDIOFILEIN=mic.raw SDL_DISKAUDIOFILE="speaker-$run.raw" "${mimlow[@]}" --log log.txt --trace "trace-$run.txt" &
  pid=$!
  wait_for log.txt "> Prepared OK"
  sleep 0.5
  quit_mimlow $pid
  wait $pid || true
done

python3 - "$runs" <<'PY'
import statistics, struct, sys
figures = {}
for line in open("figures.txt"):
    figure, program, value = line.split()
    figures.setdefault(figure, {}).setdefault(program, []).append(float(value))
rows = [("launch", "launch to first frame", "ms", 1), ("clip-cpu", "CPU, whole process, one 2.5 s clip", "ms", 1),
        ("clip-rss", "peak RSS playing it", "MiB", 1 / 1024), ("idle-cpu", "still picture: CPU", "ms/s", 1),
        ("idle-wakeups", "still picture: wakeups", "/s", 1)]
print(f"medians of {sys.argv[1]} runs; ratio = peer / Mimlow")
print(f"{'figure':38} {'Mimlow':>10} {'ffplay':>16} {'mpv':>16}")
for key, label, unit, scale in rows:
    m = {p: statistics.median(v) * scale for p, v in figures[key].items()}
    cells = [f"{m['Mimlow']:.2f} {unit}".rjust(10)]
    for peer in ("ffplay", "mpv"):
        ratio = m[peer] / m["Mimlow"] if m["Mimlow"] else float("inf")
        cells.append(f"{m[peer]:.2f} ({ratio:.1f}x)".rjust(16))
    print(f"{label:38} " + " ".join(cells))
system = statistics.median(figures["clip-rss-system"]["Mimlow"]) / 1024
print(f"{'  the same, Mimlow on the system FFmpeg':38} {system:.2f} MiB".ljust(49) +
      " (a build with -DMIMLOW_OWN_FFMPEG=OFF, in build-system-ffmpeg/)")

def replay(run):
    times = {}
    for line in open(f"trace-{run}.txt"):
        t, rest = line.split(" ", 1)
        if "OnAudioInBufferIsFilled" in rest: times.setdefault("fill", []).append(float(t))
        if "call AudioIn::Stop() = 0" in rest and "stop" not in times: times["stop"] = float(t)
        if "call AudioOut::Start() = 0" in rest and "start" not in times: times["start"] = float(t)
    ending = max(f for f in times["fill"] if f <= times["stop"])
    raw = open(f"speaker-{run}.raw", "rb").read()
    samples = struct.unpack(f"<{len(raw) // 2}h", raw[: len(raw) // 2 * 2])
    first = next(i for i, v in enumerate(samples) if v != 0)
    # The output file starts when the device opens, at the replay's start.
    return (times["start"] - ending + first / 48000) * 1000
replays = [replay(run) for run in range(1, int(sys.argv[1]) + 1)]
print(f"utterance end to first replayed sample at the output: {statistics.median(replays):.1f} ms"
      f" ({min(replays):.1f}..{max(replays):.1f})")
PY

echo
"$root/bench/idle.sh" "$runs"
