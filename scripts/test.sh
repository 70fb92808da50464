#!/usr/bin/env bash
# Installs what is missing, builds Mimlow and runs its tests through CTest.
# With no argument: the plain build and every test. With "asan": every test
# under AddressSanitizer and UndefinedBehaviorSanitizer. With "tsan": the
# tests that exercise threads, under ThreadSanitizer. With "fuzz": a short
# bounded run of each fuzz target (clang, libFuzzer, ASan and UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/install-deps.sh
bash scripts/build.sh "$preset"
ctest --preset "$preset"
