#!/usr/bin/env bash
# soak.sh — the long checks that are too slow for every test run:
#   1. the shipped demo, start to end, headless, with music, in the AddressSanitizer build;
#   2. a thousand consecutive frames of each part through zolm-render soak (flat memory).
# Usage: scripts/soak.sh [release-build] [asan-build]   (defaults: build, build-asan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=$(cd "${1:-$root/build}" && pwd)
asan=$(cd "${2:-$root/build-asan}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$release/zolm-mkdata" "$work/demo" >/dev/null
cp "$root"/content/demoscript "$root"/content/*.dsc "$work/demo/"

echo "== the whole demo under ASan + UBSan (about three minutes)"
# Leaks inside the libraries the player only calls are not ours (the tests use the same list).
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
(cd "$work/demo" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$asan/zolm" -w >/dev/null)
echo "   ended by itself, status 0, no sanitizer report"

for part in slimy tunnel radial amiga glow eclipse; do
  mkdir -p "$work/$part"
  ln -s "$work/demo/data" "$work/$part/data"
  echo "inst $part 0 25000" > "$work/$part/demoscript"
  printf '== %-8s ' "$part"
  (cd "$work/$part" && "$release/zolm-render" soak 1000 2>/dev/null)
done
