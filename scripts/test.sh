#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test: the normal build, the
# image layer and command-line tool again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the Windows cross build with its tests under wine, and a short run of each fuzz target when
# clang is there.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$top/scripts/install-deps.sh"
# Each stage says when it starts, counted from the start of the run.
stage() { echo "== $* ($((SECONDS / 60)) min $((SECONDS % 60)) s)"; }

stage "build and test"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANE_WERROR=ON -DVORLANE_BUILD_BENCH=ON
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --output-on-failure -j"$jobs"

stage "sanitizers"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVORLANE_SANITIZE=ON -DVORLANE_BUILD_GUI=OFF
cmake --build "$top/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j"$jobs"

stage "Windows cross build, its tests under wine, the zip and the installer"
VORLANE_LINUX_CONVERT="$top/build/tools/vorlane-convert/vorlane-convert" \
  "$top/scripts/build-windows.sh" "$top/build-windows"

if command -v clang++ >/dev/null; then
  stage "fuzz smoke run"
  cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORLANE_BUILD_FUZZ=ON -DVORLANE_BUILD_GUI=OFF -DVORLANE_BUILD_TESTS=OFF
  cmake --build "$top/build-fuzz" -j"$jobs"
  "$top/fuzz/run.sh" "$top/build-fuzz" "${VORLANE_FUZZ_SECONDS:-30}"
fi
echo "All test stages passed in $((SECONDS / 60)) min $((SECONDS % 60)) s."
