#!/usr/bin/env python3
"""A stand-in for the part of hyperfine that scripts/bench.sh uses, for
machines without it:

    timecommands.py --warmup N --runs N --export-json FILE -n NAME 'COMMAND' ...

Each command is split like a shell would split it and run directly (no shell),
with its output discarded. The JSON has hyperfine's shape: results[] with
command (the name), median, mean, min, max and times, in seconds.
"""

import argparse
import json
import shlex
import statistics
import subprocess
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--export-json", required=True)
    parser.add_argument("-n", "--command-name", action="append", default=[])
    parser.add_argument("commands", nargs="+")
    # hyperfine takes each -n before the command it names.
    args = parser.parse_intermixed_args()
    names = args.command_name + args.commands[len(args.command_name):]
    results = []
    for name, command in zip(names, args.commands):
        argv = shlex.split(command)
        for _ in range(args.warmup):
            run_once(argv)
        times = [run_once(argv) for _ in range(args.runs)]
        results.append({
            "command": name,
            "median": statistics.median(times),
            "mean": statistics.mean(times),
            "min": min(times),
            "max": max(times),
            "times": times,
        })
        print("%-12s %d runs" % (name, len(times)), file=sys.stderr)
    with open(args.export_json, "w") as out:
        json.dump({"results": results}, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
