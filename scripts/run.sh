#!/usr/bin/env bash
# Installs what the build needs, builds Quorvane (Release) and starts it.
#   scripts/run.sh [ARGUMENTS...]                      on the desktop
#   scripts/run.sh --virtual-display [ARGUMENTS...]    on a virtual screen
#     (xvfb-run; installs xvfb and xauth), where there is no display
# The arguments go to quorvane (e.g. a file to open).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
virtual=0
if [ "${1:-}" = --virtual-display ]; then
  virtual=1
  shift
fi
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}"
[ "$virtual" = 1 ] && qv_install_missing "${QV_DISPLAY_PACKAGES[@]}"

build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ "$virtual" = 1 ]; then
  echo "Quorvane runs on a virtual screen (Xvfb, 1366x768); nothing shows on this one." >&2
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$build/app/quorvane" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Quorvane is a desktop program and there is no display here." >&2
  echo "Run it on a desktop session, or on a virtual screen (this installs xvfb and xauth):" >&2
  echo "  $0 --virtual-display$(printf ' %q' "$@")" >&2
  exit 2
fi
exec "$build/app/quorvane" "$@"
