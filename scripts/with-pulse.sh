#!/usr/bin/env bash
# Runs a command against a private, user-level sound server of its own and
# stops the server afterwards; the command's status is this script's. Exits
# 77 (the tests' "skipped") only when the server is not installed.
#
# The server has a speaker, the null sink "Speaker", and a microphone,
# "VirtualMic": the monitor of a second null sink, "MicFeed", through
# module-remap-source (SDL 2 hides monitor sources). What is played into
# MicFeed (paplay --device=MicFeed FILE) is what the microphone hears. The
# command finds the server through PULSE_SERVER, the names through
# MIMLOW_PULSE_SPEAKER, MIMLOW_PULSE_MIC_FEED and MIMLOW_PULSE_MIC, and
# which server it is through MIMLOW_PULSE_SERVER_PROGRAM (pulseaudio or
# pipewire). Running $MIMLOW_PULSE_STOP stops the server as a crash would
# (`pactl exit` does on PulseAudio), and $MIMLOW_PULSE_RESTART starts it
# again with the same devices; a client sees the server only once its
# devices are there.
#   scripts/with-pulse.sh [--pipewire] CMD [ARGS...]
# --pipewire runs PipeWire with pipewire-pulse and WirePlumber instead of
# PulseAudio; the command sees the same names.
set -euo pipefail

server=pulseaudio
if [ "${1:-}" = "--pipewire" ]; then
  server=pipewire
  shift
elif [ "${1:-}" = "--again" ] || [ "${1:-}" = "--stop" ]; then
  # The server of a running with-pulse.sh (its folder), started again or
  # stopped.
  server=${1#--}
  work=$2
  shift 2
  set -- true
fi
[ $# -gt 0 ] || { echo "usage: with-pulse.sh [--pipewire] CMD [ARGS...]" >&2; exit 2; }

# WirePlumber needs a session bus: PipeWire runs on a private one.
if [ "$server" = pipewire ] && [ -z "${MIMLOW_PULSE_OWN_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
  MIMLOW_PULSE_OWN_BUS=1 exec dbus-run-session -- "$0" --pipewire "$@"
fi

# Stopping or starting again a running server needs only what started it.
need=(pactl paplay)
case $server in
  pipewire) need+=(dbus-run-session pipewire pipewire-pulse wireplumber) ;;
  pulseaudio) need+=(pulseaudio) ;;
esac
for tool in "${need[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "with-pulse: $tool is not installed (scripts/install-deps.sh installs it); skipping" >&2
    exit 77
  fi
done

case $server in again | stop) ;; *) work=$(mktemp -d "${TMPDIR:-/tmp}/with-pulse.XXXXXX") ;; esac
pids=()
cleanup() {
  if [ -f "$work/server-pids" ]; then
    while read -r pid; do pids+=("$pid"); done <"$work/server-pids"
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the user's own session is touched: a runtime folder, home and
# configuration of our own, no D-Bus and no X11 properties.
[ "$server" = again ] || [ "$server" = stop ] || mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export PULSE_RUNTIME_PATH="$work/run/pulse" PULSE_STATE_PATH="$work/home/state"
[ -n "${MIMLOW_PULSE_OWN_BUS:-}" ] || unset DBUS_SESSION_BUS_ADDRESS
unset PULSE_COOKIE
socket="$work/run/native"
# The server listens here while it sets itself up; the socket is then
# renamed to the one clients know, so that none finds it without devices.
setup="$work/run/setup"
export PULSE_SERVER="unix:$socket"
export MIMLOW_PULSE_SPEAKER=Speaker MIMLOW_PULSE_MIC_FEED=MicFeed MIMLOW_PULSE_MIC=VirtualMic

fail() {
  echo "with-pulse: $1:" >&2
  cat "$work"/*.log >&2 2>/dev/null || true
  exit 1
}

# Waits, a tenth of a second at a time, until the server answers.
wait_for_server() {
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || fail "the sound server ended"; done
    sleep 0.1
  done
  fail "the sound server did not answer"
}

# A server that answers may still be setting itself up, and a busy one
# refuses steps for a while (PipeWire's session manager says "Not supported"
# to loading a module and to choosing a default alike): every set-up step is
# tried for ten seconds.
setup() {
  for _ in $(seq 100); do
    pactl "$@" >/dev/null 2>>"$work/setup.log" && return 0
    sleep 0.1
  done
  fail "cannot $*"
}
load() { setup load-module "$@"; }
add_devices() {
  load module-null-sink sink_name=Speaker sink_properties=device.description=Speaker rate=48000
  # The feed renders without rewinds, as a microphone does: a monitor's sink
  # that rewinds rewrites sound a long-period recording was about to get, and
  # the start of what is played into it is lost. PulseAudio then runs the
  # sink at a fixed 50 ms, so a recording gets its sound in 50 ms pieces
  # whatever it asks for; PipeWire sends what the recording asks.
  load module-null-sink sink_name=MicFeed sink_properties=device.description=MicFeed rate=48000 norewinds=1
  load module-remap-source source_name=VirtualMic master=MicFeed.monitor \
    source_properties=device.description=VirtualMic
  setup set-default-sink Speaker
  setup set-default-source VirtualMic
}

# The server started last, listening on the set-up socket: waits for it,
# gives it its devices, and only then lets clients find it.
set_up() {
  PULSE_SERVER="unix:$setup" wait_for_server
  PULSE_SERVER="unix:$setup" add_devices
  mv -f "$setup" "$socket"
}

start_pulseaudio() {
  # -n: none of the system's default modules; the daemon stays up while idle.
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --log-target=stderr --log-level=warn \
    -L "module-native-protocol-unix socket=$setup auth-anonymous=1" \
    >>"$work/pulseaudio.log" 2>&1 &
  pids+=($!)
  echo $! >>"$work/server-pids"
  set_up
}

# PipeWire itself and its session manager stay up; pipewire-pulse, the
# server the client talks to, is the one that stops and starts again.
start_pipewire_pulse() {
  pipewire-pulse >>"$work/pipewire-pulse.log" 2>&1 &
  pids+=($!)
  echo $! >>"$work/server-pids"
  echo $! >"$work/pulse-pid"
  set_up
}

if [ "$server" = stop ]; then
  trap - EXIT
  if [ -f "$work/pulse-pid" ]; then
    pid=$(cat "$work/pulse-pid")
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    rm -f "$socket"
  else
    pactl exit
    while pactl info >/dev/null 2>&1; do sleep 0.05; done
  fi
  exit 0
elif [ "$server" = again ]; then
  trap - EXIT
  if [ -f "$work/pulse-pid" ]; then start_pipewire_pulse; else start_pulseaudio; fi
  exit 0
elif [ "$server" = pulseaudio ]; then
  start_pulseaudio
else
  # PipeWire's own configuration, except for the socket pipewire-pulse serves.
  mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire-pulse.conf.d"
  cat >"$XDG_CONFIG_HOME/pipewire/pipewire-pulse.conf.d/socket.conf" <<EOF
pulse.properties = { server.address = [ "unix:$setup" ] }
EOF
  pipewire >"$work/pipewire.log" 2>&1 &
  pids+=($!)
  # WirePlumber and pipewire-pulse give up at once when PipeWire's socket is
  # not there yet, as on a busy machine it may not be.
  for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || fail "PipeWire ended"
    sleep 0.05
  done
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || fail "PipeWire did not make its socket"
  wireplumber >"$work/wireplumber.log" 2>&1 &
  pids+=($!)
  start_pipewire_pulse
fi
# The server stopped as a crash would stop it (`pactl exit` does so on
# PulseAudio too), and started again with the same devices, as a user's
# session starts it.
export MIMLOW_PULSE_STOP="$(realpath "$0") --stop $work"
export MIMLOW_PULSE_RESTART="$(realpath "$0") --again $work"

export SDL_AUDIODRIVER=pulseaudio MIMLOW_PULSE_SERVER_PROGRAM=$server
set +e
"$@"
status=$?
set -e
exit $status
