#!/usr/bin/env bash
# make web: the WebAssembly build. Installs emscripten from Debian when missing (as root),
# generates the data with the native generator of build/ (as make demo does), then configures
# and builds the web preset: objects and the page's files in build/web-obj/, and build-web/
# holding only what the page needs: publish it on any static host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"

need_packages emscripten
generate_data "$root/build"

# Earlier builds kept their objects and an unpacked copy of the data in build-web/.
rm -rf "$root/build-web/obj" "$root/build-web/files"
cd "$root"
cmake --preset web >/dev/null
cmake --build --preset web -j "${JOBS:-2}"
echo "zolm: the web version is in $root/build-web; serve it with: python3 -m http.server -d $root/build-web"
