#!/usr/bin/env bash
# How fast an idle headless run goes: virtual seconds per wall-clock second,
# and the CPU time it uses. Needs a build (scripts/build.sh) and hyperfine
# for the timing figures (falls back to /usr/bin/time).
set -euo pipefail
cd "$(dirname "$0")/.."
mimlow=build/bin/mimlow
virtual=${1:-3600}

echo "Idle headless run of ${virtual} virtual seconds:"
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs 5 --export-json /tmp/mimlow-idle.json \
    "$mimlow --headless --duration $virtual"
  mean=$(python3 -c "import json;print(json.load(open('/tmp/mimlow-idle.json'))['results'][0]['mean'])")
  python3 -c "print(f'{$virtual/$mean:,.0f} virtual seconds per wall-clock second')"
fi
/usr/bin/time -f "wall %e s, user %U s, system %S s, max RSS %M KiB" \
  "$mimlow" --headless --duration "$virtual" 2>&1 >/dev/null | tail -1
