#!/usr/bin/env bash
# Takes the pictures of docs/fonts.md: a sample font like the game's default one
# (scripts/screenshot-font.py), opened in the main window with the glyph cells shown (G), at 100 %
# (docs/font-cells.png) and at 400 % with the pointer on the cell of `A`, which the status bar
# names (docs/font-cells-400.png), under a virtual X server with a window manager.
# Usage: scripts/screenshot-font-cells.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"

for tool in Xvfb openbox xdotool xwininfo xprop import convert python3; do
  command -v "$tool" >/dev/null || {
    echo "screenshot-font-cells: $tool is missing (Debian: VORLANE_WITH_X=1 scripts/install-deps.sh)" >&2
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

python3 "$top/scripts/screenshot-font.py" "$top/image/kinds/font_cells.cpp" "$work/sample.png"
"$build/tools/vorlane-convert/vorlane-convert" "$work/sample.png" "$work/data/FONT.PC"

. "$top/scripts/virtual-display.sh"
start_virtual_display 1280x1024

(cd "$work/data" && exec "$build/app/vorlane" FONT.PC) >/dev/null 2>&1 &
pids+=($!)
main="$(xdotool search --sync --name '^   Vorlane v2.0$' | head -n 1)"
sleep 3
xdotool windowsize "$main" 820 460
sleep 1
xdotool windowactivate --sync "$main"
# The image area's top-left corner on the screen: the client's, then the scroll box's margins
# (desktop/layout.h) and its frame.
eval "$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print "cx=" $4} /Absolute upper-left Y/ {print "cy=" $4}')"
ix=$((cx + 6 + 2))
iy=$((cy + 32 + 2))
xdotool mousemove "$ix" "$iy" click 1
xdotool key g
# The pointer on the cell of `A` (130, 13, 14 x 13), so the status bar and the tooltip name it.
xdotool mousemove $((ix + 137)) $((iy + 19))
sleep 6
mkdir -p "$top/docs"
# The window with its frame, cut from the whole screen so the tooltip over it shows as drawn.
shot() {
  local x y w h l r t b
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
                                   /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage -strip \
    -define png:exclude-chunks=date,time "$2"
}
shot "$main" "$top/docs/font-cells.png"

# 400 %, by the wheel around the top-left pixel, which stays under the pointer, so the view
# stays at its top-left corner. Off the picture first, so the tooltip goes.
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
shot "$main" "$top/docs/font-cells-400.png"
echo "screenshot-font-cells: wrote docs/font-cells.png and docs/font-cells-400.png"
