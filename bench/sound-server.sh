#!/usr/bin/env bash
# The desktop backend on a real sound server of its own (PulseAudio, or
# PipeWire with --pipewire; scripts/with-pulse.sh) under Xvfb:
#  - the time from the end of an utterance to the first replayed sample, both
#    heard at the speaker (the microphone's feed is looped into the speaker
#    too, 20 ms late, so that one recording holds both);
#  - the CPU an idle window uses while it listens.
# Needs a build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -z "${MIMLOW_BENCH_ON_SERVER:-}" ]; then
  MIMLOW_BENCH_ON_SERVER=1 exec scripts/with-xvfb.sh --size 800x600 scripts/with-pulse.sh "$@" "$0"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
wait_for() {  # file, text, count
  for _ in $(seq 1 600); do
    n=$(grep -c -- "$2" "$1" 2>/dev/null || true)
    [ "${n:-0}" -ge "${3:-1}" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for '$2' in $1" >&2
  return 1
}

# Half a second of quiet, three seconds of a loud tone, two of quiet.
python3 - say.wav <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
    s = [0] * 24000 + [int(20000 * math.sin(i * 2 * math.pi * 400 / 48000)) for i in range(144000)] + [0] * 96000
    w.writeframes(struct.pack(f"<{len(s)}h", *s))
PY

pactl load-module module-loopback source="$MIMLOW_PULSE_MIC_FEED.monitor" sink="$MIMLOW_PULSE_SPEAKER" \
  latency_msec=20 >/dev/null
parec --device="$MIMLOW_PULSE_SPEAKER.monitor" --rate=48000 --channels=2 --format=s16le --latency-msec=20 heard.raw &
rec=$!
"$root/build/bin/mimlow" --scale 1 --res "$root/res" --log log.txt --trace trace.txt 2>stderr.txt &
pid=$!
wait_for trace.txt "call AudioIn::Start() = 0"
sleep 1
idle0=$(cpu_ticks $pid); sleep 5; idle1=$(cpu_ticks $pid)
paplay --device="$MIMLOW_PULSE_MIC_FEED" say.wav
wait_for log.txt "> StopPlayBack"
sleep 1
kill $rec; wait $rec 2>/dev/null || true
kill -INT $pid 2>/dev/null || true
wait $pid || true

python3 - "$hz" "$idle0" "$idle1" <<'PY'
import struct, sys, re
hz, i0, i1 = map(float, sys.argv[1:])
print(f"idle window, listening: {(i1 - i0) / hz / 5 * 1000:.1f} ms of CPU per second")
raw = open("heard.raw", "rb").read()
frames = struct.unpack(f"<{len(raw) // 2}h", raw[: len(raw) // 2 * 2])[::2]
runs, start, quiet = [], None, 0
for i, v in enumerate(frames):
    if abs(v) > 4000:
        if start is None: start = i
        end, quiet = i, 0
    elif start is not None:
        quiet += 1
        if quiet > 4800:
            runs.append((start, end)); start = None
if start is not None: runs.append((start, end))
if len(runs) >= 2:
    print(f"utterance end to first replayed sample, at the speaker: {(runs[1][0] - runs[0][1]) / 48:.0f} ms"
          f" (the utterance heard {(runs[0][1] - runs[0][0]) / 48:.0f} ms, the replay {(runs[1][1] - runs[1][0]) / 48:.0f} ms)")
PY
