#!/usr/bin/env bash
# make web: the WebAssembly build in <web> (default build-web/): installs emscripten from
# Debian when missing (as root), generates the data with the native generator of <build>,
# then compiles and links with web/Makefile in <build>/web-obj. <web> then holds only what the
# page needs: publish it on any static host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
mkdir -p "${2:-build-web}"
web=$(cd "${2:-build-web}" && pwd)

"$root/web/need-packages.sh" emscripten

# The same generated data as make demo, made only when missing or older than the generator.
data="$build/demo/data"
if [ ! -f "$data/.generated" ] || [ "$build/zolm-mkdata" -nt "$data/.generated" ]; then
  echo "zolm: generating pictures and music into $data"
  "$build/zolm-mkdata" "$build/demo"
  touch "$data/.generated"
fi

# Earlier builds kept their objects and an unpacked copy of the data in <web>.
rm -rf "$web/obj" "$web/files"
make -C "$root/web" -j "${JOBS:-2}" ROOT="$root" OUT="$web" OBJ="$build/web-obj" DATA="$data"
echo "zolm: the web version is in $web; serve it with: python3 -m http.server -d $web"
