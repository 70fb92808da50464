#!/usr/bin/env bash
# Soaks the real application headless on the virtual clock: a seeded random
# stream of touches, keys, lifecycle changes and sound, with its invariants
# checked after every event and memory compared between the two halves.
#   bash scripts/soak.sh [HOURS] [SEED]
# HOURS of virtual time (default 24); SEED picks the stream (default: a new
# random one, printed so that a failing run can be repeated exactly).
set -euo pipefail
cd "$(dirname "$0")/.."
hours="${1:-24}"
seed="${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
bash scripts/install-deps.sh
bash scripts/build.sh default
MIMLOW_SOAK_HOURS="$hours" MIMLOW_SOAK_SEED="$seed" build/bin/soak_tests
