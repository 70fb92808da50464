#!/usr/bin/env bash
# The web edition's figures in headless Chromium: the site's size (whole,
# and compressed as a server would send it), navigation to the first frame,
# and the CPU of an idle page beside a page showing a still picture. Needs
# a built site (scripts/web.sh).
# Usage: bench/web.sh [runs] [idle-seconds] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-web/site/index.html ] || { echo "bench/web: build the site first: bash scripts/web.sh" >&2; exit 2; }
[ -d web/tests/node_modules ] || (cd web/tests && npm ci --no-audit --no-fund)
node bench/web-figures.mjs "$@"
