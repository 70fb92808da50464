#!/usr/bin/env bash
# One idle window: Mimlow listening with its still picture shown, on the
# display and audio driver of the environment. Once listening has started
# and a second has passed, counts over SECONDS seconds (before the first
# idle clip, 10 s after launch) and prints, one "name value" a line:
#   cpu           CPU of the whole process, ms per second
#   wakeups       context switches of all its threads, per second
#   wakeups-event those of the event thread
#   wakeups-sdl   those of SDL's audio threads (the microphone's)
#   wakeups-other those of every other thread
# Usage: bench/idle-window.sh SECONDS [MIMLOW OPTIONS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=$1
shift
work=$(mktemp -d)
"$root/build/bin/mimlow" --scale 1 --res "$root/res" --log "$work/log.txt" --trace "$work/trace.txt" "$@" \
  2>"$work/stderr.txt" &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 500); do
  grep -q "call AudioIn::Start() = 0" "$work/trace.txt" 2>/dev/null && break
  kill -0 $pid 2>/dev/null || { cat "$work/stderr.txt" >&2; exit 1; }
  sleep 0.02
done
grep -q "call AudioIn::Start() = 0" "$work/trace.txt" || { echo "idle-window: not listening" >&2; exit 1; }
sleep 1
python3 - "$pid" "$seconds" <<'PY'
import os, sys, time
pid, seconds = sys.argv[1], float(sys.argv[2])
def threads():
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
            cpu = int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0])
            switches = sum(int(l.split()[1]) for l in open(f"/proc/{pid}/task/{tid}/status") if "ctxt_switches" in l)
        except OSError:
            continue  # the thread ended
        kind = "event" if tid == pid else "sdl" if name.startswith("SDLAudio") else "other"
        found[tid] = (kind, cpu, switches)
    return found
before = threads()
time.sleep(seconds)
after = threads()
cpu = wakeups = 0
by_kind = {"event": 0, "sdl": 0, "other": 0}
for tid, (kind, c, s) in after.items():
    c0, s0 = before.get(tid, (kind, 0, 0))[1:]
    cpu += c - c0
    wakeups += s - s0
    by_kind[kind] += s - s0
print("cpu", cpu / 1e6 / seconds)
print("wakeups", wakeups / seconds)
for kind, n in by_kind.items():
    print(f"wakeups-{kind}", n / seconds)
PY
kill -TERM $pid
wait $pid || true
trap 'rm -rf "$work"' EXIT
