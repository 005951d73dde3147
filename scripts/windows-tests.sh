#!/usr/bin/env bash
# Runs the Windows build's tests under wine, on the X display it is given (xvfb-run), with a window
# manager so that the desktop program's windows get the focus as on a desktop:
#   scripts/windows-tests.sh BUILD_DIR           every test, at the system's usual scale
#   scripts/windows-tests.sh BUILD_DIR --200     the Windows program's own tests at 200 %
# (BUILD_DIR/vorlane holds the cross build). The 200 % pass wants a screen as large as one a
# display at that scale has (2560 x 2048), or the window manager moves the windows back onto it.
# The Windows program's own tests must pass at once; the rest get one more run where wine's first
# start in a fresh prefix failed.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
mode="${2:-}"
openbox >/dev/null 2>&1 &
manager=$!
trap 'kill $manager 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
# Up once it says so on the root window.
for _ in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.2
done

status=0
# Listed whole before it is searched: grep -q stops reading at the first match, and a ctest still
# writing would then fail the pipe and skip the tests without a word.
listed="$(ctest --test-dir "$build/vorlane" -N -R '^win32')"
if [ "$mode" = "--200" ]; then
  grep -q 'win32_test' <<<"$listed" || exit 0
  echo "-- the Windows program at a display scale of 200 %"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
  wineserver -w
  VORLANE_EXPECT_DPI=192 ctest --test-dir "$build/vorlane" --output-on-failure --timeout 300 -R '^win32_test$' ||
    status=1
  wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
  wineserver -w
  exit $status
fi
ctest --test-dir "$build/vorlane" --output-on-failure --timeout 300 -E '^win32' --repeat until-pass:2 || status=1
wineserver -w
if grep -q 'win32' <<<"$listed"; then
  ctest --test-dir "$build/vorlane" --output-on-failure --timeout 300 -R '^win32' || status=1
  wineserver -w
fi
exit $status
