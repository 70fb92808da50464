#!/usr/bin/env bash
# An idle listening window (still picture shown, silence heard) on each
# audio output side by side, in one run, under Xvfb with SDL's software
# renderer on every side (bench/desktop-env.sh; bench/idle-window.sh, 5 s
# each, rounds taken in turn); medians of RUNS rounds, with each figure's
# ratio to the disk driver's:
#  - SDL's disk driver (reading /dev/null as its microphone);
#  - PulseAudio and PipeWire of their own (scripts/with-pulse.sh), the
#    test microphone: the monitor of a null sink, fed as the tests feed it;
#  - PulseAudio with a silent microphone that keeps to the latency a
#    recording asks for, as a sound card's does (module-null-source, 48 kHz
#    mono): PulseAudio runs the test microphone's sink at a fixed 50 ms
#    whatever is asked, so that column shows the server's own pace.
# Needs a build (scripts/build.sh) and the bench packages
# (scripts/install-deps.sh bench installs them).
# Usage: bench/idle.sh [runs]
set -euo pipefail
source "$(dirname "$0")/desktop-env.sh"
desktop_bench 800x600 "$0" "$@"
# Each column names its own audio output.
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE SDL_DISKAUDIOFILEIN
cd "$root"
runs=${1:-5}

window=("$root/bench/idle-window.sh" 5)
quiet_mic='pactl load-module module-null-source source_name=QuietMic description=QuietMic rate=48000 channels=1 >/dev/null && exec "$@"'
for _ in $(seq 1 "$runs"); do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIOFILEIN=/dev/null "${window[@]}" >>"$work/disk"
  scripts/with-pulse.sh "${window[@]}" >>"$work/pulseaudio"
  scripts/with-pulse.sh --pipewire "${window[@]}" >>"$work/pipewire" 2>/dev/null
  scripts/with-pulse.sh bash -c "$quiet_mic" - "${window[@]}" --mic-device QuietMic >>"$work/quiet"
done

python3 - "$work" "$runs" <<'PY'
import statistics, sys
work, runs = sys.argv[1], sys.argv[2]
outputs = [("disk", "disk driver"), ("pulseaudio", "PulseAudio"), ("pipewire", "PipeWire"),
           ("quiet", "PulseAudio, null source")]
figures = {}
for key, _ in outputs:
    for line in open(f"{work}/{key}"):
        name, value = line.split()
        figures.setdefault(key, {}).setdefault(name, []).append(float(value))
rows = [("cpu", "CPU", "ms/s"), ("wakeups", "wakeups, all threads", "/s"),
        ("wakeups-event", "  the event thread", "/s"), ("wakeups-sdl", "  SDL's audio threads", "/s"),
        ("wakeups-other", "  other threads", "/s")]
print(f"idle listening window, medians of {runs} rounds; (ratio to the disk driver)")
print(f"{'figure':24}" + "".join(f"{label:>28}" for _, label in outputs))
for name, label, unit in rows:
    base = statistics.median(figures["disk"][name])
    cells = []
    for key, _ in outputs:
        m = statistics.median(figures[key][name])
        ratio = f" ({m / base:.1f}x)" if key != "disk" and base else ""
        cells.append(f"{m:.2f} {unit}{ratio}".rjust(28))
    print(f"{label:24}" + "".join(cells))
print("target: at most 0.5 ms/s of CPU, each thread waking about once a second")
PY
