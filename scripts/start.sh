#!/usr/bin/env bash
# Installs, builds and starts the workstation Orvanta on the delivered data (build/bin/Data, with
# the demo department); Orvanta starts the configurator server through the broker.
#   bash scripts/start.sh            the workstation
#   bash scripts/start.sh --server   the configurator server alone (its own switches may follow)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ "${1:-}" = "--server" ]; then
  shift
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: the server starts without windows and serves its socket only." >&2
    export QT_QPA_PLATFORM=offscreen
  fi
  exec build/bin/Kelmarin "$@"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the workstation needs one (DISPLAY or WAYLAND_DISPLAY)." >&2
  exit 1
fi
# The broker finds the server by its class registration: written here from this build, so the
# server it starts is the one just built.
build/bin/Kelmarin /REGSERVER
exec build/bin/Orvanta "$@"
