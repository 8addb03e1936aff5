#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given number of
# seconds (default 600) on one core. Seeds: the mingw fixtures and the hostile
# corpus; what the fuzzer learns stays in build-fuzz/corpus for the next run,
# findings (crash-*, leak-*, oom-*, timeout-*) land in build-fuzz/findings.
#
#   scripts/fuzz.sh [seconds]
#   ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz/fuzz_image <file>   replays one file
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev \
  gcc-mingw-w64-i686 gcc-mingw-w64-x86-64

build="${QV_FUZZ_BUILD:-$root/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQV_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_image -j 2

corpus="$build/corpus"
findings="$build/findings"
seeds="$build/seeds"
mkdir -p "$corpus" "$findings" "$seeds"
cp -f "$build"/fixtures/*.exe "$build"/fixtures/*.dll "$seeds"/
find "$root/../shared/corpus/weird" -maxdepth 1 -type f ! -name '*.md' ! -name '*.tsv' \
  -exec cp -f {} "$seeds"/ \;

# QV_FUZZ_LEAKS=1 looks for leaks too, per input (not at exit, where Qt's
# process-lifetime allocations would be reported). Qt keeps a few objects of
# the views from one input to the next, so libFuzzer then runs nearly every
# input twice: it is off by default.
leaks="${QV_FUZZ_LEAKS:-0}"
export ASAN_OPTIONS="detect_leaks=$leaks:leak_check_at_exit=0:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$findings"
"$build/fuzz/fuzz_image" "$corpus" "$seeds" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -detect_leaks="$leaks" \
  -artifact_prefix="$findings/" -print_final_stats=1
