#!/usr/bin/env bash
# Remakes the README's pictures: docs/main-window.png (the main window with a logo open),
# docs/help-window.png (the help window) and docs/tiled-sky.png (a sky in the tiled view), taken
# under a virtual X server with a window manager. Makes its own logo, a gradient converted to a
# PAK by vorlane-convert, and its own sky, and opens each by starting the program on it.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"

for tool in Xvfb openbox xdotool import python3; do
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
(cd "$work/data" && exec "$build/app/vorlane" sky.raw) >/dev/null 2>&1 &
pids+=($!)
sleep 3
sky="$(xdotool search --name '^   Vorlane v2.0$' | tail -n 1)"
xdotool windowsize "$sky" 788 828
sleep 1
xdotool key --window "$sky" t
eval "$(xdotool getwindowgeometry --shell "$sky")"
xdotool mousemove "$((X + 8 + 256 + 100))" "$((Y + 34 + 256 + 60))"
sleep 1
shot "$sky" "$top/docs/tiled-sky.png"
echo "screenshots: wrote docs/main-window.png, docs/help-window.png and docs/tiled-sky.png"
