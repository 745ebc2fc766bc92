#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n libqt6sql6-sqlite libgl-dev
  libqt6svg6
  libsqlite3-dev sqlite3 libssl-dev openssl
  libpq-dev postgresql
  zlib1g-dev libbz2-dev liblzma-dev
  libzip-dev zipcmp zipmerge ziptool
  libxlsxwriter-dev
  libbenchmark-dev
  python3 python3-openpyxl python3-xlwt
  fonts-dejavu-core
  xvfb xauth
  poppler-utils
  clang libclang-rt-14-dev clang-format valgrind
  dpkg-dev file desktop-file-utils lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
