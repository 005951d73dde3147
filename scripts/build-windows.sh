#!/usr/bin/env bash
# Cross-builds the image layer, the desktop core, the Windows desktop program vorlane.exe,
# vorlane-convert.exe, the Explorer thumbnail handler vorlane-thumbnails.dll and their tests for
# 64-bit Windows with mingw-w64, runs the tests under wine, packs
# BUILD_DIR/vorlane-<version>-win64.zip, makes the installer
# BUILD_DIR/vorlane-<version>-win64-setup.exe with NSIS and tests it under wine
# (packaging/windows/test-installer.sh). Installs what is missing (Debian packages).
#
#   scripts/build-windows.sh [BUILD_DIR]        (default: build-windows in the checkout)
#
# VORLANE_WINDOWS_TEST_AREAS chooses the test folders (default
# "system;core;codecs;kinds;files;convert;thumbnails;desktop;win32").
# VORLANE_LINUX_CONVERT, the path of a Linux build of vorlane-convert, adds a byte-for-byte
# comparison of what the two builds write.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build-windows}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs="$(nproc)"
areas="${VORLANE_WINDOWS_TEST_AREAS:-system;core;codecs;kinds;files;convert;thumbnails;desktop;win32}"

"$top/scripts/install-deps.sh" cmake g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libstb-dev wine libgtest-dev zip nsis \
  xvfb xauth openbox xdotool imagemagick x11-utils python3

toolchain="$top/cmake/mingw-w64-x86_64.cmake"
# No .NET or browser engine to install; no menu entries written into the home folder (";"
# separates the groups of DLLs, "," the DLLs of a group).
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine writes its prefix on first use; doing it once up front keeps that out of the tests' time.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== wine prefix"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

echo "== GoogleTest for Windows"
cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
  -DCMAKE_INSTALL_PREFIX="$build/googletest-install" >/dev/null
cmake --build "$build/googletest" -j"$jobs" >/dev/null
cmake --install "$build/googletest" >/dev/null

echo "== build"
cmake -S "$top" -B "$build/vorlane" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVORLANE_WERROR=ON -DVORLANE_BUILD_GUI=OFF -DVORLANE_BUILD_TESTS=ON \
  -DVORLANE_TEST_AREAS="$areas" -DGTest_DIR="$build/googletest-install/lib/cmake/GTest"
cmake --build "$build/vorlane" -j"$jobs"

echo "== tests under wine"
# Wine's first program in a fresh prefix can fail before it starts while the prefix settles; one
# program run first takes that start, and a test that failed that way gets one more run.
wine cmd.exe /c exit >/dev/null 2>&1 || true
wineserver -w
# The desktop program's tests show real windows: a virtual X display for all of them.
xvfb-run -a -s "-screen 0 1280x1024x24" "$top/scripts/windows-tests.sh" "$build"
wineserver -w
xvfb-run -a -s "-screen 0 2560x2048x24" "$top/scripts/windows-tests.sh" "$build" --200
wineserver -w

# With a Linux build of the tool at hand, both must write the same bytes.
if [ -x "${VORLANE_LINUX_CONVERT:-}" ]; then
  echo "== the Linux and the Windows vorlane-convert side by side"
  "$top/scripts/compare-windows.sh" "$VORLANE_LINUX_CONVERT" "$build/vorlane/tools/vorlane-convert/vorlane-convert.exe"
fi

echo "== package"
exe="$build/vorlane/tools/vorlane-convert/vorlane-convert.exe"
program="$build/vorlane/win32/vorlane.exe"
dll="$build/vorlane/tools/vorlane-thumbnails/vorlane-thumbnails.dll"
# Explorer loads the handler into its thumbnail process, where no DLL of ours lies beside it: it
# may import the system's DLLs only.
imports="$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
for import in $imports; do
  case "$import" in
    kernel32.dll|user32.dll|gdi32.dll|ole32.dll|oleaut32.dll|shell32.dll|advapi32.dll|windowscodecs.dll|msvcrt.dll|api-ms-win-*) ;;
    *) echo "vorlane-thumbnails.dll imports $import, which Windows does not ship" >&2; exit 1 ;;
  esac
done
version="$(sed -n 's/^project(Vorlane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
stage="$build/package/vorlane-$version-win64"
rm -rf "$build/package"
mkdir -p "$stage"
cp "$program" "$exe" "$dll" "$stage/"
usage="$(wine "$exe" --help | tr -d '\r')"
# The README of the zip ("zip") or of an installed copy ("installed").
readme() {
  echo "Vorlane $version for 64-bit Windows"
  echo
  echo "Vorlane opens the special image files of Tomb Raider that ordinary paint programs cannot"
  echo "read (the logo RAW and PAK files, TR5's STR screen packs, the TRLE font PC and sky RAW),"
  echo "shows them, and saves them as PNG or BMP for any paint program, and back."
  echo
  if [ "$1" = zip ]; then
    echo "It needs no installation: keep this folder anywhere and"
    echo "- double-click vorlane.exe, then Open... a file, or"
    echo "- drop a game file (UKLOGO.PAK, say) on vorlane.exe or on its open window."
  else
    echo "Start Vorlane from the Start menu, or double-click a game file: logos (.pak), screen packs"
    echo "(.str) and fonts (.pc) open in Vorlane; for a .raw, .bmp or .png choose Vorlane under"
    echo "\"Open with\". Files dropped on its window open too."
  fi
  echo "Save as... writes the picture as PNG or BMP to edit, or back into the game's own kind: the"
  echo "extension you give decides (.pak, .raw, .str, .pc, .png, .bmp). Right-click the picture"
  echo "for zoom, the tiled view, game transparency and a pack's screens; F1 shows the help."
  echo
  if [ "$1" = zip ]; then
    echo "vorlane-convert.exe does the same conversions from the command prompt, for example:"
  else
    echo "vorlane-convert.exe, in this folder, does the same conversions from the command prompt (by"
    echo "its name alone where you chose to put it on the Path when installing), for example:"
  fi
  echo
  echo "    vorlane-convert UKLOGO.PAK uklogo.png"
  echo "    vorlane-convert --force uklogo.png UKLOGO.PAK"
  echo "    vorlane-convert --to png -o skies-png skies\\*.raw"
  echo
  echo "Names may hold the wildcards * and ?, as in any Windows program; vorlane-convert /? prints"
  echo "the help."
  echo
  echo "Every file either program writes goes to a temporary file beside it (named"
  echo "\".<name>.vorlane-XXXXXX\") and only then into place, so a failure never damages the old file."
  if [ "$1" = installed ]; then
    echo
    echo "Uninstall Vorlane from Settings > Apps (or Programs and Features). It removes what it"
    echo "installed; files you saved in this folder stay where they are."
  fi
  echo
  if [ "$1" = zip ]; then
    echo "vorlane-thumbnails.dll is Vorlane's Explorer thumbnail handler, which shows .pak, .str and"
    echo ".pc files as pictures. It does nothing on its own: the Vorlane installer registers it."
  else
    echo "vorlane-thumbnails.dll is Vorlane's Explorer thumbnail handler: Explorer shows .pak, .str"
    echo "and .pc files as their pictures (a pack's first screen) in any view with large icons."
  fi
  echo
  echo "$usage"
}
readme zip | sed 's/$/\r/' >"$stage/README.txt"
{
  cat "$top/LICENSE"
  echo
  echo "vorlane.exe, vorlane-convert.exe and vorlane-thumbnails.dll $version include, linked into them:"
  echo "- zlib (https://zlib.net), under the zlib licence: Copyright (C) 1995-2022 Jean-loup Gailly"
  echo "  and Mark Adler."
  echo "- the GCC runtime libraries (libstdc++, libgcc), under the GCC Runtime Library Exception."
  echo "- the mingw-w64 runtime and winpthreads, under the licences in their COPYING files, which"
  echo "  permit this use (https://www.mingw-w64.org)."
} | sed 's/$/\r/' >"$stage/LICENSE.txt"
zip="$build/vorlane-$version-win64.zip"
rm -f "$zip"
(cd "$build/package" && zip -qr "$zip" "vorlane-$version-win64")

echo "== installer"
installed="$build/package/installer"
mkdir -p "$installed"
cp "$program" "$exe" "$stage/LICENSE.txt" "$installed/"
readme installed | sed 's/$/\r/' >"$installed/README.txt"
setup="$build/vorlane-$version-win64-setup.exe"
nsis_options=(-DVERSION="$version" -DSTAGE="$installed" -DOUTFILE="$setup"
              -DPATH_ENTRY="$build/vorlane/packaging/windows/vorlane-path-entry.exe")
# Explorer's thumbnail handler: its path puts it in the installer.
nsis_options+=(-DVORLANE_THUMBNAIL_DLL="$dll")
makensis -V2 -WX "${nsis_options[@]}" "$top/packaging/windows/vorlane.nsi"
"$top/packaging/windows/test-installer.sh" "$setup" "$version" "$build/installer-test" \
  "$build/vorlane/tests/thumbnails/thumbnail_handler_test.exe"
echo "Windows build passed: $zip, $setup"
