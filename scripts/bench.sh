#!/usr/bin/env bash
# Builds the Release benchmarks, writes the input files, times our benchmarks
# and, on the same files in the same run, cat, pefile and objdump, and writes
# docs/PERFORMANCE.md with the ratios of the medians.
#
#   scripts/bench.sh
#   QV_BENCH_RUNS=9 QV_BENCH_BUILD=/tmp/build-bench QV_JOBS=2 scripts/bench.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}" libbenchmark-dev python3-pefile binutils-mingw-w64-x86-64
# hyperfine is preferred; without it a small timing loop does the same job.
qv_install_missing hyperfine || echo "hyperfine is not available: timing with bench/timecommands.py"

build="${QV_BENCH_BUILD:-$root/build-bench}"
runs="${QV_BENCH_RUNS:-5}"
jobs="${QV_JOBS:-$(nproc)}"
python=/usr/bin/python3
objdump=x86_64-w64-mingw32-objdump
loadavg="$(cut -d' ' -f1-3 /proc/loadavg)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target qv_bench qv_openpages -j "$jobs"

run="$build/bench-run"
inputs="$run/inputs"
mkdir -p "$inputs"
"$python" "$root/bench/makeinputs.py" "$inputs"
# Every tool then reads the files from the page cache, none from the disk.
cat "$inputs"/*.dll >/dev/null

if command -v hyperfine >/dev/null; then
  timer=(hyperfine --shell=none --style=basic)
  timer_name="hyperfine $(hyperfine --version | cut -d' ' -f2)"
else
  timer=("$python" "$root/bench/timecommands.py")
  timer_name="bench/timecommands.py"
fi

# pefile stops at 8,192 exports or imports and calls the file corrupt; the
# limits are raised so that it reads what we show.
pefile_load() {
  printf '%s -c "import pefile; pefile.MAX_IMPORT_SYMBOLS = 1 << 20; pefile.PE(%s, max_symbol_exports=1 << 20)"' \
    "$python" "'$1'"
}

for key in large exports imports tiny; do
  file="$inputs/$key.dll"
  echo "== processes on $key.dll"
  "${timer[@]}" --warmup 1 --runs "$runs" --export-json "$run/proc-$key.json" \
    -n cat "cat $file" \
    -n pefile "$(pefile_load "$file")" \
    -n objdump "$objdump -p $file" \
    -n quorvane "$build/bench/qv_openpages $file"
done

echo "== in-process benchmarks"
"$build/bench/qv_bench" --inputs="$inputs" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_out="$run/ours.json" --benchmark_out_format=json

"$python" "$root/bench/report.py" --ours "$run/ours.json" --processes "$run" --timer "$timer_name" \
  --runs "$runs" --loadavg "$loadavg" --benchmark-version "$(dpkg-query -W -f='${Version}' libbenchmark-dev)" \
  --output "$root/docs/PERFORMANCE.md"
echo "Wrote $root/docs/PERFORMANCE.md"
