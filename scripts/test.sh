#!/usr/bin/env bash
# Installs what the build and the tests need, builds the test configuration
# with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}" "${QV_TEST_PACKAGES[@]}"

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_BUILD_TESTS=ON -DQV_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Qt's own libraries keep process-lifetime allocations that LeakSanitizer
# would report at exit; every other sanitizer error fails the test.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

# A minute of the model-only fuzz target with both sanitizers: every
# structural edit in sequences over mutated files must keep its promises.
# Not when only some tests were asked for.
if [ $# -eq 0 ]; then
  bash "$root/scripts/fuzz.sh" 60 model
fi
