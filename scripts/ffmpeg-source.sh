#!/usr/bin/env bash
# Fetches FFmpeg's Debian source package (the version the system's own FFmpeg
# is built from) into WORK_DIR/src and prints the source folder.
#   scripts/ffmpeg-source.sh WORK_DIR
set -euo pipefail
work=$(realpath -m "${1:?usage: ffmpeg-source.sh WORK_DIR}")

# apt-get source wants deb-src entries. They go into a private sources list
# and state folder made from the system's own entries, which stay untouched.
apt=$work/apt
rm -rf "$apt"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt/sources.list"
else
  : > "$apt/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb /deb-src /p' "$f" > "$apt/sources.list.d/$(basename "$f")"
done
private_apt=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1")
echo "fetching FFmpeg's Debian source package" >&2
apt-get "${private_apt[@]}" -q update >/dev/null
rm -rf "$work/src"
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${private_apt[@]}" -q source ffmpeg >/dev/null 2>"$work/source.log") || {
  echo "apt-get source ffmpeg failed:" >&2
  cat "$work/source.log" >&2
  exit 1
}
find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*' | head -n1
