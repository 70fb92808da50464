#!/usr/bin/env bash
# Runs a command on a fresh virtual X display of its own (Xvfb on a free
# display number) and stops the display afterwards; the command's status is
# this script's. Exits 77 (the tests' "skipped") only when Xvfb is not
# installed.
#   scripts/with-xvfb.sh [--size WxH] CMD [ARGS...]
set -euo pipefail

size=1280x1024
if [ "${1:-}" = "--size" ]; then
  size=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: with-xvfb.sh [--size WxH] CMD [ARGS...]" >&2; exit 2; }

if ! command -v Xvfb >/dev/null; then
  echo "with-xvfb: Xvfb is not installed (scripts/install-deps.sh installs it); skipping" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe once it
# accepts clients, so there is nothing to poll.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 20 number <"$work/display"; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$number"
# For benches that count what the server does for the command.
export MIMLOW_XVFB_PID=$xvfb_pid
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
set +e
"$@"
status=$?
set -e
exit $status
