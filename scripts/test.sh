#!/usr/bin/env bash
# Installs what is missing, builds Mimlow and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh default
ctest --preset default
