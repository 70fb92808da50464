#!/usr/bin/env bash
# The plain test suite's wall and CPU time (ctest and every process under
# it, from /usr/bin/time), over several runs: medians, how many runs passed
# and which tests failed, and the wall time two cores would need estimated
# from it: the CPU time shared by two cores, plus the longest test, which no
# number of cores makes shorter.
# Needs a build (scripts/build.sh).
# Usage: bench/test-suite.sh [runs] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
jobs=${2:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((r = 1; r <= runs; ++r)); do
  /usr/bin/time -f "%e %U %S" -o "$work/time$r.txt" ctest --preset default -j "$jobs" >"$work/ctest$r.txt" 2>&1 || true
done

python3 - "$work" "$runs" "$jobs" <<'PY'
import re, statistics, sys
work, runs, jobs = sys.argv[1], int(sys.argv[2]), sys.argv[3]
walls, cpus, longest, passed, failures = [], [], [], 0, {}
for r in range(1, runs + 1):
    wall, user, system = map(float, open(f"{work}/time{r}.txt").read().split()[-3:])
    text = open(f"{work}/ctest{r}.txt").read()
    walls.append(wall)
    cpus.append(user + system)
    times = [(float(t), name) for name, t in re.findall(r"Test +#\d+: (\S+) \.+ +Passed +([0-9.]+) sec", text)]
    longest.append(max(times))
    ok = re.search(r"100% tests passed", text) is not None
    passed += ok
    for name in re.findall(r"^\s+\d+ - (\S+) \(", text, re.M):
        failures[name] = failures.get(name, 0) + 1
wall, cpu = statistics.median(walls), statistics.median(cpus)
top = max(longest)
print(f"ctest -j{jobs}, {runs} runs: wall {wall:.0f} s (median; {min(walls):.0f}-{max(walls):.0f}), "
      f"CPU {cpu:.0f} s, passed {passed} of {runs}")
print(f"longest test: {top[1]} {top[0]:.0f} s")
print(f"two cores, estimated: {cpu:.0f} s / 2 + {top[0]:.0f} s = {cpu / 2 + top[0]:.0f} s")
for name, count in sorted(failures.items()):
    print(f"failed {count}x: {name}")
PY
