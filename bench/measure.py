#!/usr/bin/env python3
"""Runs the process measurements of scripts/bench.sh and writes their raw
samples as JSON for bench/report.py.

    measure.py --inputs DIR --openpages BIN --startup BIN --baseline-startup BIN
               --objdump BIN --runs N --warm N --output FILE
               [--file KEY=PATH=DESCRIPTION ...]

For every file (those makeinputs.py listed in DIR/inputs.json, the --file
ones, every point of every scaling series) each repetition runs, in turn:
objdump -p; qv_openpages --json (the whole process: start, open, every page,
quit, with the open's own time inside the process); qv_openpages --press
--repeat WARM --json (the presses in a fresh process, then the warm opens).
Start-up runs ours and the baseline commit's qv_startup in turn.
"""

import argparse
import datetime
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from timecommands import round_robin, run_once  # noqa: E402


def parse_json(output):
    try:
        return json.loads(output.decode() or "null")
    except ValueError:
        return None


def peak_rss_kib(argv):
    """A process's peak RSS as GNU time reads it. Our own wait4 cannot: a
    process spawned from Python starts its high-water mark at Python's size,
    which is more than objdump needs on the small files."""
    with tempfile.NamedTemporaryFile("r") as out:
        run_once(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv)
        return int(out.read().split()[-1])


def measure_file(args, path):
    commands = {
        "objdump": [args.objdump, "-p", path],
        "whole": [args.openpages, "--json", path],
        "press": [args.openpages, "--press", "--repeat", str(args.warm), "--json", path],
    }
    samples = round_robin(commands, args.runs, warmup=1, capture=("whole", "press"))
    result = {"path": path, "size": os.path.getsize(path), "objdumpRssKib": peak_rss_kib(commands["objdump"])}
    for name, runs in samples.items():
        result[name] = [{"wall": wall, "maxRssKib": rss, "status": status, "inside": parse_json(output)}
                        for wall, rss, status, output in runs]
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inputs", required=True)
    parser.add_argument("--openpages", required=True)
    parser.add_argument("--startup", required=True)
    parser.add_argument("--baseline-startup")
    parser.add_argument("--empty-window")
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warm", type=int, default=3)
    parser.add_argument("--file", action="append", default=[], help="KEY=PATH=DESCRIPTION")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    with open(os.path.join(args.inputs, "inputs.json")) as handle:
        manifest = json.load(handle)
    files = [dict(entry, path=os.path.join(args.inputs, entry["file"])) for entry in manifest["files"]]
    for spec in args.file:
        key, path, description = spec.split("=", 2)
        files.append({"key": key, "file": os.path.basename(path), "path": path, "description": description})
    # The order of the report: the tiny program first, the large image last.
    order = ["tiny", "atl", "mshtml", "exports", "large"]
    files = [entry for entry in files if entry["key"] in order]
    files.sort(key=lambda entry: order.index(entry["key"]))

    started = time.monotonic()
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    startup_commands = {"ours": [args.startup]}
    if args.baseline_startup:
        startup_commands["baseline"] = [args.baseline_startup]
    if args.empty_window:
        startup_commands["empty"] = [args.empty_window]
    print("== start-up", file=sys.stderr)
    startup = round_robin(startup_commands, 2 * args.runs, warmup=1)
    results = {
        "date": date,
        "runs": args.runs,
        "warm": args.warm,
        "startup": {name: [{"wall": wall, "maxRssKib": rss, "status": status} for wall, rss, status, _ in runs]
                    for name, runs in startup.items()},
        "files": [],
        "series": [],
    }
    for entry in files:
        print("== %s" % entry["file"], file=sys.stderr)
        results["files"].append(dict(entry, **measure_file(args, entry["path"])))
    for series in manifest["series"]:
        points = []
        for point in series["points"]:
            print("== %s" % point["file"], file=sys.stderr)
            points.append(dict(point, **measure_file(args, os.path.join(args.inputs, point["file"]))))
        results["series"].append(dict(series, points=points))
    results["seconds"] = time.monotonic() - started
    with open(args.output, "w") as out:
        json.dump(results, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
