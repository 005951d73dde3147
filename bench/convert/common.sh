# What the whole-process benchmarks share, sourced by them: installing the Debian packages they
# lack, the vorlane-convert they time, and a scratch folder. Their Python parts share
# process_timing.py beside this file.

# install_missing PACKAGE...: installs the packages given (those found missing), if any.
install_missing() {
  [ $# -gt 0 ] || return 0
  echo "Installing $*" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "$@"
}

# convert_under_test TOP: the path of $VORLANE_CONVERT, or of a Release build of vorlane-convert
# made in TOP/build-bench-convert.
convert_under_test() {
  if [ -n "${VORLANE_CONVERT:-}" ]; then
    echo "$VORLANE_CONVERT"
    return
  fi
  local build="$1/build-bench-convert"
  cmake -S "$1" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_BUILD_GUI=OFF -DVORLANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target vorlane-convert -j2 >/dev/null
  echo "$build/tools/vorlane-convert/vorlane-convert"
}

# enter_scratch NAME: makes a folder in $BENCH_DIR (default: $TMPDIR or /tmp), removed on exit,
# and goes there.
enter_scratch() {
  work="$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/$1.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

# The peers the benchmarks compare with come from Debian packages: Debian's own python3 and
# convert are used, not whatever else is first on PATH.
python=/usr/bin/python3
magick=/usr/bin/convert

# install_peers [COMMAND=PACKAGE...]: installs hyperfine, ImageMagick and Pillow when missing, and
# each PACKAGE whose COMMAND is not found.
install_peers() {
  local missing=() pair
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [ -x "$magick" ] || missing+=(imagemagick)
  { [ -x "$python" ] && "$python" -c 'import PIL' 2>/dev/null; } || missing+=(python3-pil)
  for pair in "$@"; do
    command -v "${pair%%=*}" >/dev/null || [ -x "${pair%%=*}" ] || missing+=("${pair#*=}")
  done
  install_missing "${missing[@]}"
}

# python_bench_setup NAME: what the benchmarks timed from Python need: python3 and GNU time, the
# tool under test in $exe, and the scratch folder NAME, entered; $timing names process_timing.py's
# folder for the Python part to import it from.
python_bench_setup() {
  local missing=()
  [ -x /usr/bin/python3 ] || missing+=(python3)
  [ -x /usr/bin/time ] || missing+=(time)
  install_missing "${missing[@]}"
  exe="$(convert_under_test "$top")"
  timing="$top/bench/convert"
  enter_scratch "$1"
}
