#!/usr/bin/env bash
# Remakes the README's pictures: docs/main-window.png (the main window with a logo open) and
# docs/help-window.png (the help window), taken under a virtual X server with a window manager.
# Makes its own logo, a gradient converted to a PAK by vorlane-convert, and opens it by starting
# the program on it. Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"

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

# A 512 x 256 logo: colour running across, fading to dark at the top and bottom edges.
python3 - "$work/logo.bmp" <<'PY'
import colorsys, struct, sys
w, h = 512, 256
rows = bytearray()
for y in reversed(range(h)):  # a BMP stores its bottom row first
    fade = 1 - abs(y - h / 2) / (h / 2) * 0.8
    for x in range(w):
        r, g, b = colorsys.hsv_to_rgb(x / w * 0.8, 0.85, fade)
        rows += bytes((int(b * 255), int(g * 255), int(r * 255)))
header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + rows)
PY
"$build/tools/vorlane-convert/vorlane-convert" --force "$work/logo.bmp" "$work/data/UKLOGO.PAK"

# A free display number, a 1024 x 768 screen and a window manager for the frames.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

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
echo "screenshots: wrote docs/main-window.png and docs/help-window.png"
