#!/usr/bin/env bash
# Runs the Linux and the Windows vorlane-convert (under wine) on the same game files, with names
# outside ASCII, and fails unless every output is the same byte for byte.
#   scripts/compare-windows.sh LINUX_EXE WINDOWS_EXE
set -euo pipefail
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
)
run() {  # run EXE OUT_DIR JOB, with IN and OUT replaced
  local exe="$1" out="$2" job="$3" args=()
  mkdir -p "$out"
  for word in $job; do
    word="${word//IN/$work/in}"
    args+=("${word//OUT/$out}")
  done
  if [ "$exe" = "$windows" ]; then WINEDEBUG=-all wine "$exe" "${args[@]}" >/dev/null; else "$exe" "${args[@]}" >/dev/null; fi
}
for job in "${jobs[@]}"; do
  run "$linux" "$work/linux" "$job"
  run "$windows" "$work/windows" "$job"
done
# Second generation: the BMPs back into game kinds, and a PAK back to BMP.
for job in "OUT/$name.bmp OUT/back.raw" "OUT/font.bmp OUT/back.pc" "OUT/strip.bmp OUT/back.str" \
           "OUT/$name.pak OUT/from-pak.bmp" "OUT/sky.bmp OUT/sky-back.raw"; do
  for side in linux windows; do
    exe="$linux"; [ "$side" = windows ] && exe="$windows"
    run "$exe" "$work/$side" "${job//OUT/$work/$side}"
  done
done
wineserver -w 2>/dev/null || true
count=0
for file in "$work/linux"/*; do
  base="$(basename "$file")"
  cmp -s "$file" "$work/windows/$base" || { echo "differs: $base" >&2; exit 1; }
  count=$((count + 1))
done
[ "$count" -eq "$(ls "$work/windows" | wc -l)" ] || { echo "the two builds wrote different files" >&2; exit 1; }
echo "Linux and Windows builds wrote the same $count files byte for byte."
