#!/usr/bin/env bash
# What a clip costs in the window, against decoding it alone: the horn clip
# (2.55 s, 320 x 240 MPEG-4 and AAC) in Mimlow touched on the horn, and in
# ffplay and mpv playing the file, at scale 1, 2 and 4 (a 400 x 240 window
# times the scale) and full screen, on a 1920 x 1080 Xvfb with SDL's disk
# audio driver on every side, one decoder thread. Mimlow twice: as it draws
# by itself (where GL would run in software, as here, the X server scales
# the screen) and with SDL's software renderer, as the peers draw
# (SDL_RENDER_DRIVER=software, SDL_FRAMEBUFFER_ACCELERATION=0). Without a
# window manager nobody makes the peers' windows full screen: they get a
# window of the display's size instead.
# Each program is timed from its first picture to its end (bench/
# first_frame.cpp --keep): Mimlow's still picture, its touch, the clip and
# its quit at the clip's end; the peers' first picture of the clip, the rest
# of it and their exit at its end. Beside each, what Xvfb spent meanwhile,
# which is where the drawing that the server does for a program goes.
# Decode-only is ffmpeg -threads 1 -benchmark decoding the clip ten times
# over (-stream_loop 9) to the null muxer, its CPU divided by ten. Medians
# of RUNS rounds, the programs taking turns; each figure with its ratio to
# decode-only.
# OTHER_MIMLOW, a launcher of another build (an earlier commit's, say), gets
# a column of its own beside, drawing as it does by itself.
# Needs a build (scripts/build.sh) and the bench packages
# (scripts/install-deps.sh bench installs them).
# Usage: bench/clip-cpu.sh [runs [OTHER_MIMLOW]]
set -euo pipefail
[ -n "${BENCH_TRACE:-}" ] && set -x
source "$(dirname "$0")/desktop-env.sh"
desktop_bench 1920x1080 "$0" "$@"
runs=${1:-5}
other=${2:+$(realpath "$2")}
clip=$root/res/Video/horn.avi.3GP
mimlow=("$root/build/bin/mimlow" --res "$root/res")
own_drawing=(env -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION)
cd "$work"
: > figures.txt

decode_only() {
  ffmpeg -nostdin -hide_banner -threads 1 -benchmark -stream_loop 9 -i "$clip" -f null - 2>&1 |
    sed -n 's/^bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s.*/\1 \2/p' |
    { read -r user sys; python3 -c "print(($user + $sys) * 1000 / 10)"; }
}

peer_clip() {  # command...
  "$first_frame" --keep "$MIMLOW_XVFB_PID" "$@" "$clip" 2>/dev/null | cut -d' ' -f2,5
}

ffplay=(ffplay -hide_banner -loglevel error -threads 1 -autoexit)
mpv=(mpv --no-config --really-quiet --vo=sdl --sdl-sw --ao=sdl --hwdec=no --vd-lavc-threads=1 --no-osc
     --no-input-default-bindings)
for _ in $(seq 1 "$runs"); do
  echo "decode - $(decode_only) 0" >> figures.txt
  for scale in 1 2 4 full; do
    if [ $scale = full ]; then
      window=(--fullscreen); ffplay_window=(-x 1920 -y 1080); mpv_window=(--geometry=1920x1080+0+0)
    else
      window=(--scale $scale); ffplay_window=(-x $((400 * scale)) -y $((240 * scale)))
      mpv_window=(--geometry=$((400 * scale))x$((240 * scale)))
    fi
    if [ -n "$other" ]; then
      echo "$scale other $(mimlow_clip "${own_drawing[@]}" "$other" --res "$root/res" "${window[@]}" |
        cut -d' ' -f2,5)" >> figures.txt
    fi
    echo "$scale Mimlow $(mimlow_clip "${own_drawing[@]}" "${mimlow[@]}" "${window[@]}" | cut -d' ' -f2,5)" >> figures.txt
    echo "$scale Mimlow-sdl $(mimlow_clip "${mimlow[@]}" "${window[@]}" | cut -d' ' -f2,5)" >> figures.txt
    echo "$scale ffplay $(peer_clip "${ffplay[@]}" "${ffplay_window[@]}")" >> figures.txt
    echo "$scale mpv $(peer_clip "${mpv[@]}" "${mpv_window[@]}")" >> figures.txt
  done
done

python3 - "$runs" <<'PY'
import statistics, sys
figures = {}
for line in open("figures.txt"):
    scale, program, own, server = line.split()
    figures.setdefault((scale, program), []).append((float(own), float(server)))
decode = statistics.median(v[0] for v in figures[("decode", "-")])
programs = (("other", "other build"), ("Mimlow", "Mimlow"), ("Mimlow-sdl", "Mimlow, SDL sw"), ("ffplay", "ffplay"),
            ("mpv", "mpv"))
programs = [(key, label) for key, label in programs if ("1", key) in figures]
print(f"CPU of the horn clip in a window, medians of {sys.argv[1]} rounds, in ms (ratio to decode-only)")
print(f"decode-only (ffmpeg -threads 1 -benchmark): {decode:.2f} ms")
for index, title in ((0, "the program's own CPU"), (1, "Xvfb's CPU meanwhile, drawing for it")):
    print(title)
    print(f"  {'window':14}" + "".join(f"{label:>18}" for _, label in programs))
    for scale, label in (("1", "scale 1"), ("2", "scale 2"), ("4", "scale 4"), ("full", "full screen")):
        cells = []
        for program, _ in programs:
            m = statistics.median(v[index] for v in figures[(scale, program)])
            cells.append((f"{m:.1f} ({m / decode:.1f}x)" if index == 0 else f"{m:.1f}").rjust(18))
        print(f"  {label:14}" + "".join(cells))
print("Mimlow: as it draws by itself, the X server scaling the screen where GL would run in software, as here;"
      " SDL sw: SDL's software renderer, as the peers draw")
PY
