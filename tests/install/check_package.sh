#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh in a Release build of its
# own (the test build's programs are linked with the sanitizers, nothing to
# ship), which fails when lintian reports an error, then checks what apt and
# dpkg make of it: the dependencies resolve, the files are where they belong,
# owned by root and compressed as Debian wants, the programs are stripped,
# carry no RPATH and start from the unpacked tree.
#   check_package.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
source_dir="$1"
build="$2"
deb="$(bash "$source_dir/scripts/package.sh" "$build")"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
status=0
fail() { echo "$*"; status=1; }

version="$(dpkg-deb -f "$deb" Version)"
[ "$(basename "$deb")" = "quorvane_${version}_amd64.deb" ] || fail "package file named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = quorvane ] || fail "package named $(dpkg-deb -f "$deb" Package)"

# What shlibdeps finds and what it cannot: fonts and translations loaded at
# run time.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libc6 libstdc++6 libqt5core5a libqt5gui5 libqt5widgets5 fonts-wqy-microhei \
  fonts-noto-mono qttranslations5-l10n; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
apt-get -s install "$deb" >/dev/null || fail "apt-get cannot install $deb"

listing="$(dpkg-deb -c "$deb")"
files="$(awk '{ print $6 }' <<<"$listing")"
expected=(
  ./usr/bin/quorvane
  ./usr/bin/qvpe
  ./usr/share/applications/org.quorvane.Quorvane.desktop
  ./usr/share/metainfo/org.quorvane.Quorvane.metainfo.xml
  ./usr/share/mime/packages/quorvane.xml
  ./usr/share/icons/hicolor/256x256/apps/quorvane.png
  ./usr/share/quorvane/manual/
  ./usr/share/man/man1/quorvane.1.gz
  ./usr/share/man/man1/qvpe.1.gz
  ./usr/share/doc/quorvane/copyright
  ./usr/share/doc/quorvane/changelog.gz
)
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$files" || fail "not in the package: $path"
done
uncompressed="$(grep -E '^\./usr/share/man/.*\.[1-9]$' <<<"$files" || true)"
[ -z "$uncompressed" ] || fail "uncompressed manual pages: $uncompressed"
owners="$(awk '$2 != "root/root" { print $2, $6 }' <<<"$listing")"
[ -z "$owners" ] || fail "not owned by root: $owners"

dpkg-deb -x "$deb" "$unpacked"
for program in quorvane qvpe; do
  binary="$unpacked/usr/bin/$program"
  file -b "$binary" | grep -q ', stripped' || fail "$program is not stripped: $(file -b "$binary")"
  ! readelf -d "$binary" | grep -qE 'R(UN)?PATH' || fail "$program has an RPATH"
done
answer="$("$unpacked/usr/bin/qvpe" --version)" || fail "qvpe --version failed"
[ "$answer" = "qvpe $version" ] || fail "qvpe --version printed: $answer"
answer="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$unpacked/usr/bin/quorvane" --version)" \
  || fail "quorvane --version failed"
[[ "$answer" == "quorvane $version"* ]] || fail "quorvane --version printed: $answer"
# The compressed pages are the ones in the sources, unchanged.
for page in quorvane qvpe; do
  gzip -dc "$unpacked/usr/share/man/man1/$page.1.gz" | cmp -s - "$source_dir/docs/man/$page.1" \
    || fail "$page.1.gz differs from docs/man/$page.1"
done
exit $status
