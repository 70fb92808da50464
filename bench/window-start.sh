#!/usr/bin/env bash
# A window's launch to its first frame (a picture in its middle, as
# bench/first_frame.cpp sees it): Mimlow beside the least an SDL program
# does to show one (bench/minimal_window.cpp), taking turns under one Xvfb
# with SDL's software renderer and disk audio driver, as the other desktop
# benches (bench/desktop-env.sh). Medians of RUNS turns each, and their ratio.
# Needs a build (scripts/build.sh) and the bench packages
# (scripts/install-deps.sh bench installs them).
# Usage: bench/window-start.sh [runs]
set -euo pipefail
source "$(dirname "$0")/desktop-env.sh"
desktop_bench 800x600 "$0" "$@"
runs=${1:-20}
g++ -O2 -std=c++20 "$root/bench/minimal_window.cpp" $(pkg-config --cflags --libs sdl2) -o "$work/minimal_window"
mimlow=("$root/build/bin/mimlow" --scale 1 --res "$root/res" --log /dev/null)
: > "$work/times.txt"
for _ in $(seq 1 $((runs + 2))); do
  echo "mimlow $("$first_frame" "${mimlow[@]}")" >> "$work/times.txt"
  echo "minimal $("$first_frame" "$work/minimal_window")" >> "$work/times.txt"
done
python3 - "$work/times.txt" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, ms = line.split()
    times.setdefault(name, []).append(float(ms))
mimlow, minimal = (statistics.median(times[n][2:]) for n in ("mimlow", "minimal"))  # two turns to warm up
print(f"launch to first frame: Mimlow {mimlow:.1f} ms, a minimal SDL window {minimal:.1f} ms: "
      f"{mimlow / minimal:.2f}x (target at most 1.5x)")
PY
