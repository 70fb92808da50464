#!/usr/bin/env bash
# The desktop backend on a real sound server of its own under Xvfb,
# PulseAudio and PipeWire side by side (scripts/with-pulse.sh); medians of
# RUNS rounds:
#  - utterance end to the first replayed sample heard at the speaker: from
#    the microphone buffer that ended the utterance (its time in the trace)
#    to the replay's first sample in a recording of the speaker;
#  - the replay's end against its last sample heard: StopPlayBack in the
#    trace against the last replayed sample in the recording (positive: the
#    end comes after the sound);
#  - the screen switched off (F10) a second into a replay against the last
#    sample heard (positive: the sound stops after the event);
#  - clip sound against its first frame: the horn touched, its first frame
#    seen in the window against its sound's first sample in the recording
#    (positive: the sound comes after the picture);
#  - CPU and wakeups per second of an idle window listening to silence
#    (bench/idle-window.sh; bench/idle.sh sets them beside the disk driver).
# The recording is stamped with the wall clock as it arrives (10 ms
# fragments); the trace's clock is tied to the wall clock by the touches.
# Needs a build (scripts/build.sh).
# Usage: bench/sound-server.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-5}

if [ -z "${MIMLOW_BENCH_SERVER_ROUND:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  g++ -O2 -std=c++20 bench/window_change.cpp -lX11 -o "$work/window_change"
  for server in pulseaudio pipewire; do
    flag=()
    [ $server = pipewire ] && flag=(--pipewire)
    mkdir "$work/$server"
    MIMLOW_BENCH_SERVER_ROUND="$work/$server" MIMLOW_BENCH_TOOL="$work/window_change" \
      scripts/with-xvfb.sh --size 800x600 scripts/with-pulse.sh "${flag[@]}" "$0" "$runs"
  done
  python3 - "$work" "$runs" <<'PY'
import statistics, sys
work, runs = sys.argv[1], sys.argv[2]
servers = ("pulseaudio", "pipewire")
figures = {s: {} for s in servers}
for s in servers:
    for line in open(f"{work}/{s}/figures.txt"):
        key, value = line.split()
        figures[s].setdefault(key, []).append(float(value))
rows = [("replay", "utterance end to first replayed sample", "ms"),
        ("replay-end", "replay's end after its last sample heard", "ms"),
        ("screen-off", "sound heard after the screen goes off", "ms"),
        ("clip", "clip sound after its first frame", "ms"),
        ("idle-cpu", "idle window, listening: CPU", "ms/s"),
        ("idle-wakeups", "idle window, listening: wakeups", "/s"),
        ("idle-wakeups-event", "  of the event thread", "/s"),
        ("idle-wakeups-sdl", "  of SDL's audio threads", "/s")]
print(f"medians of {runs} rounds (min..max)")
print(f"{'figure':42} {'PulseAudio':>22} {'PipeWire':>22}")
for key, label, unit in rows:
    cells = []
    for s in servers:
        v = figures[s].get(key, [])
        cells.append((f"{statistics.median(v):.1f} {unit} ({min(v):.0f}..{max(v):.0f})" if v else "none").rjust(22))
    print(f"{label:42} " + " ".join(cells))
PY
  exit 0
fi

# One round of figures on the server that with-pulse.sh started.
out=$MIMLOW_BENCH_SERVER_ROUND
cd "$out"
: > figures.txt
now() { date +%s.%N; }
wait_for() {  # file, text, count
  for _ in $(seq 1 600); do
    n=$(grep -c -- "$2" "$1" 2>/dev/null) || n=0
    [ "$n" -ge "${3:-1}" ] && return 0
    sleep 0.05
  done
  echo "sound-server bench: timed out waiting for '$2' in $1" >&2
  return 1
}

# A second and a half of a faint tone, three seconds of a loud one, two
# faint. Faint is quiet to the application but not silence, so that the
# replay's first sample can be told. The replay begins with the whole
# microphone buffer (a second) in which the loud tone begins, so the faint
# lead is longer than a buffer: that buffer then begins within it, never
# in the silence before it, which the replay would play first and the
# figure would count as delay.
python3 - say.wav <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
    level = lambda i: 20000 if 72000 <= i < 216000 else 2000
    s = [int(level(i) * math.sin(i * 2 * math.pi * 400 / 48000)) for i in range(312000)]
    w.writeframes(struct.pack(f"<{len(s)}h", *s))
PY

"$root/bench/idle-window.sh" 5 | sed 's/^/idle-/' >> figures.txt

# The speaker's recording, each piece stamped with the time it arrived.
parec --raw --device="$MIMLOW_PULSE_SPEAKER.monitor" --rate=48000 --channels=1 --format=s16le --latency-msec=10 2>/dev/null |
  python3 -c '
import os, sys, time
total = 0
with open("heard.raw", "wb") as out, open("stamps.txt", "w") as stamps:
    while True:
        piece = os.read(0, 65536)
        if not piece: break
        out.write(piece); total += len(piece)
        stamps.write(f"{time.time():.6f} {total // 2}\n"); stamps.flush()
' &
recorder=$!
"$root/build/bin/mimlow" --scale 1 --res "$root/res" --log log.txt --trace trace.txt 2>stderr.txt &
pid=$!
trap 'kill $pid 2>/dev/null || true; kill $recorder 2>/dev/null || true' EXIT
wait_for trace.txt "call AudioIn::Start() = 0"
window=$(xdotool search --sync --name '^Mimlow' | head -1)
sleep 1

: > touches.txt
for i in $(seq 1 "$runs"); do
  "$MIMLOW_BENCH_TOOL" "$window" 10 > watch.txt &
  watcher=$!
  wait_for watch.txt ready
  touched=$(now)
  xdotool mousemove --window "$window" 70 120 click 1
  wait $watcher || true
  shown=$(sed -n 2p watch.txt)
  echo "$touched $shown" >> touches.txt
  wait_for trace.txt "OnPlayerEndOfClip" "$i"
  sleep 1.5
done

for i in $(seq 1 "$runs"); do
  said=$(now)
  paplay --device="$MIMLOW_PULSE_MIC_FEED" say.wav
  echo "$said" >> utterances.txt
  wait_for log.txt "> StopPlayBack" "$i"
  sleep 1
done
# A replay cut short by the screen going off, and the screen on again.
for i in $(seq 1 "$runs"); do
  paplay --device="$MIMLOW_PULSE_MIC_FEED" say.wav
  wait_for trace.txt "call AudioOut::Start() = 0" $((runs + i))
  sleep 1
  xdotool key --window "$window" F10
  wait_for trace.txt "OnScreenOff()" "$i"
  sleep 0.5
  xdotool key --window "$window" F10
  wait_for trace.txt "OnScreenOn()" "$i"
  sleep 1
done
xdotool search --name '^Mimlow' key ctrl+q 2>/dev/null || kill -TERM $pid 2>/dev/null || true
xdotool keyup ctrl q 2>/dev/null || true
wait $pid || true
trap - EXIT
sleep 0.2
kill $recorder 2>/dev/null || true
wait $recorder 2>/dev/null || true

python3 - >> figures.txt <<'PY'
import bisect, statistics, struct
raw = open("heard.raw", "rb").read()
samples = struct.unpack(f"<{len(raw) // 2}h", raw[: len(raw) // 2 * 2])
stamps = [tuple(map(float, l.split())) for l in open("stamps.txt")]
ends = [int(n) for _, n in stamps]
def wall_of(i):  # when sample i reached the monitor
    k = bisect.bisect_right(ends, i)
    t, n = stamps[min(k, len(stamps) - 1)]
    return t - (n - i) / 48000
def sample_at(t):
    k = bisect.bisect_left([s for s, _ in stamps], t)
    return int(stamps[min(k, len(stamps) - 1)][1])
def first_sound(after, level=1000):
    for i in range(sample_at(after) - 4800, len(samples)):
        if i >= 0 and abs(samples[i]) > level and wall_of(i) > after: return wall_of(i)
    return None

trace = [l.split(" ", 1) for l in open("trace.txt")]
touches = [tuple(l.split()) for l in open("touches.txt")]
# The trace's clock against the wall clock: each click against its event.
pressed = [float(t) for t, rest in trace if "OnTouchPressed" in rest]
offset = statistics.median(float(w[0]) - p for w, p in zip(touches, pressed))
for touched, *shown in touches:
    heard = first_sound(float(touched))
    if shown and heard: print("clip", (heard - float(shown[0])) * 1000)

fills = [float(t) for t, rest in trace if "OnAudioInBufferIsFilled" in rest]
stops = [float(t) for t, rest in trace if "call AudioIn::Stop() = 0" in rest]
for said in open("utterances.txt").read().split():
    stop = min((t for t in stops if t > float(said) - offset), default=None)
    if stop is None: continue
    ending = max(f for f in fills if f <= stop)
    heard = first_sound(ending + offset, level=500)
    if heard: print("replay", (heard - ending - offset) * 1000)
    # The replay's last sample: the last sound before a tenth of a second of
    # silence.
    ended = min((float(t) for t, rest in trace if "call AudioOut::Stop() = 0" in rest and float(t) > stop), default=None)
    if heard is None or ended is None: continue
    i = sample_at(heard) - 4800
    while i < len(samples) and not (abs(samples[i]) > 500 and wall_of(i) >= heard): i += 1
    last, quiet = i, 0
    while i < len(samples) and quiet < 4800:
        if abs(samples[i]) > 200: last, quiet = i, 0
        else: quiet += 1
        i += 1
    print("replay-end", (float(ended) + offset - wall_of(last + 1)) * 1000)

# The last loud sample heard before a tenth of a second of quiet, from half
# a second before `t` on.
def last_sound_from(t):
    i = max(0, sample_at(t - 0.5) - 4800)
    while i < len(samples) and wall_of(i) < t - 0.5: i += 1
    last, quiet = None, 0
    while i < len(samples) and quiet < 4800:
        if abs(samples[i]) > 500: last, quiet = i, 0
        elif last is not None: quiet += 1
        i += 1
    return last
for t, rest in trace:
    if "event IScreenEventListener::OnScreenOff()" not in rest: continue
    off = float(t) + offset
    last = last_sound_from(off)
    if last is not None: print("screen-off", (wall_of(last + 1) - off) * 1000)
PY
