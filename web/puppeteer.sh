#!/usr/bin/env bash
# Makes sure chromium (Debian) and puppeteer-core (npm, into <build>/webtest; a fixed version
# that runs on Debian 12's Node.js 18; it drives Debian's chromium, no browser is downloaded)
# are there; prints the node_modules folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
. "$root/scripts/lib.sh"
need_packages chromium >&2
command -v npm >/dev/null || need_packages npm >&2  # a Node.js from elsewhere brings its own
modules="$build/webtest/node_modules"
if [ ! -d "$modules/puppeteer-core" ]; then
  mkdir -p "$build/webtest"
  # npm's own errors stay visible (only its progress is quiet), and a failure says what failed.
  if ! (cd "$build/webtest" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --loglevel=error --no-audit --no-fund \
          puppeteer-core@24.43.1 >&2); then
    echo "web test: npm could not install puppeteer-core@24.43.1 into $build/webtest (see npm's lines above;" \
         "behind a network that inspects TLS, name its certificate authority in NODE_EXTRA_CA_CERTS)" >&2
    exit 1
  fi
fi
echo "$modules"
