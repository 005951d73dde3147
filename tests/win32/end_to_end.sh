#!/usr/bin/env bash
# vorlane.exe as a user meets it, under wine on the X display it is given (with a window manager):
# started on a logo, its window found by its caption; F1 shows the help window; Ctrl+O shows the
# open dialog and Escape cancels it; the picture on the screen is the logo, pixel for pixel, as
# vorlane-convert.exe writes it to PNG.
#   end_to_end.sh VORLANE_EXE VORLANE_CONVERT_EXE
set -euo pipefail
program="$1"
convert_exe="$2"
work="$(mktemp -d)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Waits up to 20 s for a window whose caption is exactly `name`; prints its id.
window_named() {
  local id=""
  for _ in $(seq 1 100); do
    id="$(xdotool search --name "^$1\$" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "no window named '$1'" >&2
  return 1
}
gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  echo "the window '$1' is still there" >&2
  return 1
}

# A TR4 logo: gradients in squares, every other square black (the key).
python3 - "$work/UKLOGO.PAK" <<'PY'
import struct, sys, zlib
pixels = bytearray()
for y in range(256):
    for x in range(512):
        pixels += b"\0\0\0" if (x // 32 + y // 32) % 2 == 0 else bytes((x // 2, y, 255 - x // 2))
open(sys.argv[1], "wb").write(struct.pack("<I", len(pixels)) + zlib.compress(bytes(pixels), 9))
PY
# The window manager must be up, or no window of ours gets the focus.
for _ in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.2
done
cp "$program" "$convert_exe" "$work/"
chmod +x "$work"/*.exe
(cd "$work" && wine ./vorlane-convert.exe UKLOGO.PAK expected.png >/dev/null)
(cd "$work" && wine ./vorlane.exe UKLOGO.PAK >/dev/null 2>&1 &)

main="$(window_named '   Vorlane v2.0')"
# Keys go to the window the window manager has made active: wait for it to take our window, and
# where it does not, click into the window as a user would.
focus() {
  for _ in $(seq 1 50); do
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.2
  done
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 8)) click 1
  sleep 0.5
}
focus "$main"
xdotool key ctrl+o
dialog="$(window_named '   --- Load Tomb Raider Special Image Files ---')"
echo "open dialog $dialog shown"
focus "$dialog"
xdotool key Escape
gone '   --- Load Tomb Raider Special Image Files ---'
sleep 1

# The screen, and the logo as vorlane-convert writes it, as plain RGB; the logo must be on the
# screen whole, exactly.
import -window root "$work/screen.png"
convert "$work/screen.png" -depth 8 "rgb:$work/screen.rgb"
convert "$work/expected.png" -depth 8 "rgb:$work/expected.rgb"
size="$(identify -format '%w %h' "$work/screen.png")"
python3 - "$work/screen.rgb" $size "$work/expected.rgb" 512 256 <<'PY'
import sys
screen = open(sys.argv[1], "rb").read()
sw, sh = int(sys.argv[2]), int(sys.argv[3])
image = open(sys.argv[4], "rb").read()
iw, ih = int(sys.argv[5]), int(sys.argv[6])
first = image[:iw * 3]
for y in range(sh - ih + 1):
    row = screen[y * sw * 3:(y + 1) * sw * 3]
    x = row.find(first)
    while x != -1:
        if x % 3 == 0 and all(
                screen[((y + r) * sw) * 3 + x:((y + r) * sw) * 3 + x + iw * 3] == image[r * iw * 3:(r + 1) * iw * 3]
                for r in range(ih)):
            print(f"the logo is on the screen at {x // 3}, {y}, pixel for pixel")
            sys.exit(0)
        x = row.find(first, x + 1)
print("the logo is not on the screen as vorlane-convert writes it", file=sys.stderr)
sys.exit(1)
PY

# The help window, on F1.
focus "$main"
xdotool key F1
help="$(window_named '   Help')"
echo "help window $help shown"
