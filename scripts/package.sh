#!/usr/bin/env bash
# Installs what is missing, builds Quorvane (Release, with Debian's hardening
# flags), packs quorvane_<version>_amd64.deb with CPack, checks it with
# lintian (an error fails) and prints the path of the package, alone on
# standard output (the build and lintian speak on standard error).
#   scripts/package.sh [BUILD_DIR]     (default: build-package/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
qv_install_missing "${QV_BUILD_PACKAGES[@]}" "${QV_PACKAGE_PACKAGES[@]}"

build="$(realpath -m "${1:-$root/build-package}")"
# The binaries are stripped in the package, so no debugging information is
# compiled in; bindnow on top of Debian's default hardening.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
export DEB_CXXFLAGS_MAINT_STRIP="-g"
cd "$root"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF -DQV_FUZZ=OFF -DQV_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2

rm -f "$build"/quorvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/quorvane_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no package in $build" >&2; exit 1; }
deb="${debs[0]}"
lintian --fail-on error "$deb" >&2
echo "$deb"
