#!/usr/bin/env bash
# PNG for each game kind, as whole processes: vorlane-convert from each kind to PNG and back
# against `cp` of its input, in rounds that run every command in turn (hyperfine -N, 10 runs of each
# a round), so that a busy moment of the shared machine falls on all of them; the PNG files' sizes
# beside ImageMagick's and Pillow's (optimize=True) for the same pixels; and a screen of a
# 100-screen pack replaced from a PNG and from a BMP against cp of the pack. The pictures are
# bench/convert/pictures.py's. Prints Markdown tables; fails when a goal is missed: every
# conversion at most 2 x cp, every PNG no larger than the smaller peer's.
#
#   bench/convert/png.sh            builds vorlane-convert (Release) in build-bench-convert/
#   VORLANE_CONVERT=path png.sh     times that executable instead
#   BENCH_DIR=folder png.sh         makes the files there (default: $TMPDIR or /tmp); the file
#                                   system matters, since every output is synced to disk
#   ROUNDS=n png.sh                 rounds (default 5)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$top/bench/convert/common.sh"

install_peers
exe="$(convert_under_test "$top")"
enter_scratch vorlane-png-bench

"$python" "$top/bench/convert/pictures.py" .
"$python" - <<'EOF'
# A 100-screen pack of noise (its content does not matter to a replace).
import random
rnd = random.Random(7)
with open("pack.str", "wb") as f:
    for _ in range(100):
        f.write(rnd.randbytes(614400))
EOF
# The PNGs to read back, and the screen as BMP for the replace beside it.
for kind in logo.raw sky.raw font.pc screen.str; do
  "$exe" "$kind" "${kind%.*}.png" >/dev/null
done
"$exe" screen.str screen.bmp >/dev/null

# Peers: each re-encodes the same pixels from our PNG (so it may keep its form) and from plain
# RGB or RGBA samples, and the smaller file of the two counts.
"$python" - "$magick" <<'EOF'
import os, subprocess, sys
from PIL import Image
magick = sys.argv[1]
for kind in ("logo", "sky", "font", "screen"):
    ours = Image.open(kind + ".png")
    full = ours.convert("RGBA" if ours.mode in ("RGBA", "LA", "P", "PA") or "transparency" in ours.info else "RGB")
    full.save("full-%s.png" % kind)
    sizes = {}
    for who in ("magick", "pillow"):
        best = None
        for source in (kind + ".png", "full-%s.png" % kind):
            out = "%s-%s.png" % (who, kind)
            if who == "magick":
                subprocess.run([magick, source, out], check=True)
            else:
                Image.open(source).save(out, optimize=True)
            size = os.path.getsize(out)
            best = size if best is None else min(best, size)
        sizes[who] = best
    with open("sizes-%s.txt" % kind, "w") as f:
        f.write("%d %d %d\n" % (os.path.getsize(kind + ".png"), sizes["magick"], sizes["pillow"]))
EOF

mkdir results
declare -A jobs
jobs[logo-png]="$exe --force logo.raw out.png"
jobs[logo-cp]="cp logo.raw out.copy"
jobs[png-logo]="$exe --force logo.png out.raw"
jobs[png-logo-cp]="cp logo.png out.copy"
jobs[sky-png]="$exe --force sky.raw out.png"
jobs[sky-cp]="cp sky.raw out.copy"
jobs[png-sky]="$exe --force sky.png out-sky.raw"
jobs[png-sky-cp]="cp sky.png out.copy"
jobs[font-png]="$exe --force font.pc out.png"
jobs[font-cp]="cp font.pc out.copy"
jobs[png-font]="$exe --force font.png out.pc"
jobs[png-font-cp]="cp font.png out.copy"
jobs[screen-png]="$exe --force screen.str out.png"
jobs[screen-cp]="cp screen.str out.copy"
jobs[png-screen]="$exe --force screen.png out.str"
jobs[png-screen-bmp]="$exe --force screen.png out.bmp"
jobs[png-screen-cp]="cp screen.png out.copy"
jobs[replace-png]="$exe replace pack.str 50 screen.png"
jobs[replace-bmp]="$exe replace pack.str 50 screen.bmp"
jobs[replace-cp]="cp pack.str pack.copy"
order=(logo-png logo-cp png-logo png-logo-cp sky-png sky-cp png-sky png-sky-cp font-png font-cp png-font png-font-cp
       screen-png screen-cp png-screen png-screen-bmp png-screen-cp replace-png replace-bmp replace-cp)
for round in $(seq "${ROUNDS:-5}"); do
  echo "round $round" >&2
  args=()
  for name in "${order[@]}"; do args+=(-n "$name" "${jobs[$name]}"); done
  hyperfine --style none -N --warmup 2 --runs 10 --export-json "results/round-$round.json" "${args[@]}" >/dev/null
done

fs_type="$(df --output=fstype . | tail -n 1)"
"$python" - "$fs_type" <<'EOF'
import glob, json, statistics, sys
times = {}
for path in glob.glob("results/round-*.json"):
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
median = {name: statistics.median(values) for name, values in times.items()}
ms = lambda s: "%.1f ms" % (s * 1000)
ok = True
print("Files on a %s file system; hyperfine -N, medians of all runs of all rounds (each round runs"
      " every command 10 times in turn)." % sys.argv[1])
print()
print("| Conversion | vorlane-convert | cp of the input | vorlane / cp | goal | met |")
print("|---|---:|---:|---:|---|---|")
rows = [("logo RAW -> PNG", "logo-png", "logo-cp"), ("PNG -> logo RAW", "png-logo", "png-logo-cp"),
        ("sky RAW -> PNG", "sky-png", "sky-cp"), ("PNG -> sky RAW", "png-sky", "png-sky-cp"),
        ("font PC -> PNG", "font-png", "font-cp"), ("PNG -> font PC", "png-font", "png-font-cp"),
        ("one-screen STR -> PNG", "screen-png", "screen-cp"), ("PNG -> one-screen STR", "png-screen", "png-screen-cp"),
        ("screen PNG -> BMP", "png-screen-bmp", "png-screen-cp")]
for title, ours, cp in rows:
    ratio = median[ours] / median[cp]
    met = ratio <= 2
    ok &= met
    print("| %s | %s | %s | %.2f x | <= 2 x cp | %s |" % (title, ms(median[ours]), ms(median[cp]), ratio,
                                                         "yes" if met else "no"))
print()
print("| Replace one screen of a 100-screen pack | time | cp of the pack | job / cp |")
print("|---|---:|---:|---:|")
for title, job in (("from a PNG", "replace-png"), ("from a BMP", "replace-bmp")):
    print("| %s | %s | %s | %.2f x |" % (title, ms(median[job]), ms(median["replace-cp"]),
                                         median[job] / median["replace-cp"]))
print()
print("| Picture | vorlane-convert's PNG | ImageMagick | Pillow (optimize=True) | ours / smaller peer | goal | met |")
print("|---|---:|---:|---:|---:|---|---|")
names = {"logo": "logo (512 x 256, key black)", "sky": "sky (256 x 256)", "font": "font (256 x 256)",
         "screen": "screen (640 x 480)"}
for kind, title in names.items():
    ours, magick, pillow = (int(v) for v in open("sizes-%s.txt" % kind).read().split())
    ratio = ours / min(magick, pillow)
    met = ratio <= 1
    ok &= met
    print("| %s | %d | %d | %d | %.3f | <= 1 | %s |" % (title, ours, magick, pillow, ratio, "yes" if met else "no"))
sys.exit(0 if ok else 1)
EOF
