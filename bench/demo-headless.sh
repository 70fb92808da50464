#!/usr/bin/env bash
# How much faster than real time the bundled demo runs headless: the demo
# script covers 50 virtual seconds (a sentence heard and replayed, three
# touch clips, an idle clip), with the speaker WAV and the screen MP4 written.
# Uses hyperfine when it is installed, /usr/bin/time otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
mimlow=$PWD/build/bin/mimlow
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
virtual=50
run="cd $out && $mimlow --headless --script $PWD/samples/demo.script --duration 60 --speaker speaker.wav --screen screen.mp4 --log mimlow.log"
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs 5 --export-json "$out/bench.json" "$run"
  mean=$(python3 -c "import json;print(json.load(open('$out/bench.json'))['results'][0]['mean'])")
  python3 -c "print(f'{$virtual/$mean:.0f} times faster than real time')"
else
  /usr/bin/time -f "wall %e s, user %U s, system %S s, max RSS %M KiB" bash -c "$run"
fi
