#!/usr/bin/env python3
"""Compares builds of waymarkshift-convert (other link options, compile flags or
environments) by the CPU time (user + system) and the minor page faults of the
same conversions, the builds taking turns run by run so that the machine's load
falls on all alike. Prints one Markdown table: median CPU time and page faults of
each build and conversion, and each build's CPU time relative to the first.

Usage: cpu_variants.py RUNS FOLDER NAME=CONVERTER [NAME=CONVERTER ...]
FOLDER holds pois.<ext> (bench/compare and bench/profile make them). A NAME of
the form NAME@VAR=VALUE,VAR=VALUE runs its converter with those environment
variables set (GLIBC_TUNABLES, say).
With WMS_VARIANT_INSTRUCTIONS=1 each build's user-space instructions (callgrind,
one run: they hold still under load) are added to its cells.
Conversions: the --version start-up, then .mxf -> .ov2, .ov2 -> .mxf,
.txt -> .ov2, GPX -> .ov2, .ov2 -> GPX and KML -> .ov2; WMS_VARIANT_PAIRS
(FROM:TO, blank-separated) chooses others.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpu_compare import label, run_once  # noqa: E402

DEFAULT_PAIRS = ["version", "mxf:ov2", "ov2:mxf", "txt:ov2", "gpx:ov2", "ov2:gpx", "kml:ov2"]


def parse_build(text):
    name, _, path = text.partition("=")
    name, _, env_text = name.partition("@")
    env = dict(os.environ)
    for item in filter(None, env_text.split(",")):
        key, _, value = item.partition("=")
        env[key] = value
    return name, os.path.realpath(path), env


def command(path, pair, limit):
    if pair == "version":
        return [path, "--version"]
    src, dst = pair.split(":")
    return [path, "--max-entries", str(limit), f"pois.{src}", f"out.{dst}"]


def instructions(argv, env):
    """User-space instructions of one run, in millions (callgrind)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + argv, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    refs = re.search(r"refs:\s+([\d,]+)", done.stderr)
    return int(refs.group(1).replace(",", "")) / 1e6 if refs else float("nan")


def main():
    runs, folder = int(sys.argv[1]), sys.argv[2]
    builds = [parse_build(b) for b in sys.argv[3:]]
    pairs = os.environ.get("WMS_VARIANT_PAIRS", "").split() or DEFAULT_PAIRS
    count_instructions = os.environ.get("WMS_VARIANT_INSTRUCTIONS") == "1"
    os.chdir(folder)
    entries = int(open("entries").read())
    limit = max(entries, 10000)
    load_before = open("/proc/loadavg").read().split()[:3]
    extra = " | {}, instructions (M)" if count_instructions else ""
    head = " | ".join(f"{name}, CPU | {name}, faults" + extra.format(name) for name, _, _ in builds[:1])
    rest = " | ".join(f"{name}, CPU | {name} / {builds[0][0]} | {name}, faults" + extra.format(name)
                      for name, _, _ in builds[1:])
    print(f"| conversion ({entries} POIs) | {head} | {rest} |")
    print("|---" * (1 + (2 + 3 * (len(builds) - 1)) + (len(builds) if count_instructions else 0)) + "|")
    for pair in pairs:
        samples = {name: [] for name, _, _ in builds}
        for i in range(runs + 1):  # the first round warms the page cache
            for name, path, env in builds:
                got = run_once(command(path, pair, limit), env)
                if i > 0:
                    samples[name].append(got)
        cpu = {n: statistics.median(s[0] for s in got) for n, got in samples.items()}
        faults = {n: statistics.median(s[1] for s in got) for n, got in samples.items()}
        base = builds[0][0]
        counted = {name: instructions(command(path, pair, limit), env)
                   for name, path, env in builds} if count_instructions else {}
        cells = [f"{cpu[base] * 1000:.2f} ms", f"{faults[base]:.0f}"]
        cells += [f"{counted[base]:.2f}"] if counted else []
        for name, _, _ in builds[1:]:
            cells += [f"{cpu[name] * 1000:.2f} ms", f"{cpu[name] / cpu[base]:.3f}", f"{faults[name]:.0f}"]
            cells += [f"{counted[name]:.2f}"] if counted else []
        title = "--version" if pair == "version" else label(pair)
        print(f"| {title} | " + " | ".join(cells) + " |", flush=True)
    load_after = open("/proc/loadavg").read().split()[:3]
    print(f"\nMedians of {runs} runs each, builds taking turns; load average {' '.join(load_before)}"
          f" before, {' '.join(load_after)} after.")


if __name__ == "__main__":
    main()
