#!/usr/bin/env bash
# Sets up the tests' private sound server again and again while every core
# is kept busy, and counts the set-ups that failed: the check that
# scripts/with-pulse.sh copes with a server that refuses steps under load.
#   bash scripts/sound-server-setups.sh [COUNT] [pulseaudio|pipewire|both]
# COUNT set-ups of each server (default 50); exits 1 if any failed.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-50}
which=${2:-both}
case $which in
  pulseaudio | pipewire | both) ;;
  *) echo "usage: sound-server-setups.sh [COUNT] [pulseaudio|pipewire|both]" >&2; exit 2 ;;
esac
command -v stress-ng >/dev/null || { echo "sound-server-setups: needs stress-ng (apt-get install stress-ng)" >&2; exit 2; }

log=$(mktemp)
stress-ng --cpu "$(nproc)" --timeout 3600 --quiet &
load=$!
trap 'kill $load 2>/dev/null; wait $load 2>/dev/null || true; rm -f "$log"' EXIT

# A set-up counts only if the command inside sees both devices as defaults.
check='pactl get-default-sink | grep -qx Speaker && pactl get-default-source | grep -qx VirtualMic'
failed=0
for server in pulseaudio pipewire; do
  [ "$which" = both ] || [ "$which" = "$server" ] || continue
  flag=()
  [ "$server" = pipewire ] && flag=(--pipewire)
  bad=0
  for i in $(seq "$count"); do
    if ! scripts/with-pulse.sh "${flag[@]}" bash -c "$check" >"$log" 2>&1; then
      bad=$((bad + 1))
      echo "$server: set-up $i failed:" >&2
      tail -5 "$log" >&2
    fi
  done
  echo "$server: $((count - bad)) of $count set-ups succeeded with every core busy"
  failed=$((failed + bad))
done
[ $failed -eq 0 ]
