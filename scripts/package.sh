#!/usr/bin/env bash
# Builds the Debian package of Orvanta and Kelmarin into build/: orvanta_<version>_<arch>.deb.
# Install it with `apt install ./build/orvanta_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cpack --config build/CPackConfig.cmake -B build
ls build/orvanta_*.deb
