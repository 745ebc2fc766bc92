#!/usr/bin/env bash
# Installs, builds and starts the configurator server on the delivered data (build/bin/Data).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the server starts without windows and serves its socket only." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/bin/Kelmarin "$@"
