#!/usr/bin/env bash
# Times vorlane-convert against ImageMagick's convert and Python Pillow on the same conversions,
# whole process against whole process, with hyperfine; then a batch of 1000 sky RAW -> BMP
# conversions against cp copying the same files. Prints the ratios as a Markdown table.
#
#   bench/convert/run.sh            builds vorlane-convert (Release) in build-bench-convert/
#   VORLANE_CONVERT=path run.sh     times that executable instead
#   BENCH_DIR=folder run.sh         makes the inputs there (default: $TMPDIR or /tmp); the file
#                                   system matters, since every output is synced to disk
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# The peers come from Debian packages. Debian's own python3 and convert are used, not whatever
# else is first on PATH.
python=/usr/bin/python3
magick=/usr/bin/convert
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x "$magick" ] || missing+=(imagemagick)
{ [ -x "$python" ] && "$python" -c 'import PIL' 2>/dev/null; } || missing+=(python3-pil)
command -v perl >/dev/null || missing+=(perl)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

exe="${VORLANE_CONVERT:-}"
if [ -z "$exe" ]; then
  build="$top/build-bench-convert"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_BUILD_GUI=OFF -DVORLANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target vorlane-convert -j2 >/dev/null
  exe="$build/tools/vorlane-convert/vorlane-convert"
fi

work="$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/vorlane-convert-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Inputs: noise logo, font and 21-screen pack, a PAK of the logo, the logo as BMP, 1000 skies.
"$python" - <<'EOF'
import os, random, struct, zlib
rnd = random.Random(7)
def noise(n): return rnd.randbytes(n)
logo = noise(512 * 256 * 3)
open("logo.raw", "wb").write(logo)
open("logo.pak", "wb").write(struct.pack("<I", len(logo)) + zlib.compress(logo, 9))
open("font.pc", "wb").write(noise(256 * 256 * 4))
open("pack.str", "wb").write(noise(21 * 640 * 480 * 2))
# ImageMagick reads the pack through a BMP header put in front of it: 16 bits, top row first.
rows = 21 * 480
open("pack-head.bin", "wb").write(
    b"BM" + struct.pack("<IHHI", 54 + rows * 1280, 0, 0, 54)
    + struct.pack("<IiiHHIIiiII", 40, 640, -rows, 1, 16, 0, rows * 1280, 0, 0, 0, 0))
os.mkdir("sky")
sky = noise(256 * 256 * 3)
for i in range(1000):
    open("sky/%04d.raw" % i, "wb").write(sky)
EOF
"$exe" logo.raw logo.bmp

cat > pillow_convert.py <<'EOF'
import sys, zlib
from PIL import Image
job, src, dst = sys.argv[1:]
data = open(src, "rb").read() if job != "bmp-raw" else None
if job == "raw-bmp":
    Image.frombytes("RGB", (512, 256), data).save(dst, "BMP")
elif job == "bmp-raw":
    open(dst, "wb").write(Image.open(src).convert("RGB").tobytes())
elif job == "pak-bmp":
    Image.frombytes("RGB", (512, 256), zlib.decompress(data[4:])).save(dst, "BMP")
elif job == "pc-bmp":
    Image.frombytes("RGBA", (256, 256), data, "raw", "BGRA").save(dst, "BMP")
elif job == "str-bmp":
    Image.frombytes("RGB", (640, len(data) // 1280), data, "raw", "BGR;15").save(dst, "BMP")
EOF
inflate_pak='perl -MCompress::Zlib -0777 -ne "print uncompress(substr(\$_, 4))" logo.pak'

# time_it NAME COMMAND [PREPARE [RUNS]]: COMMAND's times into results/NAME.json. Commands run
# without a shell, whose start-up hyperfine would otherwise estimate and subtract (badly on a busy
# machine), except the pipelines, which need one.
mkdir results
time_it() {
  local shell=(-N)
  case "$2" in *"|"*) shell=() ;; esac
  hyperfine --style none "${shell[@]}" --warmup "$(( ${4:-20} > 5 ? 3 : 1 ))" --min-runs "${4:-20}" \
    --prepare "${3:-true}" --export-json "results/$1.json" "$2" >/dev/null
}

jobs=(raw-bmp bmp-raw pak-bmp pc-bmp str-bmp)
declare -A ours magick_cmd inputs outputs
ours[raw-bmp]="$exe --force logo.raw out.bmp"
ours[bmp-raw]="$exe --force logo.bmp out.raw"
ours[pak-bmp]="$exe --force logo.pak out.bmp"
ours[pc-bmp]="$exe --force font.pc out.bmp"
ours[str-bmp]="$exe --force pack.str out.bmp"
magick_cmd[raw-bmp]="$magick -size 512x256 -depth 8 rgb:logo.raw out.bmp"
magick_cmd[bmp-raw]="$magick logo.bmp -depth 8 rgb:out.raw"
magick_cmd[pak-bmp]="$inflate_pak | $magick -size 512x256 -depth 8 rgb:- out.bmp"
magick_cmd[pc-bmp]="$magick -size 256x256 -depth 8 bgra:font.pc out.bmp"
magick_cmd[str-bmp]="cat pack-head.bin pack.str | $magick bmp:- out.bmp"
inputs+=([raw-bmp]=logo.raw [bmp-raw]=logo.bmp [pak-bmp]=logo.pak [pc-bmp]=font.pc [str-bmp]=pack.str)
outputs+=([raw-bmp]=out.bmp [bmp-raw]=out.raw [pak-bmp]=out.bmp [pc-bmp]=out.bmp [str-bmp]=out.bmp)

for job in "${jobs[@]}"; do
  echo "timing $job" >&2
  time_it "$job-vorlane" "${ours[$job]}"
  time_it "$job-magick" "${magick_cmd[$job]}"
  time_it "$job-pillow" "$python pillow_convert.py $job ${inputs[$job]} ${outputs[$job]}"
done
echo "timing the batch of 1000" >&2
skies="$(echo sky/*.raw)"
time_it batch-vorlane "$exe --to bmp -o batch-out $skies" "rm -rf batch-out" 5
time_it batch-cp "cp $skies batch-copy/" "sh -c 'rm -rf batch-copy && mkdir batch-copy'" 5

fs_type="$(df --output=fstype "$work" | tail -n 1)"
"$python" - "$fs_type" <<'EOF'
import json, sys
def mean(name):
    return json.load(open("results/%s.json" % name))["results"][0]["mean"]
names = {"raw-bmp": "logo RAW -> BMP", "bmp-raw": "BMP -> logo RAW", "pak-bmp": "logo PAK -> BMP",
         "pc-bmp": "font PC -> BMP", "str-bmp": "21-screen STR -> BMP"}
ms = lambda s: "%.1f ms" % (s * 1000)
print("Inputs on a %s file system; means of at least 20 runs (batch: 5) with hyperfine." % sys.argv[1])
print()
print("| Conversion | vorlane-convert | ImageMagick | Pillow | faster peer / vorlane-convert | goal | met |")
print("|---|---:|---:|---:|---:|---|---|")
ok = True
for job, title in names.items():
    ours, im, pil = mean(job + "-vorlane"), mean(job + "-magick"), mean(job + "-pillow")
    ratio = min(im, pil) / ours
    ok &= ratio >= 5
    print("| %s | %s | %s | %s | %.1f x | >= 5 x | %s |" % (title, ms(ours), ms(im), ms(pil), ratio,
                                                      "yes" if ratio >= 5 else "no"))
print()
ours, cp = mean("batch-vorlane"), mean("batch-cp")
ratio = ours / cp
ok &= ratio <= 3
print("| Batch | vorlane-convert | cp | vorlane-convert / cp | goal | met |")
print("|---|---:|---:|---:|---|---|")
print("| 1000 sky RAW -> BMP | %s | %s | %.2f x | <= 3 x | %s |" % (ms(ours), ms(cp), ratio,
                                                                     "yes" if ratio <= 3 else "no"))
print()
print("ImageMagick reads the PAK through perl's zlib (it has no reader for the container) and the")
print("STR through a 16-bit BMP header put in front of it; every peer command is one whole process")
print("or pipeline, as vorlane-convert is.")
sys.exit(0 if ok else 1)
EOF
