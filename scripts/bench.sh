#!/usr/bin/env bash
# Builds the Release benchmarks and, in a git worktree, the start-up driver at
# the baseline commit; writes the input files; times ours and objdump -p on
# every file and every scaling series, interleaved; times the edits and
# qvpe; writes docs/PERFORMANCE.md and docs/performance-scaling.png.
#
#   scripts/bench.sh
#   QV_BENCH_RUNS=9 QV_BENCH_WARM=5 QV_BENCH_BUILD=/tmp/build-bench QV_JOBS=2 scripts/bench.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}" "${QV_BENCH_PACKAGES[@]}"

build="${QV_BENCH_BUILD:-$root/build-bench}"
runs="${QV_BENCH_RUNS:-5}"
warm="${QV_BENCH_WARM:-3}"
jobs="${QV_JOBS:-$(nproc)}"
baseline_commit="${QV_BENCH_BASELINE:-d7c8853}"
python=/usr/bin/python3
objdump=/usr/bin/x86_64-w64-mingw32-objdump
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
loadavg="$(cut -d' ' -f1-3 /proc/loadavg)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target qv_bench qv_openpages qv_startup qv_emptywindow qvpe -j "$jobs"

# The baseline: the same start-up driver built against the earlier commit.
# The worktree and its build are kept for the next run.
baseline_src="$build/baseline-src"
if [ ! -d "$baseline_src" ]; then
  # --force: a worktree whose folder went with a deleted build dir is still
  # registered under that path.
  git -C "$root" worktree add --force --detach "$baseline_src" "$baseline_commit" >/dev/null
fi
cp "$root/bench/startup.cpp" "$baseline_src/bench/startup.cpp"
grep -q qv_startup "$baseline_src/bench/CMakeLists.txt" ||
  printf '\nadd_executable(qv_startup startup.cpp)\ntarget_link_libraries(qv_startup PRIVATE qv_app)\n' \
    >>"$baseline_src/bench/CMakeLists.txt"
cmake -S "$baseline_src" -B "$build/baseline" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON >/dev/null
cmake --build "$build/baseline" --target qv_startup -j "$jobs"

run="$build/bench-run"
inputs="$run/inputs"
mkdir -p "$inputs"
"$python" "$root/bench/makeinputs.py" "$inputs"
# Every tool then reads the files from the page cache, none from the disk.
cat "$inputs"/*.dll "$inputs"/*.exe "$wine_dlls/atl.dll" "$wine_dlls/mshtml.dll" >/dev/null

started=$SECONDS
"$python" "$root/bench/measure.py" --inputs "$inputs" --runs "$runs" --warm "$warm" \
  --openpages "$build/bench/qv_openpages" --startup "$build/bench/qv_startup" \
  --baseline-startup "$build/baseline/bench/qv_startup" --empty-window "$build/bench/qv_emptywindow" --objdump "$objdump" \
  --file "atl=$wine_dlls/atl.dll=a typical 64-bit DLL (wine's ATL)" \
  --file "mshtml=$wine_dlls/mshtml.dll=a large 64-bit DLL (wine's MSHTML)" \
  --output "$run/processes.json"

echo "== edits"
"$build/bench/qv_bench" --inputs="$inputs" --benchmark_filter='^BM_(AddSection|AddImport|MergeSections|CopyIntoNewBuffer|Memcpy)/' \
  --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$run/edits.json" --benchmark_out_format=json

echo "== hex view, search, disassembly"
"$build/bench/qv_bench" --inputs="$inputs" \
  --benchmark_filter='^BM_(OpenAllPages/large|HexScrollTo|FindPattern4|Memmem|Disassemble10k)' \
  --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$run/bytes.json" --benchmark_out_format=json
# objdump -d over the range the disassembly benchmark decoded, as a whole
# process: the range is in the benchmark's counters.
range="$("$python" -c 'import json,sys
b=[e for e in json.load(open(sys.argv[1]))["benchmarks"] if e["name"].startswith("BM_Disassemble10k")][0]
print("%x %x" % (int(b["text_va"]), int(b["text_va"] + b["bytes"])))' "$run/bytes.json")"
read -r disasm_start disasm_stop <<<"$range"
"$python" "$root/bench/timecommands.py" --warmup 1 --runs "$runs" --export-json "$run/objdump-d.json" \
  -n objdump-d "$objdump -d -M intel --start-address=0x$disasm_start --stop-address=0x$disasm_stop $wine_dlls/mshtml.dll"

"$python" "$root/bench/report.py" --processes "$run/processes.json" --edits "$run/edits.json" \
  --bytes "$run/bytes.json" --objdump-disassembly "$run/objdump-d.json" --runs-hint "$runs" \
  --loadavg "$loadavg" --baseline-commit "$baseline_commit" \
  --benchmark-version "$(dpkg-query -W -f='${Version}' libbenchmark-dev)" \
  --output "$root/docs/PERFORMANCE.md" --plot "$root/docs/performance-scaling.png"
# qvpe against objdump -p and pefile: its own section of the report.
"$python" "$root/bench/qvpebench.py" --qvpe "$build/cli/qvpe" --objdump "$objdump" --inputs "$inputs" --runs "$runs" \
  --file "atl=$wine_dlls/atl.dll=a typical 64-bit DLL (wine's ATL)" \
  --file "mshtml=$wine_dlls/mshtml.dll=a large 64-bit DLL (wine's MSHTML)" \
  --report "$root/docs/PERFORMANCE.md" >/dev/null
echo "Measured in $((SECONDS - started)) s; wrote $root/docs/PERFORMANCE.md and docs/performance-scaling.png"
