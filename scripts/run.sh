#!/usr/bin/env bash
# Installs what the build needs, builds Quorvane (Release) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}"

build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Quorvane is a desktop program and there is no display here." >&2
  echo "Run it on a desktop session, or under a virtual display:" >&2
  echo "  xvfb-run -a -s \"-screen 0 1280x900x24\" $0" >&2
  exit 2
fi
exec "$build/app/quorvane" "$@"
