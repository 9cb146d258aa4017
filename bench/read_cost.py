#!/usr/bin/env python3
"""Measures what reading GeoJSON and KMZ costs beside reading the same points
from .mxf: the CPU time (user + system) of converting pois.<ext> to an overlay,
the inputs taking turns run by run so that a change of the machine's load falls
on all alike, as the median of the runs. Prints one Markdown table with each
input's CPU time and its ratio to .mxf (the goal: at most 2).

Usage: read_cost.py CONVERTER FOLDER RUNS [EXTENSION...]
FOLDER holds pois.<ext> and "entries" (bench/make_inputs.sh makes them); the
extensions default to mxf, geojson and kmz, the first being the reference.
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpu_compare import run_once  # noqa: E402


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    convert, folder, runs = os.path.realpath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    extensions = sys.argv[4:] or ["mxf", "geojson", "kmz"]
    os.chdir(folder)
    entries = int(open("entries").read())
    limit = max(entries, 10000)
    load_before = open("/proc/loadavg").read().split()[:3]
    samples = {ext: [] for ext in extensions}
    for i in range(runs + 1):  # the first round warms the page cache
        for ext in extensions:
            cpu, _ = run_once([convert, "--max-entries", str(limit), f"pois.{ext}", "out.ov2"])
            if i > 0:
                samples[ext].append(cpu)
    load_after = open("/proc/loadavg").read().split()[:3]
    reference = statistics.median(samples[extensions[0]])
    print(f"| reading {entries} POIs into .ov2 | CPU (median of {runs}) | / .{extensions[0]} |")
    print("|---|---|---|")
    for ext in extensions:
        cpu = statistics.median(samples[ext])
        print(f"| .{ext} | {cpu * 1000:.0f} ms | {cpu / reference:.2f} |")
    print(f"\nload average before {' '.join(load_before)}, after {' '.join(load_after)}")


if __name__ == "__main__":
    main()
