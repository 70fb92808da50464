#!/usr/bin/env bash
# Builds the web edition into build-web/site/: installs what is missing,
# builds FFmpeg for the browser once, then the application, the platform and
# the browser backend with emscripten, and puts Brotli and gzip copies beside
# the site's files. Serve it with scripts/serve-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh web
# Debian's emscripten runs its tools on Node.js with Debian's modules; a
# Node.js from elsewhere does not look for them there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
nice -n 10 bash scripts/web-ffmpeg.sh build-web
nice -n 10 cmake --preset web >build-web/configure.log 2>&1 || { cat build-web/configure.log >&2; exit 1; }
nice -n 10 cmake --build --preset web
nice -n 10 bash scripts/compress-site.sh build-web/site
echo "web: the site is in $(pwd)/build-web/site/; serve it with: bash scripts/serve-web.sh"
