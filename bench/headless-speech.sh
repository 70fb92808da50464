#!/usr/bin/env bash
# Long headless runs that keep hearing speech: the sample sentence said every
# 7 s for a minute, an hour and ten hours, and the start-up of the ten-hour
# script alone (--duration 0.001: decoding its sounds and reading the
# script); then a one-hour FLAC named by one `say` line and by forty, under a
# 4 GiB address-space limit. Wall time and peak RSS from /usr/bin/time,
# medians of the runs. Given a second mimlow (another build's bin/mimlow),
# runs it side by side with this build's and prints the ratios.
# Needs a build (scripts/build.sh) and ffmpeg (scripts/install-deps.sh bench).
# Usage: bench/headless-speech.sh [runs] [other-mimlow]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh bench
runs=${1:-3}
binaries=("$root/build/bin/mimlow")
[ -n "${2:-}" ] && binaries+=("$(realpath "$2")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

speech() {  # seconds file: a say of the sentence every 7 s
  awk -v end="$1" -v say="$root/samples/sentence.wav" \
    'BEGIN { for (t = 1; t < end; t += 7) printf "%d say \"%s\"\n", t, say }' >"$2"
}
speech 60 minute.script
speech 3600 hour.script
speech 36000 ten-hours.script
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3600:sample_rate=32000" -af volume=0.3 -ac 1 hour.flac
echo "0 say hour.flac" >flac-1.script
awk 'BEGIN { for (k = 0; k < 40; ++k) printf "%d say hour.flac\n", k * 7 }' >flac-40.script

cases=(
  "speech-1min minute.script 60"
  "speech-1h hour.script 3600"
  "speech-10h ten-hours.script 36000"
  "start-up-10h ten-hours.script 0.001"
  "flac-1-line flac-1.script 280"
  "flac-40-lines flac-40.script 280"
)
: >results.txt
for c in "${cases[@]}"; do
  read -r name script duration <<<"$c"
  for b in "${!binaries[@]}"; do
    for ((r = 0; r < runs; ++r)); do
      # As the trial that found the fault: 4 GiB of address space.
      status=0
      (ulimit -v 4194304; /usr/bin/time -f "%e %M" -o one.txt "${binaries[$b]}" --headless --res "$root/res" \
        --script "$script" --duration "$duration" >/dev/null 2>err.txt) || status=$?
      if [ "$status" -ne 0 ]; then
        echo "$name $b failed $status $(grep -m1 -o 'bad_alloc\|Killed\|mimlow: .*' err.txt || true)" >>results.txt
      else
        echo "$name $b $(tail -n 1 one.txt) $duration" >>results.txt
      fi
    done
  done
done

python3 - results.txt "${#binaries[@]}" <<'PY'
import statistics, sys
rows, binaries = open(sys.argv[1]).read().split("\n"), int(sys.argv[2])
results, failed, lines = {}, {}, {}
for row in filter(None, rows):
    f = row.split()
    key = (f[0], int(f[1]))
    if f[2] == "failed":
        failed[key] = " ".join(f[3:])
    else:
        results.setdefault(key, []).append((float(f[2]), int(f[3]) / 1024, float(f[4])))
names = list(dict.fromkeys(row.split()[0] for row in filter(None, rows)))
def figure(key):
    if key in failed and key not in results:
        return None, f"failed: exit {failed[key]}"
    runs = results[key]
    wall = statistics.median(r[0] for r in runs)
    rss = statistics.median(r[1] for r in runs)
    virtual = runs[0][2]
    speed = f", {virtual / wall:.0f}x real time" if virtual >= 60 else ""
    return (wall, rss), f"{wall:.2f} s, {rss:.1f} MiB peak RSS{speed}"
for name in names:
    this, text = figure((name, 0))
    line = f"{name}: {text}"
    if binaries > 1:
        other, other_text = figure((name, 1))
        line += f" | other build: {other_text}"
        if this and other:
            line += f" | other/this: wall {other[0] / this[0]:.2f}, RSS {other[1] / this[1]:.2f}"
    print(line)
PY
