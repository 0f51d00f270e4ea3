#!/usr/bin/env bash
# make test-web: the browser test over a finished make web. Installs what it needs
# (web/puppeteer.sh), then runs web/test_web.cjs: the published folder, the failures to start,
# the demo played as a visitor would, and frames of every part, crossfade and flash kind. Then
# the renderer's own tests built for WebAssembly, in node: its fast paths on the SIMD128 lanes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
web=$(cd "${2:-build-web}" && pwd)

modules=$("$root/web/puppeteer.sh" "$build")

# Demo times (ms): the corona with the title slide, the corona-tunnel crossfade, the tunnel
# with one, two and four replicas and a flash, the radial part with its slide and flashes,
# the tunnel insert, the radial-slime crossfade, the slime cube, the slime-ball crossfade on
# a flash, the ball on a flash, the gold object on the cut flash and with a greeting slide,
# the gold-corona crossfade, the corona with the end slide and the final fade.
times=(5000 13000 20000 23100 39000 40500 46100 50000 58000 61000 75500 90000
       108000 122950 138300 145000 170000 180000 183500)
node "$root/web/test_web.cjs" "$web" "$build" "$modules" "${times[@]}"

# The renderer's tests but the golden frames (no libpng in WebAssembly; the native runs have them).
cmake --build --preset web --target test_gl -j "${JOBS:-2}" >/dev/null
node "$root/build/web-obj/test_gl.js" --gtest_brief=1 --gtest_filter='-Golden.*'
