#!/usr/bin/env python3
"""Writes docs/PERFORMANCE.md and its scaling plot from one run of
scripts/bench.sh.

    report.py --processes RESULTS.json --edits EDITS.json --loadavg TEXT
              --baseline-commit HASH --benchmark-version TEXT
              --output docs/PERFORMANCE.md --plot docs/performance-scaling.png

RESULTS.json is bench/measure.py's output (every sample of every process);
EDITS.json Google Benchmark's JSON of the edit benchmarks (medians of the
repetitions used). Every ratio compares medians measured in this one run.
"""

import argparse
import datetime
import json
import os
import platform
import re
import statistics
import sys

# Targets: the most each measure may be, as a multiple of its baseline.
OPEN_TARGET = 1.0                 # first open, warm open and every press ÷ objdump -p
WHOLE_TARGETS = {"tiny": 20.0, "mshtml": 2.0}
STARTUP_TARGET = 0.5              # ours ÷ the baseline commit's start-up
BYTES_PER_ROW_TARGET = 200.0
EDIT_TARGET = 2.0

PRESS_NAMES = {
    "import": "import page: DLL → thunks",
    "iat": "IAT page: DLL → entries",
    "reloc": "relocation page: block → entries",
    "delayImport": "delay import page: DLL → functions",
    "export": "export page shown",
}

# Lists of fewer rows than this are left out of the press table for the
# scaling series (their presses still count in the summary line under it).
SERIES_PRESS_MIN_ROWS = 64

EDITS = [
    ("BM_AddSection", "`addSection(\".bench\", 0x1000)`", "BM_Memcpy"),
    ("BM_AddImport", "`addImport(\"bench.dll\", 3 functions)`", "BM_Memcpy"),
    ("BM_MergeSections", "`mergeSections()`", "BM_CopyIntoNewBuffer"),
]
HEX_OPEN_EXTRA_MS = 10.0          # the hex view's share of an open of large.dll
HEX_SCROLL_MS = 16.0              # a jump to any offset, painted
SEARCH_TARGET = 0.5               # our 4-byte search's throughput ÷ memmem's, at least
DISASM_TARGET = 1.0               # 10,000 instructions in process ÷ objdump -d's whole process

EDIT_BASELINES = {
    "BM_Memcpy": "memcpy of the file's size into a buffer already in memory",
    "BM_CopyIntoNewBuffer": "copy into a new anonymous mapping advised for huge pages",
}


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ms(seconds):
    return None if seconds is None else seconds * 1e3


def fmt_ms(value):
    if value is None:
        return "n/a"
    return "%.3g ms" % value if value < 100 else "%.0f ms" % value


def fmt_ratio(value):
    return "n/a" if value is None else "%.3g" % value


def met(value, target):
    if value is None:
        return "n/a"
    return "yes" if value <= target else "**no**"


def ratio(ours, baseline):
    return ours / baseline if ours is not None and baseline else None


def inside(samples, key):
    return [s["inside"][key] for s in samples if s.get("inside") and key in s["inside"]]


class FileResult:
    """The medians of one file's samples."""

    def __init__(self, entry):
        self.entry = entry
        self.objdump_ms = ms(median([s["wall"] for s in entry["objdump"]]))
        self.objdump_rss = entry["objdumpRssKib"]
        self.whole_ms = ms(median([s["wall"] for s in entry["whole"]]))
        self.first_ms = median(inside(entry["whole"], "openMs"))
        self.warm_ms = median([v for values in inside(entry["press"], "warmMs") for v in values])
        self.peak_rss_kib = median(inside(entry["press"], "peakRssKb"))
        self.rows = median(inside(entry["press"], "rows"))
        self.opened = all(s["status"] == 0 for s in entry["whole"] + entry["press"])
        self.pages_without_model = max(inside(entry["whole"], "pagesWithoutModel") or [0])
        self.presses = {}
        for kind in PRESS_NAMES:
            first = [p[kind] for p in inside(entry["press"], "press") if kind in p]
            warm = [p[kind] for runs in inside(entry["press"], "warmPress") for p in runs if kind in p]
            if first:
                self.presses[kind] = (median([p["ms"] for p in first]), median([p["ms"] for p in warm]),
                                      max(p["rows"] for p in first))


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as handle:
        for line in handle:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    memory = "unknown"
    with open("/proc/meminfo") as handle:
        for line in handle:
            if line.startswith("MemTotal:"):
                memory = "%.1f GiB" % (int(line.split()[1]) / (1 << 20))
                break
    return model, len(os.sched_getaffinity(0)), memory, platform.release()


def load_edits(path):
    with open(path) as handle:
        data = json.load(handle)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    samples = {}
    for entry in data["benchmarks"]:
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        name = re.sub(r"/.*", "", entry["run_name"])
        samples.setdefault(name, []).append(entry["real_time"] * scale[entry["time_unit"]])
    return {name: (statistics.median(values), len(values)) for name, values in samples.items()}


def slope(points):
    """Least-squares slope of (x, y) points; None with fewer than two."""
    points = [(x, y) for x, y in points if x is not None and y is not None]
    if len(points) < 2 or len({x for x, _ in points}) < 2:
        return None
    return statistics.linear_regression([x for x, _ in points], [y for _, y in points]).slope


def label(entry):
    return "`%s`" % entry["file"]


def write_plot(series_results, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    columns = len(series_results)
    figure, axes = plt.subplots(2, columns, figsize=(3.2 * columns, 6.4), squeeze=False)
    for column, (series, results) in enumerate(series_results):
        n = [r.entry["n"] for r in results]
        top, bottom = axes[0][column], axes[1][column]
        top.plot(n, [r.first_ms for r in results], "o-", label="ours, first open")
        top.plot(n, [r.warm_ms for r in results], "s-", label="ours, warm open")
        top.plot(n, [r.objdump_ms for r in results], "^-", label="objdump -p")
        top.set_title(series["key"], fontsize=10)
        bottom.plot(n, [r.peak_rss_kib / 1024 if r.peak_rss_kib else None for r in results], "o-", label="ours")
        bottom.plot(n, [r.objdump_rss / 1024 if r.objdump_rss else None for r in results], "^-", label="objdump -p")
        bottom.set_xlabel("N (%s)" % series["counts"], fontsize=8)
        for axis in (top, bottom):
            axis.set_xscale("log", base=2)
            axis.set_ylim(bottom=0)
            axis.tick_params(labelsize=7)
            axis.grid(True, alpha=0.3)
        if column == 0:
            top.set_ylabel("time (ms)")
            bottom.set_ylabel("peak RSS (MiB)")
            top.legend(fontsize=7)
            bottom.legend(fontsize=7)
    figure.tight_layout()
    figure.savefig(path, dpi=90)
    plt.close(figure)


def write(args):
    with open(args.processes) as handle:
        run = json.load(handle)
    edits = load_edits(args.edits)
    files = [FileResult(entry) for entry in run["files"]]
    series_results = [(series, [FileResult(point) for point in series["points"]]) for series in run["series"]]
    model, cores, memory, kernel = machine()
    now = run.get("date") or datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    lines = []
    add = lines.append

    add("# Performance")
    add("")
    add("Generated by `scripts/bench.sh` on %s on %s (%d cores, %s, Linux %s, load average %s at the start); "
        "the run took %.0f s for the processes." % (now, model, cores, memory, kernel, args.loadavg,
                                                     run["seconds"]))
    add("")
    add("## How it is measured")
    add("")
    add("- **Interleaved.** For each file, every repetition runs each tool once, in turn (objdump, then ours as a "
        "whole process, then ours pressing rows), %d repetitions after one warm-up round; every figure is a median "
        "of its repetitions and every ratio compares two medians of this one run. The machine is shared with "
        "other engineers' builds, so ratios move from run to run; the edits and start-up are interleaved the "
        "same way." % run["runs"])
    add("- **objdump** is `x86_64-w64-mingw32-objdump -p FILE > /dev/null`, a whole process: start, read, print, "
        "exit.")
    add("- **First open** is timed inside a fresh `qv_openpages --json FILE` process (QElapsedTimer): the main "
        "window opens the file, builds every page and paints the summary page, as after the user chooses the file. "
        "**Warm open** is the same open repeated %d times in one process (`--repeat`), median of all of them." %
        run["warm"])
    add("- **Presses** (`qv_openpages --press`): each page with a list beside it is shown, then its row with the "
        "longest list is pressed and the list filled and painted; the export page, whose list has no row to "
        "press, is timed being shown. First press in the fresh process, warm press after each warm open.")
    add("- **Whole process** is the wall time of `qv_openpages FILE`: start, open, every page, quit. **Start-up** "
        "is `qv_startup` (the window built, shown, painted and closed, no file), ours against the same source "
        "built at commit %s, alternately." % args.baseline_commit)
    add("- **Memory** is the peak resident set size (`getrusage` inside ours after the open and its presses; "
        "GNU time's `%M` for objdump), fitted against N over each scaling series.")
    add("- **Edits** (`qv_bench`, Google Benchmark %s, random interleaving): every repetition loads `large.dll` "
        "from disk into a new image first, untimed, then times one edit or one baseline copy of that fresh load."
        % args.benchmark_version)
    add("")
    add("A ratio is *ours ÷ baseline*; a target is the largest ratio we accept. A target not met is marked "
        "**no**; *Where we are slower, and why* below says what the profiles show.")
    add("")

    # Opening and building every page.
    add("## Open and build every page")
    add("")
    add("Target: first open and warm open each at most objdump -p's whole process on the same file.")
    add("")
    add("| file | first open | warm open | objdump -p | first ÷ objdump | warm ÷ objdump | met? |")
    add("|---|---|---|---|---|---|---|")
    open_rows = [(label(r.entry), r) for r in files]
    for series, results in series_results:
        open_rows += [("%s (N = %d)" % (label(r.entry), r.entry["n"]), r) for r in results]
    for name, r in open_rows:
        first, warm = ratio(r.first_ms, r.objdump_ms), ratio(r.warm_ms, r.objdump_ms)
        both = max(first, warm) if first is not None and warm is not None else None
        add("| %s | %s | %s | %s | %s | %s | %s |" % (name, fmt_ms(r.first_ms), fmt_ms(r.warm_ms),
                                                      fmt_ms(r.objdump_ms), fmt_ratio(first), fmt_ratio(warm),
                                                      met(both, OPEN_TARGET)))
    add("")
    unopened = [name for name, r in open_rows if not r.opened]
    if unopened:
        add("Not opened as a PE image in every run: %s." % ", ".join(unopened))
        add("")
    unbuilt = [name for name, r in open_rows if r.pages_without_model]
    if unbuilt:
        add("Pages left without a model after the open (not built): %s." % ", ".join(unbuilt))
        add("")

    # Presses.
    add("## Presses that fill a list")
    add("")
    add("Target: each press at most objdump -p's whole process on the same file. For the scaling series only "
        "lists of %d rows or more are shown; the line under the table counts every press." % SERIES_PRESS_MIN_ROWS)
    add("")
    add("| file | press | rows | first | warm | objdump -p | first ÷ objdump | warm ÷ objdump | met? |")
    add("|---|---|---|---|---|---|---|---|---|")
    counted = over = 0
    for name, r in open_rows:
        for kind, (first, warm, rows) in r.presses.items():
            first_ratio, warm_ratio = ratio(first, r.objdump_ms), ratio(warm, r.objdump_ms)
            worst = max(x for x in (first_ratio, warm_ratio) if x is not None) \
                if first_ratio is not None or warm_ratio is not None else None
            counted += 1
            over += 1 if worst is not None and worst > OPEN_TARGET else 0
            if "N =" in name and rows < SERIES_PRESS_MIN_ROWS:
                continue
            add("| %s | %s | %d | %s | %s | %s | %s | %s | %s |" % (
                name, PRESS_NAMES[kind], rows, fmt_ms(first), fmt_ms(warm), fmt_ms(r.objdump_ms),
                fmt_ratio(first_ratio), fmt_ratio(warm_ratio), met(worst, OPEN_TARGET)))
    add("")
    add("%d presses timed in all, %d of them over the target." % (counted, over))
    add("")

    # Whole process and start-up.
    add("## Whole process and start-up")
    add("")
    add("Targets: the whole process within 20× objdump -p's on the tiny program and within 2× on the 26 MB DLL; "
        "start-up at most half of commit %s's." % args.baseline_commit)
    add("")
    add("| file | ours: start, open, every page, quit | objdump -p | ratio | target | met? |")
    add("|---|---|---|---|---|---|")
    for r in files:
        value = ratio(r.whole_ms, r.objdump_ms)
        target = WHOLE_TARGETS.get(r.entry["key"])
        add("| %s | %s | %s | %s | %s | %s |" % (label(r.entry), fmt_ms(r.whole_ms), fmt_ms(r.objdump_ms),
                                               fmt_ratio(value), "≤ %g" % target if target else "—",
                                               met(value, target) if target else "—"))
    add("")
    ours_startup = ms(median([s["wall"] for s in run["startup"]["ours"]]))
    base = run["startup"].get("baseline")
    base_startup = ms(median([s["wall"] for s in base])) if base else None
    startup_ratio = ratio(ours_startup, base_startup)
    add("| start-up (`qv_startup`) | ours | commit %s | ratio | target | met? |" % args.baseline_commit)
    add("|---|---|---|---|---|---|")
    add("| window built, shown, painted, closed; %d runs each | %s | %s | %s | ≤ %g | %s |" % (
        len(run["startup"]["ours"]), fmt_ms(ours_startup), fmt_ms(base_startup), fmt_ratio(startup_ratio),
        STARTUP_TARGET, met(startup_ratio, STARTUP_TARGET)))
    empty = run["startup"].get("empty")
    if empty:
        empty_ms = ms(median([s["wall"] for s in empty]))
        add("| an empty main window of the same size (`qv_emptywindow`): Qt's own part | %s | %s | %s | — | — |" % (
            fmt_ms(empty_ms), fmt_ms(base_startup), fmt_ratio(ratio(empty_ms, base_startup))))
    add("")

    # Memory.
    add("## Memory per row")
    add("")
    add("Slopes of peak RSS against N, least squares over the series' points: ours less the file's size (we hold "
        "the whole file), objdump's as it is (it reads what it prints). *Rows per "
        "item* is the slope of the rows all lists of the window hold (trees with their child rows, the pressed "
        "lists) against N; *bytes per row* divides the two. Target: at most %d bytes per row." %
        BYTES_PER_ROW_TARGET)
    add("")
    add("| series | N | ours: bytes per item | rows per item | ours: bytes per row | objdump -p: bytes per item "
        "| met? |")
    add("|---|---|---|---|---|---|---|")
    for series, results in series_results:
        ours = slope([(r.entry["n"], r.peak_rss_kib * 1024 - r.entry["size"] if r.peak_rss_kib else None)
                      for r in results])
        rows = slope([(r.entry["n"], r.rows) for r in results])
        theirs = slope([(r.entry["n"], r.objdump_rss * 1024 if r.objdump_rss else None) for r in results])
        per_row = ours / rows if ours is not None and rows else None
        add("| %s | %s | %s | %s | %s | %s | %s |" % (
            series["counts"], ", ".join("%d" % r.entry["n"] for r in results),
            "n/a" if ours is None else "%.0f" % ours, "n/a" if rows is None else "%.2f" % rows,
            "n/a" if per_row is None else "%.0f" % per_row, "n/a" if theirs is None else "%.0f" % theirs,
            met(per_row, BYTES_PER_ROW_TARGET)))
    add("")
    add("![Time and peak memory against N for each scaling series](performance-scaling.png)")
    add("")

    # Edits.
    add("## Edits on the large image")
    add("")
    add("`large.dll` (%s). Targets: adding a section and adding an import within %g× a memcpy of the file's "
        "size; merging within %g× a copy into a new buffer." % (
            next((r.entry["description"] for r in files if r.entry["key"] == "large"), ""), EDIT_TARGET,
            EDIT_TARGET))
    add("")
    add("| edit | median | baseline | baseline median | ratio | met? |")
    add("|---|---|---|---|---|---|")
    for name, description, baseline in EDITS:
        ours, _ = edits.get(name, (None, 0))
        theirs, _ = edits.get(baseline, (None, 0))
        value = ratio(ours, theirs)
        add("| %s | %s | %s | %s | %s | %s |" % (description, fmt_ms(ours), EDIT_BASELINES[baseline],
                                                 fmt_ms(theirs), fmt_ratio(value), met(value, EDIT_TARGET)))
    add("")

    # Hex view, search, disassembly.
    if args.bytes:
        add("## Hex view, search and disassembly")
        add("")
        add("Google Benchmark on `large.dll` (the hex view and the search) and on wine's `mshtml.dll` (the "
            "disassembly), interleaved, medians of %d repetitions." % args.runs_hint)
        add("")
        add("| what | ours | baseline | baseline figure | result | target | met? |")
        add("|---|---|---|---|---|---|---|")
        with open(args.bytes) as handle:
            raw = [e for e in json.load(handle)["benchmarks"] if e.get("run_type") == "iteration"]

        def median_of(name):
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
            values = [e["real_time"] * scale[e["time_unit"]] for e in raw
                      if re.sub(r"/real_time$", "", e["run_name"]) == name]
            return statistics.median(values) if values else None

        hex_shown = median_of("BM_OpenAllPages/large")
        hex_hidden = median_of("BM_OpenAllPages/largeHexHidden")
        extra = None if hex_shown is None or hex_hidden is None else hex_shown - hex_hidden
        extra_text = "—" if extra is None else "%s %s" % (fmt_ms(abs(extra)), "more" if extra >= 0 else "less")
        add("| open `large.dll` with the hex view shown | %s | the same open with it hidden | %s | %s | "
            "≤ %g ms more | %s |" % (fmt_ms(hex_shown), fmt_ms(hex_hidden), extra_text, HEX_OPEN_EXTRA_MS,
                                      "—" if extra is None else ("yes" if extra <= HEX_OPEN_EXTRA_MS else "**no**")))
        scroll = median_of("BM_HexScrollTo/large")
        add("| jump the hex view to an offset anywhere in `large.dll`, painted | %s | — | — | %s | ≤ %g ms | %s |" % (
            fmt_ms(scroll), fmt_ms(scroll), HEX_SCROLL_MS,
            "—" if scroll is None else ("yes" if scroll <= HEX_SCROLL_MS else "**no**")))
        search = median_of("BM_FindPattern4")
        memmem = median_of("BM_Memmem")
        throughput = ratio(memmem, search)  # time ratio inverted: throughput ÷ memmem's
        add("| find 4 bytes (no match) through `large.dll` | %s | glibc memmem over the same buffer | %s | "
            "%s of its throughput | ≥ %g | %s |" % (fmt_ms(search), fmt_ms(memmem), fmt_ratio(throughput),
                                                  SEARCH_TARGET,
                                                  "—" if throughput is None else
                                                  ("yes" if throughput >= SEARCH_TARGET else "**no**")))
        disasm = median_of("BM_Disassemble10k")
        objdump_d = None
        if args.objdump_disassembly:
            with open(args.objdump_disassembly) as handle:
                objdump_d = ms(json.load(handle)["results"][0]["median"])
        value = ratio(disasm, objdump_d)
        add("| disassemble 10,000 instructions of `mshtml.dll`'s .text, in process | %s | "
            "`x86_64-w64-mingw32-objdump -d -M intel` on the same range, whole process | %s | %s | ≤ %g | %s |" % (
                fmt_ms(disasm), fmt_ms(objdump_d), fmt_ratio(value), DISASM_TARGET, met(value, DISASM_TARGET)))
        add("")

    # Inputs.
    add("## Inputs")
    add("")
    for r in files:
        add("- %s (%s bytes): %s." % (label(r.entry), "{:,}".format(r.entry["size"]), r.entry["description"]))
    for series, results in series_results:
        cap = " (up to %s = %d, the limit the page shows)" % (series["limit"], series["cap"]) \
            if series["limit"] and series["cap"] < 1 << 16 else ""
        add("- `%s-N.dll`: %s%s." % (series["key"], series["counts"], cap))
    add("")
    add("Written by `bench/makeinputs.py`, except the two wine DLLs (Debian's libwine).")
    add("")

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "performance-notes.md")) as notes:
        add(notes.read().rstrip("\n"))
    add("")
    add("## Reproduce")
    add("")
    add("```sh")
    add("scripts/bench.sh                  # installs what is missing, builds Release, writes this page and the plot")
    add("QV_BENCH_RUNS=9 scripts/bench.sh  # more repetitions")
    add("```")
    add("")
    add("The build goes to `build-bench/` (or `$QV_BENCH_BUILD`), the baseline commit's to `build-bench/baseline/`, "
        "the inputs and the raw JSON of the run to `build-bench/bench-run/`. One file by hand: "
        "`build-bench/bench/qv_openpages --press --repeat 3 --json FILE`.")
    add("")

    with open(args.output, "w") as out:
        out.write("\n".join(lines))
    if args.plot:
        write_plot(series_results, args.plot)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--processes", required=True)
    parser.add_argument("--edits", required=True)
    parser.add_argument("--bytes", help="Google Benchmark JSON of the hex view, search and disassembly")
    parser.add_argument("--objdump-disassembly", help="timecommands.py JSON of objdump -d on the same range")
    parser.add_argument("--runs-hint", type=int, default=5)
    parser.add_argument("--loadavg", default="")
    parser.add_argument("--baseline-commit", default="d7c8853")
    parser.add_argument("--benchmark-version", default="")
    parser.add_argument("--output", required=True)
    parser.add_argument("--plot")
    write(parser.parse_args())
    return 0


if __name__ == "__main__":
    sys.exit(main())
