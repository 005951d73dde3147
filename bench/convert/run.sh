#!/usr/bin/env bash
# Times vorlane-convert against `cp` of its input, ImageMagick's convert and Python Pillow on the
# same conversions, whole process against whole process, with hyperfine; measures vorlane-convert's
# peak memory (GNU time's %M); then a batch of 1000 sky RAW -> BMP conversions against cp copying
# the same files. Prints the ratios as Markdown tables.
#
#   bench/convert/run.sh            builds vorlane-convert (Release) in build-bench-convert/
#   VORLANE_CONVERT=path run.sh     times that executable instead
#   BENCH_DIR=folder run.sh         makes the inputs there (default: $TMPDIR or /tmp); the file
#                                   system matters, since every output is synced to disk
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$top/bench/convert/common.sh"

install_peers perl=perl /usr/bin/time=time
exe="$(convert_under_test "$top")"
enter_scratch vorlane-convert-bench

# Inputs: noise logo, font, 21- and 100-screen packs, a PAK of the logo, the logo and the
# 100-screen pack as BMP, 1000 skies.
"$python" - <<'EOF'
import os, random, struct, zlib
rnd = random.Random(7)
def noise(n): return rnd.randbytes(n)
logo = noise(512 * 256 * 3)
open("logo.raw", "wb").write(logo)
open("logo.pak", "wb").write(struct.pack("<I", len(logo)) + zlib.compress(logo, 9))
open("font.pc", "wb").write(noise(256 * 256 * 4))
# ImageMagick reads a pack through a BMP header put in front of it: 16 bits, top row first.
for name, screens in (("pack", 21), ("pack100", 100)):
    open(name + ".str", "wb").write(noise(screens * 640 * 480 * 2))
    rows = screens * 480
    open(name + "-head.bin", "wb").write(
        b"BM" + struct.pack("<IHHI", 54 + rows * 1280, 0, 0, 54)
        + struct.pack("<IiiHHIIiiII", 40, 640, -rows, 1, 16, 0, rows * 1280, 0, 0, 0, 0))
# A picture for the PNG rows: a gradient with grain, as a logo is. Noise would time only deflate
# failing on bytes that do not compress, the same work for every program.
picture = bytearray()
for y in range(256):
    for x in range(512):
        for base in (x // 2, y, 255 - x // 2):
            picture.append(max(0, min(255, base + rnd.randint(-6, 6))))
open("picture.raw", "wb").write(bytes(picture))
os.mkdir("sky")
sky = noise(256 * 256 * 3)
for i in range(1000):
    open("sky/%04d.raw" % i, "wb").write(sky)
EOF
"$exe" logo.raw logo.bmp
"$exe" picture.raw picture.png
"$exe" pack100.str pack100.bmp

cat > pillow_convert.py <<'EOF'
import sys, zlib
from PIL import Image
job, src, dst = sys.argv[1:]
data = open(src, "rb").read() if job not in ("bmp-raw", "bmp-str", "png-raw") else None
if job == "raw-bmp":
    Image.frombytes("RGB", (512, 256), data).save(dst, "BMP")
elif job == "bmp-raw":
    open(dst, "wb").write(Image.open(src).convert("RGB").tobytes())
elif job == "pak-bmp":
    Image.frombytes("RGB", (512, 256), zlib.decompress(data[4:])).save(dst, "BMP")
elif job == "raw-png":
    Image.frombytes("RGB", (512, 256), data).save(dst, "PNG")
elif job == "png-raw":
    open(dst, "wb").write(Image.open(src).convert("RGB").tobytes())
elif job == "pc-bmp":
    Image.frombytes("RGBA", (256, 256), data, "raw", "BGRA").save(dst, "BMP")
elif job == "str-bmp":
    Image.frombytes("RGB", (640, len(data) // 1280), data, "raw", "BGR;15").save(dst, "BMP")
elif job == "bmp-str":
    # Pillow has no 5-5-5 packer: the words are built from the channels with its own operations.
    from PIL import ImageChops
    r, g, b = Image.open(src).convert("RGB").split()
    low = ImageChops.add(g.point(lambda v: ((v >> 3) & 7) << 5), b.point(lambda v: v >> 3))
    high = ImageChops.add(r.point(lambda v: (v >> 3) << 2), g.point(lambda v: v >> 6))
    open(dst, "wb").write(Image.merge("LA", (low, high)).tobytes())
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

# peak NAME COMMAND: COMMAND's largest resident size in KiB, the least of three runs.
peak() {
  local best="" kb
  for _ in 1 2 3; do
    kb="$(/usr/bin/time -f %M $2 2>&1 >/dev/null | tail -n 1)"
    if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best="$kb"; fi
  done
  echo "$best" > "results/$1.kb"
}

jobs=(raw-bmp bmp-raw pak-bmp pc-bmp str-bmp str100-bmp bmp100-str)
declare -A ours magick_cmd pillow inputs outputs runs
ours[raw-bmp]="$exe --force logo.raw out.bmp"
ours[bmp-raw]="$exe --force logo.bmp out.raw"
ours[pak-bmp]="$exe --force logo.pak out.bmp"
ours[pc-bmp]="$exe --force font.pc out.bmp"
ours[str-bmp]="$exe --force pack.str out.bmp"
ours[str100-bmp]="$exe --force pack100.str out.bmp"
ours[bmp100-str]="$exe --force pack100.bmp out.str"
magick_cmd[raw-bmp]="$magick -size 512x256 -depth 8 rgb:logo.raw out.bmp"
magick_cmd[bmp-raw]="$magick logo.bmp -depth 8 rgb:out.raw"
magick_cmd[pak-bmp]="$inflate_pak | $magick -size 512x256 -depth 8 rgb:- out.bmp"
magick_cmd[pc-bmp]="$magick -size 256x256 -depth 8 bgra:font.pc out.bmp"
magick_cmd[str-bmp]="cat pack-head.bin pack.str | $magick bmp:- out.bmp"
magick_cmd[str100-bmp]="cat pack100-head.bin pack100.str | $magick bmp:- out.bmp"
inputs+=([raw-bmp]=logo.raw [bmp-raw]=logo.bmp [pak-bmp]=logo.pak [pc-bmp]=font.pc [str-bmp]=pack.str
         [str100-bmp]=pack100.str [bmp100-str]=pack100.bmp)
outputs+=([raw-bmp]=out.bmp [bmp-raw]=out.raw [pak-bmp]=out.bmp [pc-bmp]=out.bmp [str-bmp]=out.bmp
          [str100-bmp]=out.bmp [bmp100-str]=out.str)
pillow+=([raw-bmp]=raw-bmp [bmp-raw]=bmp-raw [pak-bmp]=pak-bmp [pc-bmp]=pc-bmp [str-bmp]=str-bmp
         [str100-bmp]=str-bmp [bmp100-str]=bmp-str)
# The peers take seconds on the 100-screen pack; fewer runs keep the script short.
runs+=([str100-bmp]=5 [bmp100-str]=5)

for job in "${jobs[@]}"; do
  echo "timing $job" >&2
  time_it "$job-vorlane" "${ours[$job]}"
  time_it "$job-cp" "cp ${inputs[$job]} out.copy"
  peak "$job-vorlane" "${ours[$job]}"
  stat -c %s "${inputs[$job]}" > "results/$job.size"
  # Debian's ImageMagick policy refuses images over 16K rows, such as the 100-screen strip.
  if [ -n "${magick_cmd[$job]:-}" ]; then
    if sh -c "${magick_cmd[$job]}" >/dev/null 2>&1; then
      time_it "$job-magick" "${magick_cmd[$job]}" true "${runs[$job]:-20}"
    else
      touch "results/$job-magick.refused"
    fi
  fi
  time_it "$job-pillow" "$python pillow_convert.py ${pillow[$job]} ${inputs[$job]} ${outputs[$job]}" true \
    "${runs[$job]:-20}"
done
# PNG against the peers only: its deflate is work no copy does.
png_jobs=(raw-png png-raw)
ours+=([raw-png]="$exe --force picture.raw out.png" [png-raw]="$exe --force picture.png out.raw")
magick_cmd+=([raw-png]="$magick -size 512x256 -depth 8 rgb:picture.raw out.png"
             [png-raw]="$magick picture.png -depth 8 rgb:out.raw")
inputs+=([raw-png]=picture.raw [png-raw]=picture.png)
outputs+=([raw-png]=out.png [png-raw]=out.raw)
for job in "${png_jobs[@]}"; do
  echo "timing $job" >&2
  time_it "$job-vorlane" "${ours[$job]}"
  time_it "$job-magick" "${magick_cmd[$job]}"
  time_it "$job-pillow" "$python pillow_convert.py $job ${inputs[$job]} ${outputs[$job]}"
done
# Bare zlib: the PAK's stream inflated inside one running process, the best of 50.
"$python" - > results/zlib.seconds <<'EOF'
import time, zlib
data = open("logo.pak", "rb").read()[4:]
best = None
for _ in range(50):
    start = time.perf_counter()
    zlib.decompress(data)
    spent = time.perf_counter() - start
    best = spent if best is None else min(best, spent)
print(best)
EOF
echo "timing the batch of 1000" >&2
skies="$(echo sky/*.raw)"
time_it batch-vorlane "$exe --to bmp -o batch-out $skies" "rm -rf batch-out" 5
time_it batch-cp "cp $skies batch-copy/" "sh -c 'rm -rf batch-copy && mkdir batch-copy'" 5

fs_type="$(df --output=fstype "$work" | tail -n 1)"
"$python" - "$fs_type" <<'EOF'
import json, os, sys
def stat(name, key):
    return json.load(open("results/%s.json" % name))["results"][0][key]
names = {"raw-bmp": "logo RAW -> BMP", "bmp-raw": "BMP -> logo RAW", "pak-bmp": "logo PAK -> BMP",
         "pc-bmp": "font PC -> BMP", "str-bmp": "21-screen STR -> BMP",
         "str100-bmp": "100-screen STR -> BMP", "bmp100-str": "100-screen BMP -> STR"}
ms = lambda s: "%.1f ms" % (s * 1000)
mib = lambda b: "%.1f MiB" % (b / 1048576)
zlib_s = float(open("results/zlib.seconds").read())
ok = True
print("Inputs on a %s file system; hyperfine, medians of at least 20 runs (100-screen peers: 5);"
      " peak memory: GNU time's %%M, the least of three runs." % sys.argv[1])
print()
print("| Conversion | vorlane-convert | cp of the input | vorlane / cp | goal | met | peak memory | input | peak / input |")
print("|---|---:|---:|---:|---|---|---:|---:|---:|")
for job, title in names.items():
    ours, cp = stat(job + "-vorlane", "median"), stat(job + "-cp", "median")
    goal, limit = "<= 2 x cp", 2 * cp
    if job == "pak-bmp":
        goal, limit = "<= 2 x (cp + zlib %s)" % ms(zlib_s), 2 * (cp + zlib_s)
    met = ours <= limit
    ok &= met
    peak = int(open("results/%s-vorlane.kb" % job).read()) * 1024
    size = int(open("results/%s.size" % job).read())
    print("| %s | %s | %s | %.2f x | %s | %s | %s | %s | %.2f x |" % (
        title, ms(ours), ms(cp), ours / cp, goal, "yes" if met else "no", mib(peak), mib(size), peak / size))
print()
print("| Conversion | vorlane-convert | ImageMagick | Pillow | faster peer / vorlane-convert | goal | met |")
print("|---|---:|---:|---:|---:|---|---|")
for job, title in names.items():
    ours, pil = stat(job + "-vorlane", "median"), stat(job + "-pillow", "median")
    im = stat(job + "-magick", "median") if os.path.exists("results/%s-magick.json" % job) else None
    im_text = ms(im) if im else ("refused" if os.path.exists("results/%s-magick.refused" % job) else "-")
    ratio = min(x for x in (im, pil) if x is not None) / ours
    ok &= ratio >= 5
    print("| %s | %s | %s | %s | %.1f x | >= 5 x | %s |" % (title, ms(ours), im_text, ms(pil), ratio,
                                                      "yes" if ratio >= 5 else "no"))
for job, title in (("raw-png", "logo RAW -> PNG"), ("png-raw", "PNG -> logo RAW")):
    ours, pil, im = (stat(job + "-" + who, "median") for who in ("vorlane", "pillow", "magick"))
    ratio = min(im, pil) / ours
    ok &= ratio >= 2
    print("| %s | %s | %s | %s | %.1f x | >= 2 x | %s |" % (title, ms(ours), ms(im), ms(pil), ratio,
                                                      "yes" if ratio >= 2 else "no"))
print()
ours, cp = stat("batch-vorlane", "mean"), stat("batch-cp", "mean")
ratio = ours / cp
ok &= ratio <= 3
print("| Batch | vorlane-convert | cp | vorlane-convert / cp | goal | met |")
print("|---|---:|---:|---:|---|---|")
print("| 1000 sky RAW -> BMP | %s | %s | %.2f x | <= 3 x | %s |" % (ms(ours), ms(cp), ratio,
                                                                     "yes" if ratio <= 3 else "no"))
print()
print("ImageMagick reads the PAK through perl's zlib (it has no reader for the container) and the")
print("STR through a 16-bit BMP header put in front of it, refuses the 100-screen strip (Debian's")
print("policy caps images at 16K rows) and writes no STR; Pillow builds the STR's 5-5-5 words from")
print("the channels with its own operations. Every command is one whole process or pipeline; bare")
print("zlib is the PAK's stream inflated inside one running process. The PNG rows use a 512 x 256")
print("gradient with grain rather than noise, which no program can compress.")
sys.exit(0 if ok else 1)
EOF
