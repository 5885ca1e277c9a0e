#!/usr/bin/env python3
"""Sums the time of each step in a Ninja build log: compiles, links and the
rest, and the slowest steps. Usage: scripts/build_times.py <build-folder>"""
import os
import signal
import sys

signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = {}
with open(os.path.join(build, ".ninja_log")) as log:
    for line in log:
        if line.startswith("#"):
            continue
        start, end, _, output, command = line.rstrip("\n").split("\t")
        runs[output] = (int(start), int(end), command)  # the last run of each output

# A step with several outputs (moc's timestamp and its source) has one line
# per output: count it once, under its first output.
steps = {}
seen = set()
for output, (start, end, command) in sorted(runs.items()):
    if (start, end, command) in seen:
        continue
    seen.add((start, end, command))
    steps[output] = (end - start) / 1000.0

def kind(output):
    if "_autogen" in output or output.endswith(("timestamp", ".stamp")):
        return "moc and rcc"
    if output.endswith(".o"):
        return "compile"
    if output.endswith(".gch") or output.endswith(".pch"):
        return "precompiled header"
    if output.endswith(".a"):
        return "archive"
    if "/" in output and "." not in os.path.basename(output):
        return "link"
    return "other"

totals = {}
for output, seconds in steps.items():
    k = kind(output)
    n, s = totals.get(k, (0, 0.0))
    totals[k] = (n + 1, s + seconds)
for k, (n, s) in sorted(totals.items(), key=lambda kv: -kv[1][1]):
    print(f"{k:20s} {n:5d} steps {s:9.1f} s")
print(f"{'all':20s} {len(steps):5d} steps {sum(steps.values()):9.1f} s")
print("slowest:")
for output, seconds in sorted(steps.items(), key=lambda kv: -kv[1])[:8]:
    print(f"  {seconds:7.1f} s  {output}")
