#!/usr/bin/env bash
# Installs what is missing, builds Mimlow and runs it: in a window when there
# is a display, otherwise the bundled demo, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh default
exec build/bin/mimlow "$@"
