#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them for the given number
# of seconds each (default 600) on one core: fuzz_image (the pages, the
# calculator and every edit) and fuzz_model (the image model alone, edits in
# sequences). Seeds: the mingw fixtures and the hostile corpus; what the
# fuzzer learns stays in build-fuzz/corpus-<target> for the next run,
# findings (crash-*, leak-*, oom-*, timeout-*) land in build-fuzz/findings.
#
#   scripts/fuzz.sh [seconds] [image|model|both]
#   QV_FUZZ_SANITIZE=0 scripts/fuzz.sh 3600 model    without sanitizers, in build-fuzz-fast
#   ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz/fuzz_image <file>   replays one file
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
targets="${2:-both}"
sanitize="${QV_FUZZ_SANITIZE:-1}"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev \
  gcc-mingw-w64-i686 gcc-mingw-w64-x86-64

if [ "$sanitize" = 0 ]; then
  build="${QV_FUZZ_BUILD:-$root/build-fuzz-fast}"
  sanitize_flag=OFF
else
  build="${QV_FUZZ_BUILD:-$root/build-fuzz}"
  sanitize_flag=ON
fi
case "$targets" in
  image) names=(fuzz_image) ;;
  model) names=(fuzz_model) ;;
  both) names=(fuzz_image fuzz_model) ;;
  *) echo "usage: scripts/fuzz.sh [seconds] [image|model|both]" >&2; exit 2 ;;
esac
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQV_FUZZ=ON -DQV_FUZZ_SANITIZE="$sanitize_flag" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${names[@]}" -j 2

findings="$build/findings"
seeds="$build/seeds"
mkdir -p "$findings" "$seeds"
cp -f "$build"/fixtures/*.exe "$build"/fixtures/*.dll "$seeds"/
find "$root/tests/corpus" -maxdepth 1 -type f ! -name '*.md' ! -name '*.tsv' \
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
for name in "${names[@]}"; do
  corpus="$build/corpus-${name#fuzz_}"
  mkdir -p "$corpus"
  extra=()
  # The model target takes the PE dictionary and inputs of a small file's size.
  [ "$name" = fuzz_model ] && extra=(-dict="$root/fuzz/pe.dict" -max_len=65536)
  echo "== $name for $seconds s"
  "$build/fuzz/$name" "$corpus" "$seeds" "${extra[@]}" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -detect_leaks="$leaks" \
    -artifact_prefix="$findings/" -print_final_stats=1
done
