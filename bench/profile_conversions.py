#!/usr/bin/env python3
"""Where waymarkshift-convert's CPU goes, conversion by conversion: the figures
that stay the same under a loaded machine beside the CPU time that does not.

For each conversion (and for --version and cp of the same input):
- CPU time (user + system) and minor page faults, medians of RUNS runs;
- instructions executed in user space (callgrind), split into the dynamic
  loader, the static constructors, reading (the Open and Append commands),
  writing (the Save command), the rest of main (arguments, log, filters) and
  exit (destructors, atexit handlers, stream flushes);
- system calls made (strace -c) and the wall time of the save's fsync
  (strace -T), and the loader's relocations (LD_DEBUG=statistics).

Usage: profile_conversions.py CONVERTER FOLDER RUNS [FROM:TO ...]
FOLDER holds pois.<ext> (bench/make_inputs.sh makes them). Needs valgrind and
strace (Debian: valgrind, strace); a column whose tool is missing stays empty.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpu_compare import label, run_once  # noqa: E402

DEFAULT_PAIRS = ["ov2:mxf", "ov2:asc", "mxf:ov2", "txt:ov2", "gpx:ov2", "ov2:gpx", "kml:ov2"]
# Functions whose inclusive instruction counts split a run. Reading and writing
# are the session's calls the converter makes for its inputs and its output.
PHASES = {
    "loader": [r"_dl_start"],
    "main": [r"main"],
    "exit": [r"exit"],
    "start": [r"__libc_start_main@@GLIBC_2\.34", r"__libc_start_main"],
    "call_main": [r"\(below main\)"],
    "read": [r"wms::Session::open\(.*", r"wms::Session::append\(.*"],
    "write": [r"wms::Session::save\(.*"],
}
LINE = re.compile(r"^\s*([\d,]+)\s+\([^)]*\)\s+(.*?):(.*) \[(.*)\]$")


def inclusive_costs(outfile):
    """Largest inclusive count seen for each function name in a callgrind file."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", outfile],
                          capture_output=True, text=True, check=True).stdout
    costs, total = {}, 0
    for line in text.splitlines():
        if "PROGRAM TOTALS" in line:
            total = int(line.split()[0].replace(",", ""))
            continue
        m = LINE.match(line)
        if m:
            count, name, obj = int(m.group(1).replace(",", "")), m.group(3), m.group(4)
            costs[(name, obj)] = max(costs.get((name, obj), 0), count)
    return total, costs


def phase_cost(costs, patterns, obj_filter=None):
    """Sum over the patterns of the largest matching inclusive count."""
    result = 0
    for pattern in patterns:
        matched = [c for (name, obj), c in costs.items()
                   if re.fullmatch(pattern, name) and (obj_filter is None or obj_filter(obj))]
        result += max(matched, default=0)
    return result


def callgrind_split(argv):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        total, costs = inclusive_costs(out)
    program = argv[0] if argv[0] != "cp" else shutil.which("cp")
    libc = lambda obj: "libc.so" in obj  # noqa: E731
    ours = lambda obj: obj == program or obj.endswith("/" + os.path.basename(program))  # noqa: E731
    split = {
        "total": total,
        "loader": phase_cost(costs, PHASES["loader"]),
        "main": phase_cost(costs, PHASES["main"], ours),
        "exit": phase_cost(costs, PHASES["exit"], libc),
        "read": phase_cost(costs, PHASES["read"]),
        "write": phase_cost(costs, PHASES["write"]),
    }
    start = phase_cost(costs, PHASES["start"], libc)
    call_main = phase_cost(costs, PHASES["call_main"], libc)
    split["init"] = max(0, start - call_main)
    split["other"] = max(0, split["main"] - split["read"] - split["write"])
    return split


def strace_figures(argv):
    """System calls made, and the milliseconds the fsync calls waited."""
    calls = subprocess.run(["strace", "-f", "-c", "-o", "/dev/stdout"] + argv,
                           capture_output=True, text=True).stdout
    total = next((int(line.split()[3]) for line in calls.splitlines()
                  if line.strip().endswith("total")), 0)
    timed = subprocess.run(["strace", "-f", "-T", "-e", "trace=fsync", "-o", "/dev/stdout"] + argv,
                           capture_output=True, text=True).stdout
    waits = [float(x) for x in re.findall(r"<([\d.]+)>", timed)]
    return total, sum(waits) * 1000


def relocations(argv):
    env = dict(os.environ, LD_DEBUG="statistics")
    err = subprocess.run(argv, env=env, capture_output=True, text=True).stderr
    relative = re.search(r"number of relative relocations: (\d+)", err)
    symbolic = re.search(r"final number of relocations: (\d+)", err)
    return int(relative.group(1)) if relative else 0, int(symbolic.group(1)) if symbolic else 0


def millions(n):
    return f"{n / 1e6:.2f}"


def main():
    convert, folder, runs = os.path.realpath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    pairs = sys.argv[4:] or DEFAULT_PAIRS
    os.chdir(folder)
    entries = int(open("entries").read())
    limit = str(max(entries, 10000))
    have_valgrind, have_strace = shutil.which("valgrind"), shutil.which("strace")
    rows = [("--version", [convert, "--version"])]
    for pair in pairs:
        src, dst = pair.split(":")
        rows.append((label(pair), [convert, "--max-entries", limit, f"pois.{src}", f"out.{dst}"]))
    rows.append(("cp of the .mxf input", [shutil.which("cp"), "pois.mxf", "copy.mxf"]))
    load_before = open("/proc/loadavg").read().split()[:3]
    print(f"| run ({entries} POIs) | CPU | page faults | instructions (M) | loader | static init"
          f" | reading | writing | rest of main | exit | system calls | fsync wait |")
    print("|---" * 12 + "|")
    for title, argv in rows:
        run_once(argv)  # warm-up: the input in the page cache
        got = [run_once(argv) for _ in range(runs)]
        cpu = statistics.median(g[0] for g in got) * 1000
        faults = statistics.median(g[1] for g in got)
        cells = [f"{cpu:.2f} ms", f"{faults:.0f}"]
        if have_valgrind:
            s = callgrind_split(argv)
            cells += [millions(s[k]) for k in ("total", "loader", "init", "read", "write", "other", "exit")]
        else:
            cells += [""] * 7
        if have_strace:
            calls, fsync_ms = strace_figures(argv)
            cells += [str(calls), f"{fsync_ms:.1f} ms" if fsync_ms else ""]
        else:
            cells += ["", ""]
        print(f"| {title} | " + " | ".join(cells) + " |", flush=True)
    relative, symbolic = relocations([convert, "--version"])
    load_after = open("/proc/loadavg").read().split()[:3]
    print(f"\nCPU time and page faults: medians of {runs} runs after a warm-up run. Instructions: user"
          f" space only (callgrind), in millions; the kernel's share (exec, page faults, exit) shows"
          f" in the CPU time of --version and in the page faults.")
    print(f"The loader applies {relative} relative and {symbolic} symbol relocations to the converter"
          f" at start (LD_DEBUG=statistics).")
    print(f"Load average {' '.join(load_before)} before, {' '.join(load_after)} after;"
          f" {os.cpu_count()} cores.")


if __name__ == "__main__":
    main()
