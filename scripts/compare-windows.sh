#!/usr/bin/env bash
# Runs the Linux and the Windows vorlane-convert (under wine) on the same game files, with names
# outside ASCII, and on every file of the PNG conformance suite, and fails unless every output is
# the same: byte for byte, except PNG files, which must hold the same pixels. (A PNG deflated whole
# is deflated by libdeflate in the Linux build and by zlib in the Windows build, so the bytes of
# those differ; PNGs written in pieces of our own blocks, the screens', are the same bytes, and the
# script says how many PNGs were.) Each build must also read the other's PNGs into the same pixels.
#   scripts/compare-windows.sh LINUX_EXE WINDOWS_EXE
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux="$1"; windows="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="título-日本"

# Inputs: game files of noise (bit 15 of screen words and every mask byte included).
mkdir -p "$work/in"
head -c 393216 /dev/urandom > "$work/in/$name.raw"
head -c 196608 /dev/urandom > "$work/in/sky-$name.raw"
head -c 262144 /dev/urandom > "$work/in/$name.pc"
head -c $((614400 * 2 + 1000)) /dev/urandom > "$work/in/$name.str"
# Game files that look like the real ones, whose PNGs take every form the writer has (colour with a
# transparent colour, palette, colour), and a file the two builds' readers once parted on.
python3 "$top/bench/convert/pictures.py" "$work/in"
cp "$top/fuzz/seeds/png_fuzzer/rgb16-trns-bad-crc-then-valid-2x2" "$work/in/two-trns.png"

# Each job: arguments after the input folder's files are made; outputs go to OUT.
jobs=(
  "IN/$name.raw OUT/$name.bmp"
  "IN/$name.raw OUT/$name.pak"
  "IN/sky-$name.raw OUT/sky.bmp"
  "IN/$name.pc OUT/font.bmp"
  "--depth 24 IN/$name.pc OUT/font24.bmp"
  "IN/$name.str OUT/strip.bmp"
  "--depth 24 IN/$name.str OUT/strip24.bmp"
  "--kind screen-str IN/$name.str OUT/strip.bin"
  "IN/$name.raw OUT/$name.png"
  "IN/sky-$name.raw OUT/sky.png"
  "IN/$name.pc OUT/font.png"
  "IN/$name.str OUT/strip.png"
  "--depth 24 IN/$name.pc OUT/font24.png"
  "IN/logo.raw OUT/drawn-logo.png"
  "IN/sky.raw OUT/drawn-sky.png"
  "IN/font.pc OUT/drawn-font.png"
  "IN/screen.str OUT/drawn-screen.png"
  "IN/two-trns.png OUT/two-trns.bmp"
)
run() {  # run EXE OUT_DIR JOB, with IN and OUT replaced
  local exe="$1" out="$2" job="$3" args=()
  mkdir -p "$out"
  # Only a word's own start is a placeholder: the random work folder's name may hold "IN" or "OUT".
  for word in $job; do
    word="${word/#IN\//$work/in/}"
    args+=("${word/#OUT\//$out/}")
  done
  if [ "$exe" = "$windows" ]; then WINEDEBUG=-all wine "$exe" "${args[@]}" >/dev/null; else "$exe" "${args[@]}" >/dev/null; fi
}
for job in "${jobs[@]}"; do
  run "$linux" "$work/linux" "$job"
  run "$windows" "$work/windows" "$job"
done
# Second generation: the BMPs back into game kinds, and a PAK back to BMP.
for job in "OUT/$name.bmp OUT/back.raw" "OUT/font.bmp OUT/back.pc" "OUT/strip.bmp OUT/back.str" \
           "OUT/$name.pak OUT/from-pak.bmp" "OUT/sky.bmp OUT/sky-back.raw" \
           "OUT/$name.png OUT/png-back.raw" "OUT/sky.png OUT/png-sky-back.raw" "OUT/font.png OUT/png-back.pc" \
           "OUT/strip.png OUT/png-back.str" "OUT/$name.png OUT/png-back.pak"; do
  for side in linux windows; do
    exe="$linux"; [ "$side" = windows ] && exe="$windows"
    run "$exe" "$work/$side" "$job"
  done
done
# Every file of the PNG conformance suite read by each build (into a BMP) and written again as a
# PNG to edit, in one batch a build (a wine start costs a second): the same files refused, the same
# pixels.
suite="${VORLANE_SHARED_DIR:-$top/../shared}/pngsuite/png"
suite_files=0
if [ -d "$suite" ]; then
  for side in linux windows; do
    for to in bmp png; do
      if [ "$side" = windows ]; then
        # A wine start can fail on a busy machine before the program runs (its server gone); such a
        # run leaves no folder, and is run again.
        for attempt in 1 2 3; do
          WINEDEBUG=-all wine "$windows" --to "$to" -o "$work/suite-$side-$to" "$suite"/*.png >/dev/null 2>&1 || true
          [ -d "$work/suite-$side-$to" ] && break
          wineserver -w 2>/dev/null || true
        done
      else
        "$linux" --to "$to" -o "$work/suite-$side-$to" "$suite"/*.png >/dev/null 2>&1 || true
      fi
    done
  done
  for to in bmp png; do
    [ "$(ls "$work/suite-linux-$to")" = "$(ls "$work/suite-windows-$to")" ] ||
      { echo "the two builds refuse different files of the PNG suite (to $to)" >&2; exit 1; }
  done
  for file in "$work/suite-linux-bmp"/*; do
    cmp -s "$file" "$work/suite-windows-bmp/$(basename "$file")" ||
      { echo "the builds read $(basename "$file" .bmp).png differently" >&2; exit 1; }
    suite_files=$((suite_files + 1))
  done
  mkdir -p "$work/suite-pixels"
  for file in "$work/suite-linux-png"/*; do
    "$linux" "$file" "$work/suite-pixels/linux.bmp" >/dev/null
    "$linux" "$work/suite-windows-png/$(basename "$file")" "$work/suite-pixels/windows.bmp" >/dev/null
    cmp -s "$work/suite-pixels/linux.bmp" "$work/suite-pixels/windows.bmp" ||
      { echo "the builds write $(basename "$file") with different pixels" >&2; exit 1; }
    rm -f "$work/suite-pixels"/*.bmp
  done
fi
# Each build reads the other's PNGs: into the game kinds, and (Linux) into BMPs to compare pixels.
convert() {  # convert EXE IN OUT
  if [ "$1" = "$windows" ]; then WINEDEBUG=-all wine "$1" "$2" "$3" >/dev/null; else "$1" "$2" "$3" >/dev/null; fi
}
mkdir -p "$work/cross"
for png in "$work/linux"/*.png; do
  base="$(basename "$png" .png)"
  convert "$windows" "$png" "$work/cross/$base-from-linux.bmp"
  convert "$linux" "$work/windows/$base.png" "$work/cross/$base-from-windows.bmp"
  convert "$linux" "$png" "$work/cross/$base-linux.bmp"
  cmp -s "$work/cross/$base-from-windows.bmp" "$work/cross/$base-linux.bmp" ||
    { echo "PNG pixels differ: $base.png" >&2; exit 1; }
  cmp -s "$work/cross/$base-from-linux.bmp" "$work/cross/$base-linux.bmp" ||
    { echo "the Windows build reads $base.png differently" >&2; exit 1; }
done
# Round trips through PNG are exact.
cmp -s "$work/in/$name.raw" "$work/linux/png-back.raw" || { echo "logo -> PNG -> logo differs" >&2; exit 1; }
cmp -s "$work/in/sky-$name.raw" "$work/linux/png-sky-back.raw" || { echo "sky -> PNG -> sky differs" >&2; exit 1; }
cmp -s "$work/in/$name.pc" "$work/linux/png-back.pc" || { echo "font -> PNG -> font differs" >&2; exit 1; }
wineserver -w 2>/dev/null || true
count=0; pngs=0; same_png=0
mkdir -p "$work/pixels"
for file in "$work/linux"/*; do
  base="$(basename "$file")"
  [ -e "$work/windows/$base" ] || { echo "only the Linux build wrote $base" >&2; exit 1; }
  count=$((count + 1))
  case "$base" in
    *.png)
      pngs=$((pngs + 1))
      if cmp -s "$file" "$work/windows/$base"; then
        same_png=$((same_png + 1))
      else
        "$linux" "$file" "$work/pixels/linux.bmp" >/dev/null
        "$linux" "$work/windows/$base" "$work/pixels/windows.bmp" >/dev/null
        cmp -s "$work/pixels/linux.bmp" "$work/pixels/windows.bmp" || { echo "PNG pixels differ: $base" >&2; exit 1; }
        rm -f "$work/pixels"/*.bmp
      fi
      ;;
    *) cmp -s "$file" "$work/windows/$base" || { echo "differs: $base" >&2; exit 1; } ;;
  esac
done
[ "$count" -eq "$(ls "$work/windows" | wc -l)" ] || { echo "the two builds wrote different files" >&2; exit 1; }
echo "Linux and Windows builds wrote the same $count files ($pngs PNG, $same_png of them byte for byte, the"
echo "others with the same pixels; every other kind byte for byte), read each other's PNGs to the same"
echo "pixels, and read and wrote again the $suite_files files of the PNG conformance suite they take alike."
