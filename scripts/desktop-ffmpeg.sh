#!/usr/bin/env bash
# Builds FFmpeg for the desktop from Debian's own source package: every
# decoder, demuxer, encoder and muxer of FFmpeg's own; of the outside
# libraries, those that read what FFmpeg cannot read alone (AV1, Speex,
# Codec 2, tracker and game music), x264 for screen recordings, libwebp for
# writing WebP pictures, and zlib, bzip2 and xz for compressed streams. Not
# libjxl: JPEG XL is a format for still pictures, which Mimlow takes as JPEG,
# PNG, GIF, BMP or WebP, and loading libjxl brings in a library that
# calibrates a timer on load, a third of a headless run's start-up. Debian's
# FFmpeg loads some 130 libraries more (network, subtitles, hardware, codecs
# FFmpeg has decoders of its own for), whose loading and start-up code alone
# more than doubled a window's memory. The result is kept in the build folder
# and built again only when it would differ.
#   scripts/desktop-ffmpeg.sh BUILD_DIR
set -euo pipefail
build=$(realpath -m "${1:?usage: desktop-ffmpeg.sh BUILD_DIR}")
work=$build/ffmpeg
prefix=$work/prefix

# Its libraries are named libavcodec-mimlow.so and so on, so that neither the
# loader nor the packaging tools take them for the system's. Symbols at level
# 1 (functions and lines) are for the debug package, which takes them out of
# the installed files.
options=(
  --build-suffix=-mimlow --enable-shared --disable-static --disable-programs --disable-doc
  --enable-debug=1 --disable-stripping
  --disable-avdevice --disable-avfilter --disable-postproc --disable-network
  --disable-autodetect --enable-pthreads --enable-zlib --enable-bzlib --enable-lzma
  --enable-libdav1d --enable-libspeex --enable-libcodec2 --enable-libopenmpt --enable-libgme
  --enable-gpl --enable-libx264 --enable-libwebp
)
# Built again when the system's FFmpeg is updated, since the source is its,
# and when this script's settings change.
stamp="$(dpkg-query -W -f='${Version}' libavcodec-dev 2>/dev/null || true) $(cc --version | sed -n 1p) $(nasm -v) $(sha256sum <"$0")"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp" ]; then
  exit 0
fi

src=$(bash "$(dirname "$0")/ffmpeg-source.sh" "$work")

echo "building FFmpeg for the desktop (a few minutes, once)" >&2
rm -rf "$prefix" "$work/obj"
mkdir -p "$work/obj"
cd "$work/obj"
"$src/configure" --prefix="$prefix" --libdir="$prefix/lib" --shlibdir="$prefix/lib" "${options[@]}" \
  > "$work/configure.log" 2>&1 || {
  echo "FFmpeg's configure failed; see $work/configure.log" >&2
  exit 1
}
make -j"$(nproc)" > "$work/make.log" 2>&1 || {
  echo "FFmpeg's build failed; see $work/make.log" >&2
  exit 1
}
make install > "$work/install.log" 2>&1
echo "$stamp" > "$prefix/stamp"
