#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks what a
# desktop finds there: the program, the launcher, the icons, the media type,
# the AppStream description, the user manual in Chinese and English, qvpe
# and the manual pages of both programs, the launcher, the description and
# the pages passing their checks.
#   check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
expected=(
  bin/quorvane
  bin/qvpe
  share/applications/org.quorvane.Quorvane.desktop
  share/metainfo/org.quorvane.Quorvane.metainfo.xml
  share/mime/packages/quorvane.xml
  share/quorvane/manual/index.html
  share/quorvane/manual/en/index.html
  share/man/man1/quorvane.1
  share/man/man1/qvpe.1
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/quorvane.png")
done
status=0
for path in "${expected[@]}"; do
  if [ ! -e "$root/$path" ]; then
    echo "missing: /usr/$path"
    status=1
  fi
done
for program in quorvane qvpe; do
  [ -x "$root/bin/$program" ] || { echo "not executable: /usr/bin/$program"; status=1; }
done
desktop-file-validate "$root/share/applications/org.quorvane.Quorvane.desktop" || status=1
appstreamcli validate --no-net "$root/share/metainfo/org.quorvane.Quorvane.metainfo.xml" >/dev/null || status=1
xmllint --noout "$root/share/mime/packages/quorvane.xml" || status=1
# The manual pages render without a warning.
for page in quorvane qvpe; do
  warnings="$(groff -man -Tutf8 -ww -z "$root/share/man/man1/$page.1" 2>&1)"
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; status=1; }
done
# The installed programs answer without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/quorvane" --version | grep -q '^quorvane ' || status=1
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/qvpe" --version)" || { echo "qvpe --version failed"; status=1; }
[[ "$version" =~ ^qvpe\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "qvpe --version printed: $version"; status=1; }
exit $status
