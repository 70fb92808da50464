# shellcheck shell=bash
# The desktop benches' common ground, sourced by each: the same display and
# drivers on every side, and the tools to time a window with.
#   desktop_bench SIZE "$0" "$@"
# runs the calling script again on a virtual display of SIZE of its own
# (scripts/with-xvfb.sh) once the bench packages are installed; there it
# sets SDL's software renderer (SDL_RENDER_DRIVER=software,
# SDL_FRAMEBUFFER_ACCELERATION=0) and its disk audio driver writing to
# /dev/null, makes a work folder ($work, removed at exit) and builds
# bench/first_frame.cpp into it ($first_frame).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

desktop_bench() {
  local size=$1
  shift
  if [ -z "${DISPLAY:-}" ] || [ -z "${MIMLOW_BENCH_IN_XVFB:-}" ]; then
    bash "$root/scripts/install-deps.sh" bench
    MIMLOW_BENCH_IN_XVFB=1 exec "$root/scripts/with-xvfb.sh" --size "$size" "$@"
  fi
  export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIOFILEIN=/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  first_frame=$work/first_frame
  g++ -O2 -std=c++20 "$root/bench/first_frame.cpp" -lX11 -o "$first_frame"
}

# Waits until FILE holds TEXT (20 s at most).
wait_for() {
  for _ in $(seq 1 1000); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.02; done
  echo "timed out waiting for '$2' in $1" >&2
  return 1
}

# Asks the Mimlow window to quit, as Ctrl+Q does; PID is its process.
quit_mimlow() {
  xdotool search --name '^Mimlow$' key ctrl+q 2>/dev/null || kill -TERM "$1" 2>/dev/null || true
  # The window may close before the keys are released: release them, or the
  # next program's window gets a held "q" and quits.
  xdotool keyup ctrl q 2>/dev/null || true
}

# Clicks the Mimlow window at screen pixel X Y of its 400 x 240 picture,
# wherever its scale and full screen put it.
touch_mimlow() {
  local id geometry width height
  id=$(xdotool search --name '^Mimlow$' | head -1)
  geometry=$(xdotool getwindowgeometry --shell "$id")
  width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  local factor=$(( width / 400 < height / 240 ? width / 400 : height / 240 ))
  (( factor >= 1 )) || factor=1
  xdotool mousemove --window "$id" $(( (width - 400 * factor) / 2 + $1 * factor )) \
    $(( (height - 240 * factor) / 2 + $2 * factor )) click 1
}

# Runs Mimlow (a launcher and its options) under first_frame --keep, with
# the display server's CPU counted too; touches the horn once the still
# picture is up and quits at the clip's end. Prints first_frame's line.
mimlow_clip() {
  rm -f "$work/clip-log.txt"
  "$first_frame" --keep "${MIMLOW_XVFB_PID:-0}" "$@" --log "$work/clip-log.txt" > "$work/clip-cost.txt" 2>/dev/null &
  local pid=$!
  wait_for "$work/clip-log.txt" "Added buffer"
  sleep 0.3
  touch_mimlow 70 120
  wait_for "$work/clip-log.txt" "OnPlayerEndOfClip"
  quit_mimlow ""
  wait $pid
  cat "$work/clip-cost.txt"
}

median() { python3 -c "import statistics,sys; print(statistics.median(float(a) for a in sys.argv[1:]))" "$@"; }
