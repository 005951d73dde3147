#!/usr/bin/env bash
# Remakes the README's picture of the Windows program (docs/windows-main-window.png): vorlane.exe
# from the cross build, under wine on a virtual X server, started on a logo in a level folder with
# a Cyrillic name, its window framed by the X window manager as on Linux (Debian's wine draws
# its own caption buttons with letters where the Marlett symbols belong). Makes the logo itself (the one
# docs/main-window.png shows, converted to a PAK by vorlane-convert.exe) and uses a wine prefix of
# its own, so the tests' prefix keeps its settings.
# Usage: scripts/screenshot-windows.sh [BUILD_DIR]   (default: build-windows, made by
# scripts/build-windows.sh)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build-windows}" && pwd)"
program="$build/vorlane/win32/vorlane.exe"
convert_exe="$build/vorlane/tools/vorlane-convert/vorlane-convert.exe"
for file in "$program" "$convert_exe"; do
  [ -f "$file" ] || { echo "screenshot-windows: no $file (run scripts/build-windows.sh first)" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool import python3 wine; do
  command -v "$tool" >/dev/null || { echo "screenshot-windows: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d -t vorlane-windows-XXXXXX)"
pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

. "$top/scripts/virtual-display.sh"
start_virtual_display 1280x1024

wineboot -i >/dev/null 2>&1 || true
wineserver -w

level="$work/Уровни"
mkdir -p "$level"
python3 "$top/scripts/screenshot-logo.py" "$work/logo.bmp"
cp "$program" "$convert_exe" "$work/"
(cd "$work" && wine ./vorlane-convert.exe --force logo.bmp "Уровни/UKLOGO.PAK" >/dev/null)
(cd "$level" && exec wine ../vorlane.exe UKLOGO.PAK) >/dev/null 2>&1 &
pids+=($!)

main=""
for _ in $(seq 1 100); do
  main="$(xdotool search --name '^   Vorlane v2.0$' 2>/dev/null | head -n 1 || true)"
  [ -n "$main" ] && break
  sleep 0.2
done
[ -n "$main" ] || { echo "screenshot-windows: the window did not show" >&2; exit 1; }
# The pointer away from the picture, so the status bar shows no pixel readout; the window settles.
xdotool mousemove 5 5
sleep 3
mkdir -p "$top/docs"
import -frame -window "$main" -strip -define png:exclude-chunks=date,time "$top/docs/windows-main-window.png"
echo "screenshot-windows: wrote docs/windows-main-window.png"
