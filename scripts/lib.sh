# lib.sh — shell helpers that several scripts and the Makefile share; source it (POSIX sh).
#   installed PACKAGE          whether the Debian package is installed
#   need_packages PACKAGE...   installs the Debian packages that are missing (as root), or says
#                              which to install; PACKAGE:ARCH adds the foreign architecture first
#   generate_data BUILD        the generated pictures and music in BUILD/demo/data, made by
#                              BUILD/zolm-mkdata only when missing or older than the generator

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

need_packages() {
  local missing="" p
  for p in "$@"; do
    installed "$p" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "installing Debian packages:$missing"
  if [ "$(id -u)" -ne 0 ]; then echo "run as root, or install them yourself:$missing" >&2; return 1; fi
  # Another architecture's libraries (libpng-dev:arm64) need that architecture known to dpkg.
  for p in $missing; do
    case $p in
      *:*) dpkg --print-foreign-architectures | grep -qx "${p#*:}" || dpkg --add-architecture "${p#*:}" ;;
    esac
  done
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
}

# The generator is deterministic: run it only when its output is missing or the generator has
# been rebuilt since. The stamp is written last, so an interrupted run starts over.
generate_data() {
  local stamp="$1/demo/data/.generated"
  if [ ! -f "$stamp" ] || [ "$1/zolm-mkdata" -nt "$stamp" ]; then
    echo "zolm: generating pictures and music into $1/demo/data"
    "$1/zolm-mkdata" "$1/demo" || return 1
    touch "$stamp"
  fi
}
