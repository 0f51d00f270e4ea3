#!/usr/bin/env bash
# Plays the demo from build/demo (prepared by the content tools once they exist).
set -euo pipefail
build=${1:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "zolm: no display (DISPLAY is not set); cannot open a window here" >&2
  exit 1
fi
cd "$build/demo"
exec ../zolm -w
