#!/usr/bin/env python3
"""Measures the CPU time (user + system) of waymarkshift-convert, of GPSBabel and
of cp on the same input files, for every conversion both converters offer, and
prints one Markdown table with the two ratios side by side.

Each run is started with posix_spawn and reaped with wait4, whose resource usage
of the child is what /usr/bin/time and hyperfine report: user + system time
(the sum is exact; the split between the two is sampled) and minor page faults.
The three commands of a row take turns run by run, so that a change of the
machine's load falls on all three alike; the median of the runs is reported.

Usage: cpu_compare.py CONVERTER FOLDER RUNS [PAIRS...]
FOLDER holds pois.<ext> for every input; a pair is written FROM:TO (ov2:mxf).
GPSBabel is left out (its columns say so) when it is not installed.
"""
import math
import os
import shutil
import statistics
import sys

# Extension -> GPSBabel's name for the format, for the formats both read.
PEER_FORMATS = {
    "ov2": "tomtom",
    "asc": "tomtom_asc",
    "mxf": "mxf",
    "txt": "garmin_txt",
    "gpx": "gpx",
    "kml": "kml",
    "csv": "unicsv",
}
# Formats both write. Our .csv is the AutoRoute form, which GPSBabel does not
# write, and we do not write MapSource text.
BOTH_WRITE = ["ov2", "asc", "mxf", "gpx", "kml"]
# The row order: the conversions of the issue first, then the rest.
FIRST = ["ov2:mxf", "ov2:asc", "mxf:ov2", "txt:ov2", "gpx:ov2", "ov2:gpx", "kml:ov2"]
NAMES = {"txt": "MapSource .txt", "gpx": "GPX", "kml": "KML", "csv": "CSV"}
# Past this much CPU time of one peer run, its row takes fewer peer runs (at
# least three) so that one table stays within minutes at 100000 POIs.
PEER_BUDGET_SECONDS = 30.0
GOAL_OF_CP = 2.0
GOAL_OF_PEER = 20.0


def all_pairs():
    rest = [f"{i}:{o}" for i in PEER_FORMATS for o in BOTH_WRITE if i != o]
    return FIRST + [p for p in rest if p not in FIRST]


def run_once(argv, env=None):
    """CPU seconds (user + system) and minor page faults of one run."""
    null = os.open(os.devnull, os.O_RDWR)
    try:
        pid = os.posix_spawn(argv[0], argv, os.environ if env is None else env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 0),
                                           (os.POSIX_SPAWN_DUP2, null, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
    finally:
        os.close(null)
    _, status, usage = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError(f"exit status {code}: {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime, usage.ru_minflt


def label(pair):
    src, dst = pair.split(":")
    return f"{NAMES.get(src, '.' + src)} -> {NAMES.get(dst, '.' + dst)}"


def measure_row(pair, convert, peer, runs, limit):
    src, dst = pair.split(":")
    commands = {
        "ours": [convert, "--max-entries", str(limit), f"pois.{src}", f"ours.{dst}"],
        "cp": [shutil.which("cp"), f"pois.{src}", f"copy.{src}"],
    }
    if peer:
        commands["peer"] = [peer, "-i", PEER_FORMATS[src], "-f", f"pois.{src}",
                            "-o", PEER_FORMATS[dst], "-F", f"peer.{dst}"]
    # One warm-up run each: the input in the page cache, the outputs existing.
    first = {name: run_once(argv) for name, argv in commands.items()}
    peer_runs = runs
    if "peer" in first and first["peer"][0] * runs > PEER_BUDGET_SECONDS:
        peer_runs = max(3, min(runs, math.ceil(PEER_BUDGET_SECONDS / first["peer"][0])))
    samples = {name: [] for name in commands}
    for i in range(runs):
        for name, argv in commands.items():
            if name == "peer" and i >= peer_runs:
                continue
            samples[name].append(run_once(argv))
    median = {name: statistics.median(s[0] for s in got) for name, got in samples.items()}
    faults = {name: statistics.median(s[1] for s in got) for name, got in samples.items()}
    return median, faults, peer_runs


def verdict(ours, peer, cp):
    if ours <= GOAL_OF_CP * cp:
        return "yes (cp)"
    if peer is not None and peer >= GOAL_OF_PEER * ours:
        return "yes (peer)"
    return "no"


def main():
    convert, folder, runs = os.path.realpath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    pairs = sys.argv[4:] or all_pairs()
    for pair in pairs:
        src, dst = pair.partition(":")[::2]
        if src not in PEER_FORMATS or dst not in BOTH_WRITE or src == dst:
            sys.exit(f"not a conversion both programs do: {pair}")
    peer = shutil.which("gpsbabel")
    os.chdir(folder)
    entries = int(open("entries").read())
    limit = max(entries, 10000)
    load_before = open("/proc/loadavg").read().split()[:3]
    print(f"| conversion ({entries} POIs) | ours, CPU | GPSBabel, CPU | cp, CPU | GPSBabel / ours"
          f" | ours / cp | goal met | ours, page faults |")
    print("|---|---|---|---|---|---|---|---|")
    fewer = []
    for pair in pairs:
        median, faults, peer_runs = measure_row(pair, convert, peer, runs, limit)
        ours, cp, theirs = median["ours"], median["cp"], median.get("peer")
        if peer_runs < runs:
            fewer.append(f"{label(pair)}: {peer_runs}")
        peer_text = f"{theirs * 1000:.1f} ms" if theirs is not None else "(no gpsbabel)"
        ratio_text = f"{theirs / ours:.1f} x" if theirs is not None else ""
        print(f"| {label(pair)} | {ours * 1000:.2f} ms | {peer_text} | {cp * 1000:.2f} ms | {ratio_text}"
              f" | {ours / cp:.2f} x | {verdict(ours, theirs, cp)} | {faults['ours']:.0f} |", flush=True)
    load_after = open("/proc/loadavg").read().split()[:3]
    print()
    print(f"CPU time is user + system, the median of {runs} runs of each command, taking turns"
          f" after one warm-up run each.")
    if fewer:
        print("GPSBabel runs fewer where one run takes long: " + "; ".join(fewer) + ".")
    if not peer:
        print("gpsbabel is not installed: its columns are left empty.")
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), "unknown CPU")
    print(f"Machine: {os.cpu_count()} cores, {model}; load average {' '.join(load_before)} before,"
          f" {' '.join(load_after)} after.")


if __name__ == "__main__":
    main()
