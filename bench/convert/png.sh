#!/usr/bin/env bash
# PNG for each game kind, in one run: the sizes of vorlane-convert's PNG files beside Pillow's
# (default and optimize=True) and ImageMagick's default, each writing the same pixels in the same
# colour type; whole-process times of each kind to PNG and back against `cp` of the game file, with
# ImageMagick and Pillow on the logo; and a 100-screen pack to PNG and back against `cp` of the
# pack, with the peak memory of both beside that of a 20-screen pack. The pictures are
# bench/convert/pictures.py's. Commands run in turn, one of each a round, so a busy moment of the
# machine falls on all of them; the figures are medians. Prints Markdown tables; fails when a goal
# is missed: every PNG no larger than Pillow's and ImageMagick's default and within 3 % of Pillow's
# optimize=True; logo RAW -> PNG within 3 x cp, PNG -> logo RAW within 2 x; the 100-screen pack
# -> PNG within 6 x cp of the pack and back within 4 x, each in a few screens of memory.
#
#   bench/convert/png.sh            builds vorlane-convert (Release) in build-bench-convert/
#   VORLANE_CONVERT=path png.sh     times that executable instead
#   BENCH_DIR=folder png.sh         makes the files there (default: $TMPDIR or /tmp); the file
#                                   system matters, since every output is synced to disk
#   ROUNDS=n png.sh                 rounds (default 30)
#   BENCH_CPUS=list png.sh          runs every command on those CPUs (taskset -c; default 0,1: the
#                                   two cores the goals are set for); empty: wherever the system puts it
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$top/bench/convert/common.sh"

install_peers
python_bench_setup vorlane-png-bench

"$python" "$top/bench/convert/pictures.py" . --pack
/usr/bin/python3 - "$exe" "$magick" "${ROUNDS:-30}" "$(df --output=fstype . | tail -n 1)" "$timing" "${BENCH_CPUS-0,1}" <<'EOF'
import os, statistics, subprocess, sys
from PIL import Image

exe, magick, rounds, fs_type, cpus = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[6]
sys.path.insert(0, sys.argv[5])
from process_timing import in_turn, peak, run

pinned = ["taskset", "-c", cpus] if cpus else []
def job(*args):
    return pinned + list(args)

# ---- Sizes: ours, and the peers' writing the same pixels in the same colour type.
with open("20.str", "wb") as f:
    f.write(open("pack.str", "rb").read()[:20 * 614400])
for kind in ("logo.raw", "sky.raw", "font.pc", "screen.str", "pack.str", "20.str"):
    run([exe, "--force", kind, kind.split(".")[0] + ".png"])

def form(path):
    data = open(path, "rb").read()
    return data[25], data[24], b"tRNS" in data

sizes = {}
for kind in ("logo", "sky", "font", "screen"):
    ours = Image.open(kind + ".png")
    ours.load()
    options = {}
    if "transparency" in ours.info:
        options["transparency"] = ours.info["transparency"]
    # Plain samples for ImageMagick, which would otherwise keep what it reads.
    ours.save("plain-%s.png" % kind, compress_level=0, **options)
    ours.save("pillow-%s.png" % kind, **options)
    ours.save("pillow-opt-%s.png" % kind, optimize=True, **options)
    prefix = "PNG32:" if ours.mode == "RGBA" else "PNG24:"
    subprocess.run([magick, "plain-%s.png" % kind, prefix + "magick-%s.png" % kind], check=True)
    names = {"ours": kind + ".png", "pillow": "pillow-%s.png" % kind, "pillow-opt": "pillow-opt-%s.png" % kind,
             "magick": "magick-%s.png" % kind}
    forms = {form(n) for n in names.values()}
    if len(forms) != 1:
        sys.exit("%s: the PNGs differ in form: %s" % (kind, forms))
    sizes[kind] = {who: os.path.getsize(n) for who, n in names.items()}
    sizes[kind]["form"] = forms.pop()

# ---- Times: each conversion beside cp of the game file, and the peers on the logo.
pillow_logo = ("from PIL import Image; im = Image.frombytes('RGB', (512, 256), open('logo.raw', 'rb').read());"
               " im.save('peer.png', transparency=(0, 0, 0))")
jobs = {
    "logo-png": job(exe, "--force", "logo.raw", "out.png"),
    "png-logo": job(exe, "--force", "logo.png", "out.raw"),
    "logo-cp": job("cp", "logo.raw", "out.copy"),
    "logo-magick": job(magick, "-size", "512x256", "-depth", "8", "rgb:logo.raw", "-transparent", "black",
                       "PNG24:peer.png"),
    "logo-pillow": job("/usr/bin/python3", "-c", pillow_logo),
    "sky-png": job(exe, "--force", "sky.raw", "out.png"),
    "png-sky": job(exe, "--force", "sky.png", "out-sky.raw"),
    "sky-cp": job("cp", "sky.raw", "out.copy"),
    "font-png": job(exe, "--force", "font.pc", "out.png"),
    "png-font": job(exe, "--force", "font.png", "out.pc"),
    "font-cp": job("cp", "font.pc", "out.copy"),
    "screen-png": job(exe, "--force", "screen.str", "out.png"),
    "png-screen": job(exe, "--force", "screen.png", "out.str"),
    "screen-cp": job("cp", "screen.str", "out.copy"),
    "pack-png": job(exe, "--force", "pack.str", "out-pack.png"),
    "png-pack": job(exe, "--force", "pack.png", "out-pack.str"),
    "pack-cp": job("cp", "pack.str", "out-pack.copy"),
}
times = in_turn(jobs, rounds)
median = {name: statistics.median(values) for name, values in times.items()}
# Each round's ratio, whose spread shows how steady the machine was.
def quartiles(ours, cp):
    r = sorted(a / b for a, b in zip(times[ours], times[cp]))
    return r[len(r) // 4], r[(3 * len(r)) // 4]

# ---- Memory: the pack to PNG and back, at 100 screens and at 20, beside the program's own.
own = min(peak([exe, "--version"]) for _ in range(3))
peaks = {}
for name, args in (("pack-png-100", [exe, "--force", "pack.str", "m.png"]), ("png-pack-100", [exe, "--force", "pack.png", "m.str"]),
                   ("pack-png-20", [exe, "--force", "20.str", "m.png"]), ("png-pack-20", [exe, "--force", "20.png", "m.str"])):
    peaks[name] = max(peak(args) for _ in range(3))
back = open("out-pack.str", "rb").read()
words = open("pack.str", "rb").read()
if back != bytes(b & 0x7F if i % 2 else b for i, b in enumerate(words)):
    sys.exit("the pack did not come back from its PNG")

ok = True
print("Files on a %s file system; %s; medians of %d rounds, each running every command once in turn."
      % (fs_type, "every command on CPUs " + cpus if cpus else "commands wherever the system runs them", rounds))
print()
print("| Picture | colour type, bit depth | tRNS | vorlane-convert | Pillow | ImageMagick | Pillow optimize=True |"
      " ours / smaller default | goal | ours / optimize=True | goal | met |")
print("|---|---|---|---:|---:|---:|---:|---:|---|---:|---|---|")
titles = {"logo": "logo (512 x 256, key black)", "sky": "sky (256 x 256)", "font": "font (256 x 256)",
          "screen": "screen (640 x 480)"}
for kind, title in titles.items():
    s = sizes[kind]
    colour, depth, trns = s["form"]
    default = min(s["pillow"], s["magick"])
    r1, r2 = s["ours"] / default, s["ours"] / s["pillow-opt"]
    met = r1 <= 1 and r2 <= 1.03
    ok &= met
    print("| %s | %d, %d | %s | %d | %d | %d | %d | %.3f | <= 1 | %.3f | <= 1.03 | %s |"
          % (title, colour, depth, "yes" if trns else "no", s["ours"], s["pillow"], s["magick"], s["pillow-opt"], r1, r2,
             "yes" if met else "no"))
print()
ms = lambda s: "%.1f ms" % (s * 1000)
print("| Conversion | vorlane-convert | cp of the game file | vorlane / cp | per round (quartiles) | goal | met |")
print("|---|---:|---:|---:|---:|---|---|")
rows = [("logo RAW -> PNG", "logo-png", "logo-cp", 3), ("PNG -> logo RAW", "png-logo", "logo-cp", 2),
        ("sky RAW -> PNG", "sky-png", "sky-cp", None), ("PNG -> sky RAW", "png-sky", "sky-cp", None),
        ("font PC -> PNG", "font-png", "font-cp", None), ("PNG -> font PC", "png-font", "font-cp", None),
        ("one-screen STR -> PNG", "screen-png", "screen-cp", None), ("PNG -> one-screen STR", "png-screen", "screen-cp", None),
        ("100-screen STR -> PNG", "pack-png", "pack-cp", 6), ("PNG -> 100-screen STR", "png-pack", "pack-cp", 4)]
for title, ours, cp, goal in rows:
    ratio = median[ours] / median[cp]
    low, high = quartiles(ours, cp)
    met = goal is None or ratio <= goal
    ok &= met
    print("| %s | %s | %s | %.2f x | %.2f to %.2f x | %s | %s |" % (title, ms(median[ours]), ms(median[cp]), ratio, low, high,
          "<= %d x cp" % goal if goal else "", ("yes" if met else "no") if goal else ""))
print()
print("| Logo RAW -> PNG | time | / vorlane-convert |")
print("|---|---:|---:|")
for title, name in (("vorlane-convert", "logo-png"), ("ImageMagick", "logo-magick"), ("Pillow", "logo-pillow")):
    print("| %s | %s | %.1f x |" % (title, ms(median[name]), median[name] / median["logo-png"]))
print()
mib = lambda kb: "%.1f MiB" % (kb / 1024)
screens = lambda kb: "%.1f" % ((kb - own) * 1024 / 614400)
print("| Pack | peak memory | above the program's own (%s) | in screens (614,400 bytes) | pack | goal | met |" % mib(own))
print("|---|---:|---:|---:|---:|---|---|")
for title, name, pack_mb in (("100 screens -> PNG", "pack-png-100", 58.6), ("PNG -> 100 screens", "png-pack-100", 58.6),
                             ("20 screens -> PNG", "pack-png-20", 11.7), ("PNG -> 20 screens", "png-pack-20", 11.7)):
    above = (peaks[name] - own) * 1024 / 614400
    met = above <= 8
    ok &= met
    print("| %s | %s | %s | %s | %.1f MiB | a few screens (<= 8) | %s |" % (title, mib(peaks[name]), mib(peaks[name] - own),
          screens(peaks[name]), pack_mb, "yes" if met else "no"))
print()
print("PNG sizes: pack of 100 screens %d bytes, of 20 screens %d bytes." % (os.path.getsize("pack.png"), os.path.getsize("20.png")))
sys.exit(0 if ok else 1)
EOF
