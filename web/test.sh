#!/usr/bin/env bash
# make test-web: the browser test over a finished make web. Installs chromium and npm from
# Debian when missing and puppeteer-core from npm into <build>/webtest (it drives Debian's
# chromium; no browser is downloaded), then runs web/test_web.cjs on frames of every part,
# crossfade and flash kind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
web=$(cd "${2:-build-web}" && pwd)

"$root/web/need-packages.sh" chromium
command -v npm >/dev/null || "$root/web/need-packages.sh" npm  # a Node.js from elsewhere brings its own
modules="$build/webtest/node_modules"
if [ ! -d "$modules/puppeteer-core" ]; then
  mkdir -p "$build/webtest"
  (cd "$build/webtest" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --silent --no-audit --no-fund puppeteer-core)
fi

# Demo times (ms): the corona with the title slide, the corona-tunnel crossfade, the tunnel
# with one, two and four replicas and a flash, the radial part with its slide and flashes,
# the tunnel insert, the radial-slime crossfade, the slime cube, the slime-ball crossfade on
# a flash, the ball on a flash, the gold object on the cut flash and with a greeting slide,
# the gold-corona crossfade, the corona with the end slide and the final fade.
times=(5000 13000 20000 23100 39000 40500 46100 50000 58000 61000 75500 90000
       108000 122950 138300 145000 170000)
node "$root/web/test_web.cjs" "$web" "$build" "$modules" "${times[@]}"
