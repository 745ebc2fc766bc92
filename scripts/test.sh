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
touch "$runtime/before-tests"
status=0
ctest --test-dir build --output-on-failure --parallel "$(nproc)" || status=$?
# Tests write only into folders of their own: the program's folder and the tests' working
# folders have nothing new or changed (an import template, an error.log) after the run.
left=$(find build/bin build/tests -newer "$runtime/before-tests")
if [ -n "$left" ]; then
  echo "The tests left these in the build's program and working folders:" >&2
  echo "$left" >&2
  status=1
fi
exit "$status"
