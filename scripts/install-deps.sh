#!/usr/bin/env bash
# Installs the Debian packages Mimlow needs to build, run and test.
# Both README commands call this; it is the one list of packages. With
# "bench" it also installs the peers and tools the benchmarks compare with;
# with "web", the compiler and browser the web edition is built and tested with.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  nasm libx264-dev libwebp-dev zlib1g-dev libdeflate-dev libbz2-dev liblzma-dev
  libdav1d-dev libspeex-dev libcodec2-dev libjxl-dev libopenmpt-dev libgme-dev
  libsdl2-dev libasound2-dev libcli11-dev
  libgtest-dev libgmock-dev
  libcairo2-dev
  xvfb xdotool xauth espeak-ng
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon
  libx11-dev libxext-dev libxrender-dev x11-utils desktop-file-utils appstream dpkg-dev lintian bash-completion
  hyperfine
  clang libclang-rt-14-dev
)
if [ "${1:-}" = bench ]; then
  packages+=(ffmpeg mpv stress-ng python3)
fi
if [ "${1:-}" = web ]; then
  packages+=(emscripten chromium python3 xz-utils)
  # The other engines the page is tested on, and the site's compressors.
  packages+=(firefox-esr webkit2gtk-driver brotli gzip)
  # What makes the site's icons small.
  packages+=(pngquant)
  # What reads the page's recordings back in its tests.
  packages+=(ffmpeg)
  # A Node.js from elsewhere brings its own npm, which Debian's would displace.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
