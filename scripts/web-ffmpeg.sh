#!/usr/bin/env bash
# Builds FFmpeg for the browser from Debian's own source package, with only
# what Mimlow reads there: the clips (MP4/3GP with MPEG-4 video and AAC
# sound) and the still picture (JPEG). The result is kept in the build folder
# and built again only when these settings change.
#   scripts/web-ffmpeg.sh BUILD_DIR
set -euo pipefail
build=$(realpath -m "${1:?usage: web-ffmpeg.sh BUILD_DIR}")
work=$build/ffmpeg
prefix=$work/prefix

features=(
  --enable-decoder=mpeg4,aac,mjpeg
  --enable-demuxer=mov,image_jpeg_pipe
  --enable-parser=mpeg4video,aac,mjpeg
  --enable-protocol=file
  --enable-swscale --enable-swresample
  # Left out: the character sets of subtitles (their tables are a sixth of
  # the program as sent), the precise DCT no decoder here takes unless asked, and
  # the libraries Mimlow does not link.
  --disable-iconv --disable-faan --disable-avdevice --disable-avfilter --disable-postproc
)
# Every object of a threaded WebAssembly program must be built for shared
# memory, FFmpeg's too. FFmpeg starts no threads here, but its locks and
# one-time set-ups must be real ones: a clip is decoded on a thread of its
# own while the event thread converts and frees its pictures, which go back
# to the decoder's buffer pool. It is built for size: the clips are small
# and their decoding is a small part of a frame's time, while every byte of
# the program is downloaded before the first frame.
cflags="-pthread"
# Any change to this script's settings builds FFmpeg again.
stamp="$(emcc --version | sed -n 1p) $(sha256sum <"$0")"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp" ]; then
  echo "web: FFmpeg for the browser is up to date in $prefix"
  exit 0
fi

src=$(bash "$(dirname "$0")/ffmpeg-source.sh" "$work")

echo "web: building FFmpeg for the browser (a few minutes, once)"
rm -rf "$prefix" "$work/obj"
mkdir -p "$work/obj"
cd "$work/obj"
emconfigure "$src/configure" --prefix="$prefix" \
  --target-os=none --arch=x86_32 --enable-cross-compile \
  --disable-x86asm --disable-inline-asm --disable-stripping \
  --disable-programs --disable-doc --disable-debug \
  --disable-autodetect --disable-everything --enable-pthreads --disable-network \
  --enable-small --optflags=-Oz \
  "${features[@]}" \
  --cc=emcc --cxx=em++ --ar=emar --ranlib=emranlib --nm=emnm \
  --extra-cflags="$cflags" --extra-ldflags=-pthread > "$work/configure.log" 2>&1 || {
  echo "web: FFmpeg's configure failed; see $work/configure.log" >&2
  exit 1
}
emmake make -j"$(nproc)" > "$work/make.log" 2>&1 || {
  echo "web: FFmpeg's build failed; see $work/make.log" >&2
  exit 1
}
emmake make install > "$work/install.log" 2>&1
echo "$stamp" > "$prefix/stamp"
echo "web: FFmpeg for the browser is in $prefix"
