#!/usr/bin/env bash
# Crafts PE files of up to 64 MiB built to exhaust a reader (fuzz/craft_hostile.py)
# and opens each in the real main window with every page built and the first
# rows pressed (qv_pagebuild, Release build), under /usr/bin/time -v. Prints
# wall time, peak memory and the rows of the longest pages per file; fails
# when a file takes 10 s or more, 2 GiB or more, or does not finish.
#
#   scripts/bounds.sh [case ...]      (default: every case)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}" python3 time

build="${QV_BOUNDS_BUILD:-$root/build-bounds}"
CC=gcc CXX=g++ cmake -S "$root" -B "$build" -G Ninja -DQV_FUZZ=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qv_pagebuild -j 2 >/dev/null

files="$build/hostile"
python3 "$root/fuzz/craft_hostile.py" "$files" "$@" >/dev/null
cases=("$@")
[ ${#cases[@]} -eq 0 ] && mapfile -t cases < <(cd "$files" && ls -- *.exe | sed 's/\.exe$//')

max_seconds=10
max_kib=$((2 * 1024 * 1024))
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2}') GiB"
printf '%-20s %8s %10s  %s\n' case "wall s" "peak MiB" "pages (rows; cut = ends in the row of a cut list)"
failed=0
for name in "${cases[@]}"; do
  report="$build/$name.time"
  # The address-space cap keeps a regression from taking the machine's memory.
  status=0
  QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$report" \
    timeout 60 prlimit --as=$((6 * 1024 * 1024 * 1024)) \
    "$build/fuzz/qv_pagebuild" "$files/$name.exe" >"$build/$name.pages" 2>/dev/null || status=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$report")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
  pages=$(grep -E 'export|import|iat|reloc|bind|section' "$build/$name.pages" | sed 's/treeView_\|tableView_//' | paste -sd' ')
  printf '%-20s %8.2f %10d  %s\n' "$name" "$wall" "$((kib / 1024))" "$pages"
  if [ "$status" -ne 0 ] || awk -v w="$wall" -v m="$max_seconds" 'BEGIN {exit !(w >= m)}' || [ "$kib" -ge "$max_kib" ]; then
    echo "  ^ exceeds the bounds (exit status $status)"
    failed=1
  fi
done
exit $failed
