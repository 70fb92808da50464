#!/usr/bin/env bash
# Serves the web edition that scripts/web.sh built, on http://localhost:8000/
# (or the port given; 0 takes a free one), with the types browsers want for WebAssembly and
# manifests, and the isolation headers that shared memory needs.
#   scripts/serve-web.sh [PORT] [SITE_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
site=${2:-build-web/site}
[ -f "$site/index.html" ] || { echo "serve-web: no site in $site; build it with: bash scripts/web.sh" >&2; exit 2; }
exec python3 - "$site" "$port" <<'PY'
import functools, http.server, sys

site, port = sys.argv[1], int(sys.argv[2])

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".data": "application/octet-stream",
        ".png": "image/png",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # Shared memory between the page and its threads is given only to a
        # page isolated from other origins.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
try:
    print(f"serve-web: http://localhost:{server.server_address[1]}/ (from {site}; Ctrl+C ends)", flush=True)
except BrokenPipeError:
    pass  # whoever started the server stopped reading; it serves on all the same
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
