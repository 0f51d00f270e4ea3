#!/usr/bin/env bash
# make demo: prepares <build>/demo (the generated data/ and the script files) and plays the
# demo from there in a window; with no display it renders the video <build>/demo/zolm.mp4.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
run="$build/demo"
. "$root/scripts/lib.sh"

generate_data "$build"

# The script and the files it includes; -u keeps a newer copy edited in place.
cp -u "$root"/content/demoscript "$root"/content/*.dsc "$run"/

cd "$run"
# Debian's SDL 1.2 falls back to a text-mode driver without a display, so check first.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ../zolm -w
fi
echo "zolm: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo to a video instead"
../zolm-render video zolm.mp4
echo "zolm: the demo is in $run/zolm.mp4"
