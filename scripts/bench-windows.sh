#!/usr/bin/env bash
# Times the Windows program's paint of its image area under wine, on a virtual X display:
#   scripts/bench-windows.sh [BUILD_DIR]        (default: build-windows in the checkout)
# BUILD_DIR is a cross build made by scripts/build-windows.sh (it builds the benchmark too).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build-windows}" && pwd)"
bench="$build/vorlane/bench/win32/win32_paint_bench.exe"
[ -x "$bench" ] || cmake --build "$build/vorlane" --target win32_paint_bench
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
xvfb-run -a -s "-screen 0 1280x1024x24" wine "$bench"
wineserver -w
