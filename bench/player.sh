#!/usr/bin/env bash
# The player on the real clock: OpenFile to OnPlayerOpened, to the first
# frame in the panel, and the CPU time per second of clip shown (its worker
# thread included). Needs a build (scripts/build.sh).
# Usage: bench/player.sh [open-rounds] [seconds-shown]
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/bench
mkdir -p "$out"
libdir=$(dirname "$(find build/lib* -name libosp.so -print -quit)")
if [ ! -x "$out/player_bench" ] || [ bench/player_bench.cpp -nt "$out/player_bench" ] ||
   [ "$libdir/libosp.so" -nt "$out/player_bench" ]; then
  g++ -std=c++20 -O2 -Iplatform -Iplatform/include bench/player_bench.cpp \
    -L"$libdir" -losp -Wl,-rpath,"$PWD/$libdir" -o "$out/player_bench"
fi
/usr/bin/time -f "whole process: wall %e s, user %U s, system %S s, max RSS %M KiB" \
  "$out/player_bench" "${1:-20}" "${2:-5}"
