#!/usr/bin/env bash
# Installs what is missing, builds Mimlow and runs its tests through CTest.
# With no argument: the plain build and every test. With "asan": every test
# under AddressSanitizer and UndefinedBehaviorSanitizer. With "tsan": the
# tests that exercise threads, under ThreadSanitizer. With "fuzz": a short
# bounded run of each fuzz target (clang, libFuzzer, ASan and UBSan). With
# "web": the web edition, built and tested in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
if [ "$preset" = web ]; then
  bash scripts/web.sh
  cd web/tests
  npm ci --no-audit --no-fund --loglevel=error
  exec npm test
fi
bash scripts/install-deps.sh
bash scripts/build.sh "$preset"
ctest --preset "$preset"
