#!/usr/bin/env python3
"""Times whole processes, interleaved: each repetition runs every command once,
in turn, so a slow moment of a shared machine falls on all of them alike.

    timecommands.py --warmup N --runs N --export-json FILE -n NAME 'COMMAND' ...

Each command is split like a shell would split it and run directly (no shell),
its output discarded. The JSON has hyperfine's shape: results[] with command
(the name), median, mean, min, max and times in seconds, and beside them each
run's peak resident set size in KiB (max_rss_kib). bench/measure.py uses
run_once() and round_robin() directly.
"""

import argparse
import json
import os
import resource
import shlex
import statistics
import sys
import tempfile
import time


def run_once(argv, capture=False):
    """Runs argv to its end: (wall seconds, peak RSS in KiB, exit status, its
    standard output when `capture`). posix_spawn and wait4 keep our own cost
    around the process small. The peak RSS is never below this Python
    process's own (the child starts as a vfork of it); bench/measure.py reads
    small processes' peaks with GNU time instead."""
    with open(os.devnull, "r+b") as null, tempfile.TemporaryFile() as out:
        actions = [
            (os.POSIX_SPAWN_DUP2, null.fileno(), 0),
            (os.POSIX_SPAWN_DUP2, (out if capture else null).fileno(), 1),
            (os.POSIX_SPAWN_DUP2, null.fileno(), 2),
        ]
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        output = b""
        if capture:
            out.seek(0)
            output = out.read()
    return wall, usage.ru_maxrss, os.waitstatus_to_exitcode(status), output


def children_cpu():
    """CPU time (user + system) the finished children of this process used."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def round_robin(commands, runs, warmup=1, capture=(), cpu=False):
    """commands: {name: argv}. Runs each `warmup` times, then `runs`
    repetitions of all of them in turn. Returns {name: [run_once result]};
    with `cpu`, {name: [(wall, cpu)]}, each run's CPU time taken as the rise
    in what the finished children used."""
    for _ in range(warmup):
        for argv in commands.values():
            run_once(argv)
    samples = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            before = children_cpu()
            result = run_once(argv, capture=name in capture)
            samples[name].append((result[0], children_cpu() - before) if cpu else result)
    return samples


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
    samples = round_robin({name: shlex.split(command) for name, command in zip(names, args.commands)}, args.runs,
                          args.warmup)
    results = []
    for name, runs in samples.items():
        times = [wall for wall, _, _, _ in runs]
        results.append({
            "command": name,
            "median": statistics.median(times),
            "mean": statistics.mean(times),
            "min": min(times),
            "max": max(times),
            "times": times,
            "max_rss_kib": [rss for _, rss, _, _ in runs],
        })
        print("%-12s median %.4f s" % (name, statistics.median(times)), file=sys.stderr)
    with open(args.export_json, "w") as out:
        json.dump({"results": results}, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
