#!/usr/bin/env bash
# The desktop backend on the real clock, under Xvfb with SDL's disk audio
# driver standing in for the sound card:
#  - the CPU an idle window uses while it listens;
#  - the time from the capture buffer that ends an utterance to the first
#    replayed sample reaching the speaker output;
#  - the CPU per second while the talking clip loops during a 12.7 s replay,
#    and the same clip looping in ffplay in a window of the same size, in the
#    same run (ffplay comes with Debian's ffmpeg package; skipped without it).
# Needs a build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -z "${DISPLAY:-}" ] || [ -z "${MIMLOW_BENCH_IN_XVFB:-}" ]; then
  MIMLOW_BENCH_IN_XVFB=1 exec scripts/with-xvfb.sh --size 800x600 "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Microphone: 1 s of silence, 19 loud seconds (the longest utterance), then
# quiet; raw unsigned 8-bit at 32000 Hz, as the disk driver reads it.
python3 - "$work/mic.raw" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(bytes([128]) * 32000)
    f.write(bytes((i * 7) % 256 for i in range(32000)) * 19)
    f.write(bytes([140]) * 32000 * 2)
PY

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
wait_for() {  # file, text
  for _ in $(seq 1 600); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  echo "timed out waiting for '$2' in $1" >&2
  return 1
}

cd "$work"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=mic.raw SDL_DISKAUDIOFILE=speaker.raw \
  "$root/build/bin/mimlow" --scale 1 --res "$root/res" --log log.txt --trace trace.txt &
pid=$!
wait_for log.txt "Added buffer"
sleep 1
idle0=$(cpu_ticks $pid); sleep 5; idle1=$(cpu_ticks $pid)
wait_for log.txt "> Prepared OK"
clip0=$(cpu_ticks $pid); t0=$(date +%s.%N)
wait_for log.txt "> StopPlayBack"
clip1=$(cpu_ticks $pid); t1=$(date +%s.%N)
kill -INT $pid 2>/dev/null || true
xdotool search --name '^Mimlow$' key ctrl+q 2>/dev/null || true
wait $pid || true

python3 - "$hz" "$idle0" "$idle1" "$clip0" "$clip1" "$t0" "$t1" <<'PY'
import sys, struct
hz, i0, i1, c0, c1, t0, t1 = map(float, sys.argv[1:])
print(f"idle window, listening: {(i1 - i0) / hz / 5 * 1000:.1f} ms of CPU per second")
print(f"talking clip with replay: {(c1 - c0) / hz / (t1 - t0) * 1000:.1f} ms of CPU per second over {t1 - t0:.1f} s")
times = {}
for line in open("trace.txt"):
    t, rest = line.split(" ", 1)
    if "OnAudioInBufferIsFilled" in rest: times.setdefault("fill", []).append(float(t))
    if "call AudioIn::Stop() = 0" in rest and "stop" not in times: times["stop"] = float(t)
    if "call AudioOut::Start() = 0" in rest and "start" not in times: times["start"] = float(t)
ending = max(f for f in times["fill"] if f <= times["stop"])
raw = open("speaker.raw", "rb").read()
samples = struct.unpack(f"<{len(raw) // 2}h", raw[: len(raw) // 2 * 2])
first = next(i for i, v in enumerate(samples) if v != 0)
# The output file starts when the device opens, at the replay's start.
print(f"utterance end to first replayed sample at the output: {(times['start'] - ending + first / 48000) * 1000:.1f} ms")
PY

if command -v ffplay >/dev/null; then
  ffplay -hide_banner -loglevel error -loop 0 -x 400 -y 240 -an "$root/res/Video/talking.avi.3GP" &
  fpid=$!
  sleep 2
  f0=$(cpu_ticks $fpid); sleep 10; f1=$(cpu_ticks $fpid)
  kill $fpid; wait $fpid 2>/dev/null || true
  python3 -c "print(f'ffplay, the same clip looping in a 400 x 240 window: {($f1 - $f0) / $hz / 10 * 1000:.1f} ms of CPU per second')"
else
  echo "ffplay not installed (Debian package ffmpeg): no comparison"
fi
