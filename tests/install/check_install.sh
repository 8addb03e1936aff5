#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks what a
# desktop finds there: the program, the launcher, the icons, the media type,
# the AppStream description, the user manual and the manual page, the
# launcher, the description and the page passing their checks.
#   check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
expected=(
  bin/quorvane
  share/applications/org.quorvane.Quorvane.desktop
  share/metainfo/org.quorvane.Quorvane.metainfo.xml
  share/mime/packages/quorvane.xml
  share/quorvane/manual
  share/man/man1/quorvane.1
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
[ -x "$root/bin/quorvane" ] || { echo "not executable: /usr/bin/quorvane"; status=1; }
desktop-file-validate "$root/share/applications/org.quorvane.Quorvane.desktop" || status=1
appstreamcli validate --no-net "$root/share/metainfo/org.quorvane.Quorvane.metainfo.xml" >/dev/null || status=1
xmllint --noout "$root/share/mime/packages/quorvane.xml" || status=1
# The manual page renders without a warning.
warnings="$(groff -man -Tutf8 -ww -z "$root/share/man/man1/quorvane.1" 2>&1)"
[ -z "$warnings" ] || { echo "$warnings"; status=1; }
# The installed program answers without a display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/quorvane" --version | grep -q '^quorvane ' || status=1
exit $status
