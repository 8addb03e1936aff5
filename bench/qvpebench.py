#!/usr/bin/env python3
"""Times qvpe as a script runs it, against the baselines of the same run, and
writes its section of docs/PERFORMANCE.md (between the qvpe markers, added at
the end when missing).

    qvpebench.py --qvpe QVPE --objdump OBJDUMP --inputs DIR --runs N \
        --file KEY=PATH=DESCRIPTION ... --report docs/PERFORMANCE.md

- `qvpe info FILE` against `objdump -p FILE`, whole processes, for every file
  class of the report (the tiny program, the wine DLLs, 65,535 exports, the
  large image);
- `qvpe exports --json` on 65,536 exports against pefile (Debian's
  python3-pefile) loading the same file in full, also whole processes;
- opening a large file against one read of it: `qvpe info` on a sparse file
  of 2 GiB − 1 bytes (the largest the model takes: tiny.exe followed by a
  hole) and on large.dll, against `cat FILE >/dev/null`, with qvpe's peak
  resident set size;
- what a long section table adds to a list of many small ones: `qvpe relocs`
  on relocblocks-4096-sections-4000.dll against relocblocks-4096.dll, the
  same blocks without the 4,000 extra sections, in CPU time and wall time;
- each scaling series' page command (`exports`, `imports`, `relocs`,
  `sections`) at the series' largest size against `objdump -p`, CPU time,
  and its memory per listed item: the slope of peak RSS (GNU time) over the
  series' sizes, fitted by least squares.

Repetitions are interleaved (timecommands.round_robin); medians are compared.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from timecommands import round_robin, run_once  # noqa: E402

BEGIN = "<!-- qvpe benchmark: written by bench/qvpebench.py -->"
END = "<!-- /qvpe benchmark -->"

# What the measurements showed when these targets were set against them
# (docs/performance-notes.md keeps the window's).
NOTES = """What the misses are made of, measured on this machine (`perf stat`, callgrind,
GNU time):

- **Start-up**: a process that only makes a `QCoreApplication` and exits costs
  about 6.9 ms of CPU here, objdump's whole run on tiny.exe about 2 ms. Qt Core
  (its libraries, ICU among them) and OpenSSL's libcrypto, which the
  certificate page needs, are loaded before a byte is read. On the small files
  and the small series (4,096 sections: objdump 7.5 ms in all) that fixed cost
  alone is more than 2× objdump; on the large lists it is not (exports.dll
  0.15×).
- **Long lists**: qvpe writes a list page's rows as they are made, one
  top-level row at a time (the text's column widths measured in a first pass
  over the top-level rows), and takes each cell's text from the walk on demand,
  so memory per listed item stays within 200 bytes on every series but the
  sections. What is left above 2× on the thunk and DLL series is a few small
  allocations per row (a DLL's row, its five field rows, its thunk list).
- **Sections' memory**: the benchmark's sections hold 512 bytes of raw data
  each, so the file held in memory grows by 552 bytes a section before any row
  is made, and its buffer (advised for huge pages) grows in 2 MiB steps; the
  rows themselves are made a section at a time.
- **large.dll**: qvpe reads the whole file into memory, as the window does,
  so that every page and edit reads one bounded buffer and a file truncated
  meanwhile cannot raise SIGBUS; objdump reads only the headers it prints."""

LARGE_FILE_NOTES = """Where the time of opening a large file went, measured on the sparse file
before holes were skipped (`perf record` of `qvpe info`, Release build): all of it in the kernel,
half zeroing the fresh 2 MiB pages of the 2 GiB buffer as the read first touched them
(`clear_page_erms` under `do_huge_pmd_anonymous_page`), half copying 2 GiB of zeros out of the page
cache, which the read of the holes had to fill first (`_copy_to_iter` under `filemap_read`); peak
resident set 2.1 GB. On an idle machine that is 0.8 s, about as long as `cat`; on a loaded one the
process needs 2 GiB of page cache and 2 GiB of fresh memory at once, and each of the 1,024 faults of
a buffer advised for huge pages (`MADV_HUGEPAGE`, with Debian's default
`transparent_hugepage/defrag = madvise`) may compact memory synchronously before it is served.
Now the read asks the file system where its data lies (`SEEK_DATA`/`SEEK_HOLE`) and leaves the holes
to the buffer's fresh pages, which read as zero untouched: the sparse file costs its few data
blocks. A file without holes still costs one read plus the zeroing of its buffer's pages by the
kernel: on large.dll 47% of the samples zero fresh pages and 46% copy from the page cache, where cat
only copies into a small buffer it reuses. That zeroing is the price of a private copy of the file
in memory; mapping the file would save it and the copy, and is ruled out (a file another program
truncates meanwhile raises SIGBUS, see peimage/imagebuffer.h)."""

# A full load: pefile parses every directory, the exports among them.
PEFILE_EXPORTS = (
    "import pefile, sys\n"
    "pefile.PE(sys.argv[1])\n"
)


# The page command that lists each scaling series' items.
SERIES_COMMANDS = {
    "exports": "exports",
    "thunks": "imports",
    "dlls": "imports",
    "relocblocks": "relocs",
    "relocentries": "relocs",
    "sections": "sections",
}


def peak_rss_kib(argv):
    """A process's peak RSS as GNU time reads it: a process spawned from
    Python starts its high-water mark at Python's size."""
    with tempfile.NamedTemporaryFile("r") as out:
        run_once(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv)
        return int(out.read().split()[-1])


def slope(points):
    """Least-squares slope of [(x, y)]."""
    mean_x = statistics.mean(x for x, _ in points)
    mean_y = statistics.mean(y for _, y in points)
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else 0.0


def median_ms(samples):
    return 1000 * statistics.median(wall for wall, _, _, _ in samples)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvpe", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--python", default="/usr/bin/python3")
    parser.add_argument("--inputs", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--file", action="append", default=[], help="KEY=PATH=DESCRIPTION")
    parser.add_argument("--report", required=True)
    args = parser.parse_args()

    with open(os.path.join(args.inputs, "inputs.json")) as handle:
        manifest = json.load(handle)
    files = [(entry["key"], os.path.join(args.inputs, entry["file"]), entry["description"])
             for entry in manifest["files"]]
    for given in args.file:
        files.append(tuple(given.split("=", 2)))
    order = ["tiny", "atl", "mshtml", "exports", "imports", "large"]
    files = sorted((f for f in files if f[0] in order), key=lambda f: order.index(f[0]))

    rows = []
    for key, path, description in files:
        print("== qvpe info %s" % os.path.basename(path), file=sys.stderr)
        samples = round_robin({"qvpe": [args.qvpe, "info", path], "objdump": [args.objdump, "-p", path]},
                              args.runs, warmup=1)
        ours, theirs = median_ms(samples["qvpe"]), median_ms(samples["objdump"])
        rows.append((os.path.basename(path), description, ours, theirs))

    # Opening a large file: a sparse one (no disk, only holes after the
    # headers) and one written in full, each against reading it with cat.
    sparse = os.path.join(args.inputs, "sparse-2gib.pe")
    shutil.copyfile(os.path.join(args.inputs, "tiny.exe"), sparse)
    os.truncate(sparse, (1 << 31) - 1)
    large_rows = []
    for path, description in [(sparse, "2 GiB − 1 bytes: tiny.exe, then a hole (%d KiB on disk)"
                                % (os.stat(sparse).st_blocks // 2)),
                              (os.path.join(args.inputs, "large.dll"), "written in full, no holes")]:
        print("== qvpe info %s against cat" % os.path.basename(path), file=sys.stderr)
        samples = round_robin({"qvpe": [args.qvpe, "info", path], "cat": ["cat", path]}, args.runs, warmup=1)
        peak_mib = max(rss for _, rss, _, _ in samples["qvpe"]) / 1024
        large_rows.append((os.path.basename(path), description, median_ms(samples["qvpe"]),
                           median_ms(samples["cat"]), peak_mib))

    exports = os.path.join(args.inputs, "exports-65536.dll")
    print("== qvpe exports --json %s" % os.path.basename(exports), file=sys.stderr)
    script = os.path.join(os.path.dirname(args.report), ".pefile-exports.py")
    with open(script, "w") as handle:
        handle.write(PEFILE_EXPORTS)
    try:
        samples = round_robin({"qvpe": [args.qvpe, "exports", "--json", exports],
                               "pefile": [args.python, script, exports]}, args.runs, warmup=1)
    finally:
        os.remove(script)
    json_ours, json_pefile = median_ms(samples["qvpe"]), median_ms(samples["pefile"])

    # The same 4,096 relocation blocks with and without 4,000 extra sections:
    # the lists share one section index, so the sections cost once.
    plain = os.path.join(args.inputs, "relocblocks-4096.dll")
    extra = os.path.join(args.inputs, "relocblocks-4096-sections-4000.dll")
    print("== qvpe relocs %s against %s" % (os.path.basename(extra), os.path.basename(plain)), file=sys.stderr)
    samples = round_robin({"extra": [args.qvpe, "relocs", extra], "plain": [args.qvpe, "relocs", plain]},
                          args.runs, warmup=1, cpu=True)
    relocs = {name: (1000 * statistics.median(cpu for _, cpu in runs), 1000 * statistics.median(w for w, _ in runs))
              for name, runs in samples.items()}

    series_rows = []
    for series in manifest["series"]:
        command = SERIES_COMMANDS.get(series["key"])
        if not command or not series["points"]:
            continue
        largest = os.path.join(args.inputs, series["points"][-1]["file"])
        print("== qvpe %s %s against objdump -p" % (command, os.path.basename(largest)), file=sys.stderr)
        samples = round_robin({"qvpe": [args.qvpe, command, largest], "objdump": [args.objdump, "-p", largest]},
                              args.runs, warmup=1, cpu=True)
        cpu = {name: 1000 * statistics.median(c for _, c in runs) for name, runs in samples.items()}
        memory = [(point["n"], 1024 * min(peak_rss_kib([args.qvpe, command, os.path.join(args.inputs, point["file"])])
                                          for _ in range(3)))
                  for point in series["points"]]
        series_rows.append((series["key"], series["counts"], series["points"][-1]["n"], command, cpu["qvpe"],
                            cpu["objdump"], slope(memory)))

    lines = [BEGIN, "", "## qvpe", "",
             "Whole processes, interleaved, %d repetitions each, medians (`bench/qvpebench.py`, run by "
             "`scripts/bench.sh`; Release build)." % args.runs, "",
             "`qvpe info FILE` against `objdump -p FILE` (target: at most 1.0×):", "",
             "| file | what it holds | qvpe info | objdump -p | ratio | target |",
             "|---|---|---:|---:|---:|---|"]
    for name, description, ours, theirs in rows:
        ratio = ours / theirs
        lines.append("| %s | %s | %.1f ms | %.1f ms | %.2f× | %s |"
                     % (name, description, ours, theirs, ratio, "met" if ratio <= 1.0 else "missed"))
    ratio = json_ours / json_pefile
    lines += ["",
              "`qvpe exports --json` on 65,536 exports (exports-65536.dll) against pefile parsing the file "
              "in full, `pefile.PE(path)` (target: at most 0.15×):", "",
              "| qvpe exports --json | pefile | ratio | target |", "|---:|---:|---:|---|",
              "| %.1f ms | %.1f ms | %.2f× | %s |" % (json_ours, json_pefile, ratio,
                                                    "met" if ratio <= 0.15 else "missed"),
              "", NOTES, "",
              "Opening a large file against one read of it: `qvpe info FILE` against `cat FILE >/dev/null` "
              "(target: at most 1.5×). Peak RSS is qvpe's, never below the measuring Python process's own.", "",
              "| file | what it holds | qvpe info | cat | ratio | target | qvpe peak RSS |",
              "|---|---|---:|---:|---:|---|---:|"]
    for name, description, ours, theirs, peak_mib in large_rows:
        ratio = ours / theirs
        lines.append("| %s | %s | %.1f ms | %.1f ms | %.2f× | %s | %.0f MiB |"
                     % (name, description, ours, theirs, ratio, "met" if ratio <= 1.5 else "missed", peak_mib))
    lines += ["", LARGE_FILE_NOTES, ""]
    cpu_ratio = relocs["extra"][0] / relocs["plain"][0]
    lines += ["`qvpe relocs` on 4,096 relocation blocks with 4,000 extra sections "
              "(relocblocks-4096-sections-4000.dll) against the same blocks without them (relocblocks-4096.dll), "
              "CPU time (user + system) and wall time (target: at most 1.2× in CPU time):", "",
              "| | with 4,000 sections | without | ratio | target |", "|---|---:|---:|---:|---|",
              "| CPU | %.1f ms | %.1f ms | %.2f× | %s |" % (relocs["extra"][0], relocs["plain"][0], cpu_ratio,
                                                       "met" if cpu_ratio <= 1.2 else "missed"),
              "| wall | %.1f ms | %.1f ms | %.2f× | |" % (relocs["extra"][1], relocs["plain"][1],
                                                     relocs["extra"][1] / relocs["plain"][1]),
              "",
              "Each scaling series' page command at the series' largest size against `objdump -p` on the same "
              "file, CPU time (user + system; target: at most 2×), and qvpe's memory per listed item, the slope of "
              "its peak RSS over the series' sizes (target: at most 200 bytes):", "",
              "| series | N | command | qvpe | objdump -p | ratio | target | bytes per item | target |",
              "|---|---:|---|---:|---:|---:|---|---:|---|"]
    for key, counts, n, command, ours, theirs, per_item in series_rows:
        ratio = ours / theirs
        lines.append("| %s (%s) | %d | `qvpe %s` | %.1f ms | %.1f ms | %.2f× | %s | %.0f | %s |"
                     % (key, counts, n, command, ours, theirs, ratio, "met" if ratio <= 2.0 else "missed",
                        per_item, "met" if per_item <= 200 else "missed"))
    lines += ["", END]
    section = "\n".join(lines) + "\n"

    text = open(args.report).read() if os.path.exists(args.report) else ""
    if BEGIN in text and END in text:
        before = text[:text.index(BEGIN)]
        after = text[text.index(END) + len(END):].lstrip("\n")
        text = before + section + ("\n" + after if after else "")
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(args.report, "w") as out:
        out.write(text)
    print(section)
    return 0


if __name__ == "__main__":
    sys.exit(main())
