#!/usr/bin/env bash
# Remakes the README's pictures: docs/main-window.png (the main window with a logo open),
# docs/help-window.png (the help window) and docs/tiled-sky.png (a sky in the tiled view), and
# those of docs/fonts.md: docs/font-cells.png and docs/font-cells-400.png (a sample font like the
# game's default one with its glyph cells shown, at 100 % and 400 %, the pointer on the cell of
# `A`), taken under a virtual X server with a window manager. Makes its own logo, a gradient
# converted to a PAK by vorlane-convert, its own sky and its own font
# (scripts/screenshot-font.py), and opens each by starting the program on it.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"

for tool in Xvfb openbox xdotool xwininfo xprop import convert python3; do
  command -v "$tool" >/dev/null || {
    echo "screenshots: $tool is missing (Debian: VORLANE_WITH_X=1 scripts/install-deps.sh)" >&2
    exit 1
  }
done
if [ ! -x "$build/app/vorlane" ] || [ ! -x "$build/tools/vorlane-convert/vorlane-convert" ]; then
  cmake -S "$top" -B "$build" >/dev/null
  cmake --build "$build" --target vorlane vorlane-convert -j"$(nproc)"
fi

work="$(mktemp -d -t trle-XXXXXX)"
mkdir -p "$work/data"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$top/scripts/screenshot-logo.py" "$work/logo.bmp"
"$build/tools/vorlane-convert/vorlane-convert" --force "$work/logo.bmp" "$work/data/UKLOGO.PAK"

# A 256 x 256 sky RAW (rows top first, red first): blue fading to a pale horizon, with clouds that
# repeat across, so it wraps left to right as a sky must, and shows its seam top to bottom.
python3 - "$work/data/sky.raw" <<'PY'
import math, sys
w = h = 256
out = bytearray()
for y in range(h):
    t = y / h
    for x in range(w):
        c = 0.5 + 0.25 * math.sin(2 * math.pi * x / w * 2 + y / 23) + 0.25 * math.sin(2 * math.pi * x / w * 3 - y / 17)
        cloud = min(1.0, max(0.0, (c - 0.55) * 2.2 * (1 - abs(t - 0.4) * 1.6)))
        sky = (40 + 140 * t, 90 + 120 * t, 200 + 50 * t)
        out += bytes(int(v + (255 - v) * cloud) for v in sky)
open(sys.argv[1], "wb").write(out)
PY

# A free display number, a 1280 x 1024 screen and a window manager for the frames.
. "$top/scripts/virtual-display.sh"
start_virtual_display 1280x1024

(cd "$work/data" && exec "$build/app/vorlane" UKLOGO.PAK) >/dev/null 2>&1 &
pids+=($!)
main="$(xdotool search --sync --name '^   Vorlane v2.0$' | head -n 1)"
# The window settles once the window manager has framed it.
sleep 3
mkdir -p "$top/docs"
shot() { import -frame -window "$1" -strip -define png:exclude-chunks=date,time "$2"; }
shot "$main" "$top/docs/main-window.png"

xdotool key --window "$main" F1
help="$(xdotool search --sync --name '^   Help$' | head -n 1)"
sleep 2
shot "$help" "$top/docs/help-window.png"
xdotool key --window "$help" Escape

# The sky in the tiled view, the window made as large as all nine copies, with the pointer
# over the middle copy so the status bar reads out the pixel under it.
# Starts the program on a file of the scratch folder, sets `window` to its window and gives it
# a size.
start_on() {
  (cd "$work/data" && exec "$build/app/vorlane" "$1") >/dev/null 2>&1 &
  pids+=($!)
  sleep 3
  window="$(xdotool search --name '^   Vorlane v2.0$' | tail -n 1)"
  xdotool windowsize "$window" "$2" "$3"
  sleep 1
}
start_on sky.raw 788 828
sky="$window"
xdotool key --window "$sky" t
eval "$(xdotool getwindowgeometry --shell "$sky")"
xdotool mousemove "$((X + 8 + 256 + 100))" "$((Y + 34 + 256 + 60))"
sleep 1
shot "$sky" "$top/docs/tiled-sky.png"

# A font with its glyph cells shown (G), the pointer on the cell of `A` (130, 13, 14 x 13) so the
# status bar and the tooltip name it.
python3 "$top/scripts/screenshot-font.py" "$top/image/kinds/font_cells.cpp" "$work/sample.png"
"$build/tools/vorlane-convert/vorlane-convert" "$work/sample.png" "$work/data/FONT.PC"
start_on FONT.PC 820 460
font="$window"
xdotool windowactivate --sync "$font"
# The image area's top-left corner on the screen: the client's, then the scroll box's margins
# (desktop/layout.h) and its frame.
eval "$(xwininfo -id "$font" | awk '/Absolute upper-left X/ {print "cx=" $4} /Absolute upper-left Y/ {print "cy=" $4}')"
ix=$((cx + 6 + 2))
iy=$((cy + 32 + 2))
xdotool mousemove "$ix" "$iy" click 1
xdotool key g
xdotool mousemove $((ix + 137)) $((iy + 19))
sleep 6
# The window with its frame, cut from the whole screen so the tooltip over it shows as drawn.
shot_with_tip() {
  local x y w h l r t b
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
                                   /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage -strip \
    -define png:exclude-chunks=date,time "$2"
}
shot_with_tip "$font" "$top/docs/font-cells.png"
# 400 %, by the wheel around the top-left pixel, which stays under the pointer, so the view stays
# at its top-left corner; off the picture first, so the tooltip goes.
xdotool mousemove $((ix + 400)) $((iy + 300))
sleep 1
xdotool mousemove $((ix + 1)) $((iy + 1))
for _ in 1 2 3; do
  xdotool keydown ctrl click 4 keyup ctrl
  sleep 0.3
done
# Image pixel (137, 19) is at view pixels 548 to 551, 76 to 79.
xdotool mousemove $((ix + 550)) $((iy + 78))
sleep 6
shot_with_tip "$font" "$top/docs/font-cells-400.png"
echo "screenshots: wrote docs/main-window.png, docs/help-window.png, docs/tiled-sky.png, docs/font-cells.png and" \
  "docs/font-cells-400.png"
