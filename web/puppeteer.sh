#!/usr/bin/env bash
# Makes sure chromium (Debian) and puppeteer-core (npm, into <build>/webtest; a fixed version
# that runs on Debian 12's Node.js 18; it drives Debian's chromium, no browser is downloaded)
# are there; prints the node_modules folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
"$root/web/need-packages.sh" chromium >&2
command -v npm >/dev/null || "$root/web/need-packages.sh" npm >&2  # a Node.js from elsewhere brings its own
modules="$build/webtest/node_modules"
if [ ! -d "$modules/puppeteer-core" ]; then
  mkdir -p "$build/webtest"
  (cd "$build/webtest" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --silent --no-audit --no-fund puppeteer-core@24.43.1 >&2)
fi
echo "$modules"
