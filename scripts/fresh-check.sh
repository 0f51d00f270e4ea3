#!/usr/bin/env bash
# fresh-check.sh — runs commands in a clean Debian 12 system, the way a new user's machine
# would: a minimal bookworm with only git, make and ca-certificates, the project cloned fresh.
# A package that the build forgets to install, or a file that was never committed, fails here
# although it passes on a developer's machine that happens to carry it.
#
#   scripts/fresh-check.sh "make test" ["make demo" ...]   as root; the last line is the verdict
#   scripts/fresh-check.sh --shell                          a login shell in such a system
#
# The base system is made once with debootstrap and kept as a tarball; every run unpacks a new
# copy, clones the committed HEAD of this repository into /src and runs each command there with
# a clean environment (no DISPLAY). Uncommitted changes are not seen. Mounts live in a private
# mount namespace, so nothing is left mounted on the host even after kill -9.
# Environment: FRESH_DIR (default /var/tmp/zolm-fresh), FRESH_REF (default HEAD).
set -uo pipefail

dir=${FRESH_DIR:-/var/tmp/zolm-fresh}
ref=${FRESH_REF:-HEAD}
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel) || exit 2
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

say() { echo "fresh-check: $*"; }
fail() { say "FAIL at '$1' (exit $2)"; exit "$2"; }

[ "$(id -u)" = 0 ] || { echo "fresh-check: run as root (it uses debootstrap, chroot and mount)" >&2; exit 2; }
[ $# -ge 1 ] || { sed -n '6,7p' "$0" | sed 's/^# *//' >&2; exit 2; }

# Re-run inside a private mount namespace so that every mount below vanishes with us.
if [ -z "${FRESH_IN_NS:-}" ]; then
  FRESH_IN_NS=1 exec unshare --mount --propagation private -- "$0" "$@"
fi

need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
command -v zstd >/dev/null || need+=(zstd)
if [ ${#need[@]} -gt 0 ]; then
  say "installing on this machine: ${need[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${need[@]}" >/dev/null ||
    fail "setup: install ${need[*]}" 1
fi

# The Debian mirror this machine's apt uses (one-line or deb822 sources).
sources=$(ls /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null)
mirror=$(grep -hoE '(^deb|^URIs:)[[:space:]]+(\[[^]]*\][[:space:]]+)?https?://[^[:space:]]+/debian/?([[:space:]]|$)' \
           $sources 2>/dev/null | grep -oE 'https?://[^[:space:]]+' | head -n 1)
[ -n "$mirror" ] || fail "setup: find the Debian mirror in /etc/apt" 1

mkdir -p "$dir"
base=$dir/bookworm-minbase.tar.zst
start=$SECONDS
root=$(mktemp -d "$dir/root.XXXXXX")
cleanup() {
  # Processes started inside the copy would keep its mounts busy.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  for m in $(awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r); do
    umount -l "$m" 2>/dev/null
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if [ ! -s "$base" ]; then
  say "making the base system once (debootstrap bookworm, minbase + git make ca-certificates)"
  debootstrap --variant=minbase --include=ca-certificates,git,make bookworm "$root" "$mirror" \
    >"$dir/debootstrap.log" 2>&1 || { tail -n 20 "$dir/debootstrap.log"; fail "setup: debootstrap" 1; }
  # A new machine has no package lists: the project's own commands must run apt-get update.
  rm -rf "$root"/var/lib/apt/lists/* "$root"/var/cache/apt/*.bin "$root/debootstrap"
  tar -C "$root" --numeric-owner -cf - . | zstd -q -T0 >"$base.tmp" && mv "$base.tmp" "$base" ||
    fail "setup: pack the base" 1
  rm -rf --one-file-system "$root" && mkdir "$root"
fi

zstd -dcq "$base" | tar -C "$root" --numeric-owner -xpf - || fail "setup: unpack" 1
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# debootstrap's own list names the same mirror again; the host's sources replace it.
rm -f "$root/etc/apt/sources.list"
for f in $sources; do
  # A source whose key a new system lacks would only make apt-get update fail.
  key=$(grep -oiE 'signed-by[=:][[:space:]]*/[^],[:space:]]+' "$f" | sed -E 's/^[^/]*//' | head -n 1)
  [ -z "$key" ] || [ -e "$root$key" ] || continue
  cp "$f" "$root${f%/*}/"
done
# This machine's own certificate authorities (a network that inspects TLS needs them): without
# them npm's registry would fail in the new system although a user's own network serves it.
if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null 2>&1 || fail "setup: certificates" 1
fi
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" && chmod 755 "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" ||
  fail "setup: mount" 1
git clone -q --no-local "$repo" "$root/src" && git -C "$root/src" checkout -q "$(git -C "$repo" rev-parse "$ref")" ||
  fail "setup: clone" 1
say "/src is $(git -C "$root/src" log -1 --format='%h %s' | cut -c1-72)"

if [ "$1" = --shell ]; then
  env -i HOME=/root PATH="$path" TERM="${TERM:-dumb}" LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt chroot "$root" /bin/bash -lc 'cd /src && exec bash -l'
  exit 0
fi

for cmd in "$@"; do
  say "\$ $cmd"
  t=$SECONDS
  env -i HOME=/root PATH="$path" TERM=dumb LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
    chroot "$root" /bin/bash -lc 'cd /src && eval "$1"' fresh-check "$cmd" </dev/null &
  wait $!
  rc=$?
  say "exit $rc after $((SECONDS - t)) s: $cmd"
  [ $rc -eq 0 ] || fail "$cmd" $rc
done
say "PASS $((SECONDS - start)) s"
