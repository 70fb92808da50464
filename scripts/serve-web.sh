#!/usr/bin/env bash
# Serves the web edition that scripts/web.sh built, on http://localhost:8000/
# (or the port given; 0 takes a free one), with the types browsers want for WebAssembly and
# manifests, and the isolation headers that shared memory needs.
#   scripts/serve-web.sh [--address ADDRESS] [PORT] [SITE_DIR]
# It listens on the loopback address unless given another. A file is sent as
# its Brotli or gzip copy beside it (FILE.br, FILE.gz, made by scripts/web.sh)
# when the request accepts that and the copy is not older than the file. It
# sends files only: no folder listing, nothing outside the site, nothing
# reached through a symbolic link.
set -euo pipefail
cd "$(dirname "$0")/.."
address=127.0.0.1
if [ "${1:-}" = --address ]; then
  [ $# -ge 2 ] || { echo "serve-web: --address needs an address" >&2; exit 2; }
  address=$2
  shift 2
fi
port=${1:-8000}
site=${2:-build-web/site}
[ -f "$site/index.html" ] || { echo "serve-web: no site in $site; build it with: bash scripts/web.sh" >&2; exit 2; }
exec python3 - "$site" "$port" "$address" <<'PY'
import email.utils, http.server, os, posixpath, socket, stat, sys, urllib.parse

site, port, address = os.path.realpath(sys.argv[1]), int(sys.argv[2]), sys.argv[3]

types = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".html": "text/html; charset=utf-8",
    ".css": "text/css",
    ".txt": "text/plain; charset=utf-8",
    ".3gp": "video/3gpp",
}
# The server's copies, best first when the request likes them as much.
codings = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The codings the Accept-Encoding header takes, with their weights."""
    weights = {}
    for part in header.split(","):
        name, _, parameters = part.strip().partition(";")
        name = name.strip().lower()
        if not name:
            continue
        weight = 1.0
        for parameter in parameters.split(";"):
            key, _, value = parameter.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    weight = float(value)
                except ValueError:
                    weight = 0.0
        weights[name] = weight
    return weights


def regular_file(path):
    """The file's status if it is a plain file and no link, else None."""
    try:
        status = os.lstat(path)
    except OSError:
        return None
    return status if stat.S_ISREG(status.st_mode) else None


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "serve-web"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def local_path(self):
        """The file in the site that the request names, or None. Every part
        of the way is looked at without following links."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, errors="strict")
        if "\0" in path or not path.startswith("/"):
            return None
        parts = path.split("/")[1:]
        if any(part in (".", "..") for part in parts[:-1]) or parts[-1] in (".", ".."):
            return None
        here = site
        for part in parts[:-1]:
            here = os.path.join(here, part)
            try:
                if not stat.S_ISDIR(os.lstat(here).st_mode):
                    return None
            except OSError:
                return None
        # A folder's address is its index page, and only with the slash.
        return os.path.join(here, parts[-1] or "index.html")

    def answer(self, send_body):
        try:
            path = self.local_path()
        except UnicodeDecodeError:
            path = None
        status = regular_file(path) if path else None
        if status is None:
            self.send_error(404, "Not found")
            return
        content_type = types.get(posixpath.splitext(path)[1].lower(), "application/octet-stream")
        # The copy that the request takes with the most weight; the file itself otherwise.
        weights = accepted(self.headers.get("Accept-Encoding", ""))
        chosen, chosen_weight = None, 0.0
        for coding, suffix in codings:
            weight = weights.get(coding, weights.get("*", 0.0))
            copy = regular_file(path + suffix)
            if weight > chosen_weight and copy is not None and copy.st_mtime >= status.st_mtime:
                chosen, chosen_weight, chosen_status, chosen_path = coding, weight, copy, path + suffix
        if chosen:
            status, path = chosen_status, chosen_path
        modified = int(status.st_mtime)
        # The tag tells apart files changed within the second that
        # Last-Modified is given in, and the copies of one file.
        tag = f'"{status.st_mtime_ns:x}-{status.st_size:x}{"-" + chosen if chosen else ""}"'
        since = self.headers.get("If-Modified-Since")
        tags = self.headers.get("If-None-Match")
        if tags is not None:
            if tags.strip() == "*" or tag in (t.strip().removeprefix("W/") for t in tags.split(",")):
                self.send_response(304)
                self.common_headers(modified, tag)
                self.end_headers()
                return
        elif since:
            try:
                if int(email.utils.parsedate_to_datetime(since).timestamp()) >= modified:
                    self.send_response(304)
                    self.common_headers(modified, tag)
                    self.end_headers()
                    return
            except (TypeError, ValueError, OverflowError):
                pass
        try:
            body = open(path, "rb")
        except OSError:
            self.send_error(404, "Not found")
            return
        with body:
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            if chosen:
                self.send_header("Content-Encoding", chosen)
            self.send_header("Content-Length", str(status.st_size))
            self.common_headers(modified, tag)
            self.end_headers()
            if send_body:
                try:
                    self.copyfile(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass

    def copyfile(self, source):
        while chunk := source.read(64 * 1024):
            self.wfile.write(chunk)

    def common_headers(self, modified, tag):
        # Shared memory between the page and its threads is given only to a
        # page isolated from other origins.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        # Which copy is sent depends on the request's Accept-Encoding.
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", email.utils.formatdate(modified, usegmt=True))
        self.send_header("ETag", tag)

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    address_family = socket.AF_INET6 if ":" in address else socket.AF_INET


server = Server((address, port), Handler)
shown = "localhost" if address == "127.0.0.1" else (f"[{address}]" if ":" in address else address)
try:
    print(f"serve-web: http://{shown}:{server.server_address[1]}/ (from {site}; Ctrl+C ends)", flush=True)
except BrokenPipeError:
    pass  # whoever started the server stopped reading; it serves on all the same
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
