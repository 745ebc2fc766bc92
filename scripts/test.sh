#!/usr/bin/env bash
# Installs, builds and runs every test: those registered for both engines run on files and on a
# private PostgreSQL server started for the run (label "postgresql"; ctest -LE postgresql leaves them out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/test-postgres.sh
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'test_postgres_stop; rm -rf "$runtime"' EXIT
test_postgres_start
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
