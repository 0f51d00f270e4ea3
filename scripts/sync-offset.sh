#!/usr/bin/env bash
# sync-offset.sh — how far the demo clock is from the music being heard, with SDL's dummy audio
# driver: plays the shipped music through the music layer for the given seconds (default 36,
# with a seek and a pause halfway) and prints the offset every 3 s and the largest one.
#
#   scripts/sync-offset.sh [build] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[ -f "$build/demo/data/music.ogg" ] || { echo "sync-offset: $build/demo has no data; run make demo first" >&2; exit 1; }
cd "$build/demo"
exec env SDL_AUDIODRIVER=dummy "$build/zolm-syncmeter" "${2:-36}"
