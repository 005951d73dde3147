#!/usr/bin/env bash
# Times vorlane-convert's screen-pack jobs on a 100-screen pack (61 MB) as whole processes:
# `replace` of one screen against `cp` of the pack (and against `cp` then `sync` of the copy,
# since replace syncs the new pack before it takes the old one's place), with `screen`, `split` and
# `join` for reference, and each job's peak memory (GNU time's %M, the largest of three runs).
# The commands compared run in turn, one of each per round, so a busy moment of the machine
# falls on both; the figures are medians of the rounds. Prints Markdown tables and fails when a goal
# is missed: replace at most 1.5 x cp, split and join under 16 MiB.
#
#   bench/convert/screens.sh            builds vorlane-convert (Release) in build-bench-convert/
#   VORLANE_CONVERT=path screens.sh     times that executable instead
#   BENCH_DIR=folder screens.sh         makes the inputs there (default: $TMPDIR or /tmp); the file
#                                       system matters, since replace syncs the new pack to disk
#   ROUNDS=n screens.sh                 rounds of each comparison (default 30)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$top/bench/convert/common.sh"

python_bench_setup vorlane-screens-bench

/usr/bin/python3 - "$exe" "${ROUNDS:-30}" "$(df --output=fstype . | tail -n 1)" "$timing" <<'EOF'
import filecmp, glob, random, statistics, sys

exe, rounds, fs_type = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, sys.argv[4])
from process_timing import in_turn, peak, run

# A pack of noise and a 24-bit picture of one screen, which replace narrows to the pack's colours.
noise = random.Random(7)
with open("pack.str", "wb") as f:
    for _ in range(100):
        f.write(noise.randbytes(614400))
run(["cp", "pack.str", "original.str"])
run([exe, "--depth", "24", "screen", "pack.str", "1", "picture.bmp"])
run([exe, "split", "pack.str", "screens"])
screens = sorted(glob.glob("screens/screen-*.bmp"))

jobs = {
    "replace": [exe, "replace", "pack.str", "50", "picture.bmp"],
    "cp": ["cp", "pack.str", "copy.str"],
    "cp-sync": ["sh", "-c", "cp pack.str copy.str && sync copy.str"],
    "screen": [exe, "--force", "screen", "pack.str", "50", "out.bmp"],
    "split": [exe, "--force", "split", "pack.str", "split-out"],
    "join": [exe, "--force", "join", "joined.str"] + screens,
}
times = in_turn(jobs, rounds)
peaks = {name: max(peak(jobs[name]) for _ in range(3)) for name in ("replace", "screen", "split", "join")}
if not filecmp.cmp("joined.str", "original.str", shallow=False):
    sys.exit("join did not give the pack back")

median = {name: statistics.median(values) for name, values in times.items()}
ms = lambda s: "%.1f ms" % (s * 1000)
ratio = median["replace"] / median["cp"]
# The ratio within each round, whose spread shows how steady the machine was.
per_round = sorted(r / c for r, c in zip(times["replace"], times["cp"]))
ok = ratio <= 1.5
print("100-screen pack (61 MB) on a %s file system; medians of %d rounds, each running every job"
      " once in turn; peak memory: GNU time's %%M, the largest of three runs." % (fs_type, rounds))
print()
print("| Job | time | cp of the pack | job / cp | per round (quartiles) | cp + sync | job / (cp + sync) | goal | met |")
print("|---|---:|---:|---:|---:|---:|---:|---|---|")
q = statistics.quantiles(per_round, n=4)
print("| replace one screen | %s | %s | %.2f x | %.2f to %.2f x | %s | %.2f x | <= 1.5 x cp | %s |" % (
    ms(median["replace"]), ms(median["cp"]), ratio, q[0], q[2], ms(median["cp-sync"]),
    median["replace"] / median["cp-sync"], "yes" if ok else "no"))
print()
print("| Job | time | peak memory | goal | met |")
print("|---|---:|---:|---|---|")
for name, title, goal in (("replace", "replace one screen", None), ("screen", "one screen -> BMP", None),
                          ("split", "split into 100 BMPs", 16), ("join", "join 100 BMPs", 16)):
    kb = peaks[name]
    met = goal is None or kb < goal * 1024
    ok &= met
    print("| %s | %s | %.1f MiB | %s | %s |" % (title, ms(median[name]), kb / 1024,
                                             "" if goal is None else "< %d MiB" % goal,
                                             "" if goal is None else ("yes" if met else "no")))
sys.exit(0 if ok else 1)
EOF
