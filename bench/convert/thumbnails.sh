#!/usr/bin/env bash
# Times vorlane-convert thumbnail as a whole process, as a file manager's thumbnailing service
# starts it: a 100-screen pack (61 MB) against `cp` of one screen (the most the thumbnail reads),
# with a one-screen pack, a logo PAK and a font for reference, and each one's peak memory (GNU
# time's %M, the largest of three runs). The commands run in turn, one of each per round, so a busy
# moment of the machine falls on all; the figures are medians of the rounds. Prints Markdown
# tables and fails when a goal is missed: the 100-screen pack's thumbnail under 50 ms, and its peak
# memory within one screen (0.6 MiB) of the one-screen pack's.
#
#   bench/convert/thumbnails.sh            builds vorlane-convert (Release) in build-bench-convert/
#   VORLANE_CONVERT=path thumbnails.sh     times that executable instead
#   BENCH_DIR=folder thumbnails.sh         makes the inputs there (default: $TMPDIR or /tmp)
#   ROUNDS=n thumbnails.sh                 rounds (default 50)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$top/bench/convert/common.sh"

python_bench_setup vorlane-thumbnails-bench

/usr/bin/python3 - "$exe" "${ROUNDS:-50}" "$(df --output=fstype . | tail -n 1)" "$timing" <<'EOF'
import random, statistics, struct, sys, zlib

exe, rounds, fs_type = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, sys.argv[4])
from process_timing import in_turn, peak

# Screens of a gradient with grain, as level screens are; noise would only time deflate failing.
rnd = random.Random(7)
row = bytearray()
for x in range(640):
    word = (x * 31 // 640) << 10 | (x * 17 // 640) << 5 | 12
    row += struct.pack("<H", word)
screen = bytearray()
for y in range(480):
    screen += bytes(b ^ (rnd.getrandbits(1) if i % 2 == 0 else 0) for i, b in enumerate(row))
open("one.str", "wb").write(screen)
with open("pack100.str", "wb") as f:
    for _ in range(100):
        f.write(screen)
logo = bytes((x // 2 + y) & 0xFF for y in range(256) for x in range(512 * 3))
open("UKLOGO.PAK", "wb").write(struct.pack("<I", len(logo)) + zlib.compress(logo, 9))
open("FONT.PC", "wb").write(bytes((i * 7) & 0xFF for i in range(262144)))

jobs = {
    "pack100": [exe, "thumbnail", "--force", "pack100.str", "pack100.png"],
    "cp": ["cp", "one.str", "copy.str"],
    "one": [exe, "thumbnail", "--force", "one.str", "one.png"],
    "logo": [exe, "thumbnail", "--force", "UKLOGO.PAK", "logo.png"],
    "font": [exe, "thumbnail", "--force", "FONT.PC", "font.png"],
}
times = in_turn(jobs, rounds)
peaks = {name: max(peak(jobs[name]) for _ in range(3)) for name in jobs if name != "cp"}
# The program's own size, which every run pays whatever it does.
baseline = max(peak([exe, "--version"]) for _ in range(3))

median = {name: statistics.median(values) for name, values in times.items()}
ms = lambda s: "%.1f ms" % (s * 1000)
per_round = sorted(t / c for t, c in zip(times["pack100"], times["cp"]))
q = statistics.quantiles(per_round, n=4)
time_ok = median["pack100"] < 0.050
extra = peaks["pack100"] - peaks["one"]
memory_ok = extra <= 614400 / 1024
print("Thumbnails at 256 pixels on a %s file system; medians of %d rounds, each running every"
      " command once in turn; peak memory: GNU time's %%M, the largest of three runs." % (fs_type, rounds))
print()
print("| Thumbnail | time | cp of one screen | thumbnail / cp | per round (quartiles) | goal | met |")
print("|---|---:|---:|---:|---:|---|---|")
print("| 100-screen pack (61 MB) | %s | %s | %.2f x | %.2f to %.2f x | < 50 ms | %s |" % (
    ms(median["pack100"]), ms(median["cp"]), median["pack100"] / median["cp"], q[0], q[2],
    "yes" if time_ok else "no"))
print()
print("| Thumbnail | time | peak memory | above the program's own (%.1f MiB) |" % (baseline / 1024))
print("|---|---:|---:|---:|")
for name, title in (("pack100", "100-screen pack (61 MB)"), ("one", "one-screen pack (0.6 MB)"),
                    ("logo", "logo PAK"), ("font", "font PC")):
    print("| %s | %s | %.1f MiB | %.1f MiB |" % (title, ms(median[name]), peaks[name] / 1024,
                                               (peaks[name] - baseline) / 1024))
print()
print("The 100-screen pack's peak is %d KiB above the one-screen pack's (goal: at most one screen,"
      " 600 KiB): %s." % (extra, "met" if memory_ok else "missed"))
sys.exit(0 if time_ok and memory_ok else 1)
EOF
