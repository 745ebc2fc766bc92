#!/usr/bin/env bash
# Builds the Debian package from the build folder into a temporary folder and checks what it
# holds and needs: only the installed programs and their data, run-time packages only (no -dev),
# and no error from lintian.
#   check-package.sh BUILD_FOLDER
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/orvanta_*.deb)

fail=0
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }')
# Everything the package may hold; Report/ holds whatever report templates the build has.
allowed='^usr/bin/(Orvanta|Kelmarin|kelmarin-backup|kelmarin-make-databases)$
^usr/share/orvanta/(Шаблон\.adb|installed\.txt|Help/Ulvendor\.hlp|translations/qtbase_ru\.qm|Report/.+)$
^usr/share/icons/hicolor/scalable/apps/(orvanta|kelmarin)\.svg$
^usr/share/applications/(orvanta|kelmarin)\.desktop$
^usr/share/doc/orvanta/(copyright|changelog\.gz)$'
unexpected=$(grep -Ev "$allowed" <<<"$files" || true)
[ -z "$unexpected" ] || { echo "files the package must not hold:"; echo "$unexpected"; fail=1; }
for required in usr/bin/Orvanta usr/bin/Kelmarin usr/bin/kelmarin-make-databases usr/share/orvanta/Шаблон.adb \
    usr/share/orvanta/installed.txt \
    usr/share/orvanta/Help/Ulvendor.hlp usr/share/orvanta/translations/qtbase_ru.qm \
    usr/share/applications/orvanta.desktop usr/share/applications/kelmarin.desktop \
    usr/share/icons/hicolor/scalable/apps/orvanta.svg usr/share/icons/hicolor/scalable/apps/kelmarin.svg; do
  grep -qxF "$required" <<<"$files" || { echo "missing from the package: $required"; fail=1; }
done
if [ -d "$build/bin/Report" ] && [ -n "$(ls -A "$build/bin/Report")" ]; then
  grep -q '^usr/share/orvanta/Report/' <<<"$files" || { echo "the report templates are missing"; fail=1; }
fi

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6svg6 libsqlite3-0 libssl3; do
  grep -q "\b$needed\b" <<<"$depends" || { echo "Depends lacks $needed: $depends"; fail=1; }
done
if grep -Eq -- '-dev\b' <<<"$depends"; then echo "Depends names a -dev package: $depends"; fail=1; fi

if command -v lintian >/dev/null; then
  # Warnings are left to judgement (no manual pages yet); errors fail.
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  if grep -q '^E: ' "$work/lintian.log"; then grep '^E: ' "$work/lintian.log"; fail=1; fi
fi
[ $fail -eq 0 ] && echo "package $(basename "$deb"): files, dependencies and lint in order"
exit $fail
