"""What the whole-process benchmarks share, imported by their Python parts: a process's wall time,
its peak memory, and commands timed in turn round after round."""
import subprocess
import time


def run(args):
    """Runs one whole process; its wall time in seconds."""
    start = time.perf_counter()
    subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def peak(args):
    """The process's largest resident size in KiB, as GNU time reports it. A child forked from the
    benchmark would count the benchmark's own memory: Linux keeps the largest size across exec."""
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "peak.kb"] + args, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    with open("peak.kb") as f:
        return int(f.read().split()[-1])


def in_turn(jobs, rounds):
    """Each command's wall times: a warm-up of each, then every command once per round, in turn, so
    a busy moment of the machine falls on all of them."""
    times = {name: [] for name in jobs}
    for args in jobs.values():
        run(args)
    for _ in range(rounds):
        for name, args in jobs.items():
            times[name].append(run(args))
    return times
