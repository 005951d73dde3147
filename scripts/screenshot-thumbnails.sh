#!/usr/bin/env bash
# Remakes the README's picture of the game's files in a file manager (docs/file-manager-thumbnails.png):
# Vorlane installed into a scratch folder (its MIME types and thumbnailer entry, found through
# XDG_DATA_DIRS), a level's folder of files it makes itself, and Thunar showing the folder, its
# thumbnails made by tumbler (the thumbnailing service, which reads thumbnailer entries), in a
# session bus of its own under a virtual X server with a window manager. Installs Thunar, tumbler
# and the X tools when missing; the tests never need them.
# Usage: scripts/screenshot-thumbnails.sh [BUILD_DIR]   (default: build, configured with the GUI)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"

"$top/scripts/install-deps.sh" xvfb xauth openbox xdotool imagemagick x11-utils thunar tumbler xfconf dbus \
  shared-mime-info fonts-dejavu-core
if [ ! -x "$build/tools/vorlane-convert/vorlane-convert" ]; then
  cmake -S "$top" -B "$build" >/dev/null
  cmake --build "$build" --target vorlane-convert -j"$(nproc)"
fi

work="$(mktemp -d -t vorlane-thumbnails-XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Vorlane as a package installs it, in a prefix of its own.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
prefix="$work/root/usr"
[ -f "$prefix/share/thumbnailers/vorlane.thumbnailer" ] || {
  echo "screenshot-thumbnails: $build installs no thumbnailer entry (configure it with the GUI)" >&2
  exit 1
}
update-mime-database "$prefix/share/mime"
convert_tool="$prefix/bin/vorlane-convert"

# A level's folder: two logos (TR4's keyed black, TR5's magenta), two screen packs, a font, and a
# sky RAW, which keeps its plain icon.
level="$work/MYLEVEL"
mkdir -p "$level"
python3 - "$work" <<'PY'
import colorsys, math, struct, sys
work = sys.argv[1]

def bmp(path, w, h, pixel):
    """A 24-bit BMP of w x h, pixel(x, y) giving (r, g, b)."""
    rows = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            r, g, b = pixel(x, y)
            rows += bytes((b, g, r))
        rows += bytes((4 - w * 3 % 4) % 4)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + rows)

def logo(key):
    """A title in bands of colour inside an oval; outside it the key colour the game leaves out."""
    def pixel(x, y):
        dx, dy = (x - 256) / 250, (y - 128) / 120
        if dx * dx + dy * dy > 1:
            return key
        r, g, b = colorsys.hsv_to_rgb(0.08 + 0.5 * x / 512, 0.75, 0.55 + 0.45 * math.sin(y / 256 * math.pi))
        if abs(dy) < 0.12 and int(x / 24) % 2 == 0:
            r, g, b = 0.98, 0.95, 0.85
        return (int(r * 255), int(g * 255), int(b * 255))
    return pixel

def scene(hue, sun):
    """A level screen: a sky over hills, each pack's own colours."""
    def pixel(x, y):
        ground = 300 + 40 * math.sin(x / 70 + hue * 9) + 25 * math.sin(x / 23)
        if y > ground:
            r, g, b = colorsys.hsv_to_rgb(hue + 0.25, 0.6, 0.25 + 0.3 * (y - ground) / 480)
        else:
            r, g, b = colorsys.hsv_to_rgb(hue, 0.5 - y / 1400, 0.95 - y / 900)
            d = math.hypot(x - sun[0], y - sun[1])
            if d < 40:
                r, g, b = 1.0, 0.93, 0.6
        return (int(r * 255), int(g * 255), int(b * 255))
    return pixel

bmp(work + "/logo.bmp", 512, 256, logo((0, 0, 0)))
bmp(work + "/logo512.bmp", 512, 256, logo((255, 0, 255)))
for name, hue, sun in (("load1", 0.58, (480, 110)), ("load2", 0.05, (150, 160)), ("load3", 0.75, (320, 90))):
    bmp(work + "/" + name + ".bmp", 640, 480, scene(hue, sun))
sky = bytearray()
for y in range(256):
    for x in range(256):
        t = y / 256
        sky += bytes((int(40 + 140 * t), int(90 + 120 * t), int(200 + 50 * t)))
open(work + "/sky.raw", "wb").write(sky)
PY
"$convert_tool" "$work/logo.bmp" "$level/UKLOGO.PAK"
"$convert_tool" "$work/logo512.bmp" "$level/LOGO512.PAK"
"$convert_tool" join "$level/LOAD04.STR" "$work/load1.bmp" "$work/load2.bmp"
"$convert_tool" join "$level/TITLE.STR" "$work/load2.bmp" "$work/load3.bmp" "$work/load1.bmp"
cp "$work/sky.raw" "$level/SKY.RAW"
# A font: letters in white on transparency, their mask as the game uses it.
convert -size 256x256 xc:none -font DejaVu-Sans-Bold -pointsize 26 -fill white -stroke black -strokewidth 1 \
  -annotate +8+32 'ABCDEFGH' -annotate +8+72 'IJKLMNOP' -annotate +8+112 'QRSTUVWX' \
  -annotate +8+152 'YZ012345' -annotate +8+192 '6789!?.,' -annotate +8+232 'abcdefgh' "png32:$work/font.png"
"$convert_tool" "$work/font.png" "$level/FONT.PC"

# A desktop of its own: home, settings and thumbnail cache in the scratch folder, the installed
# prefix before the system's data.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_DATA_DIRS="$prefix/share:/usr/share" PATH="$prefix/bin:$PATH"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

. "$top/scripts/virtual-display.sh"
start_virtual_display 1024x768
# Thunar in a session bus of its own, which starts tumbler and Thunar's settings store on demand;
# the view at 200 % shows the large thumbnails. The thumbnails are made in the background, one
# thumbnailer run per file; the view shows each as it comes.
cat >"$work/session.sh" <<'EOF'
set -u
for setting in "/last-view string ThunarIconView" "/last-icon-view-zoom-level string THUNAR_ZOOM_LEVEL_200_PERCENT" \
               "/last-window-width int 820" "/last-window-height int 470" "/last-side-pane string THUNAR_SIDE_PANE_HIDDEN"; do
  set -- $setting
  xfconf-query -c thunar -p "$1" -n -t "$2" -s "$3"
done
thunar "$LEVEL" &
window="$(xdotool search --sync --onlyvisible --class Thunar | head -n 1)"
# Five pictures (two logos, two packs, the font; the sky keeps its icon), then a moment for the view.
for _ in $(seq 120); do
  [ "$(find "$XDG_CACHE_HOME/thumbnails/large" -name '*.png' 2>/dev/null | wc -l)" -ge 5 ] && break
  sleep 0.5
done
# The view takes each picture from the cache as it learns of it: on a busy machine, seconds later.
sleep 8
import -frame -window "$window" -strip -define png:exclude-chunks=date,time "$SHOT"
thunar --quit 2>/dev/null || kill %1
EOF
mkdir -p "$top/docs"
LEVEL="$level" SHOT="$top/docs/file-manager-thumbnails.png" timeout 120 dbus-run-session -- bash "$work/session.sh" \
  >"$work/session.log" 2>&1 || { tail -n 20 "$work/session.log" >&2; exit 1; }
echo "screenshot-thumbnails: wrote docs/file-manager-thumbnails.png"
