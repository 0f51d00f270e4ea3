#!/usr/bin/env bash
# cpu-use.sh — how much of one processor core the player and a paused live preview use, read
# from the processes' CPU time in /proc/<pid>/stat, with SDL's dummy video and audio drivers.
#
#   scripts/cpu-use.sh [build] [seconds] [WxH]      defaults: build, 20
#
# With WxH the player instead runs full screen (scaled to that size) on an Xvfb display of
# that size, and the X server's own share is reported beside it: it copies each frame to its
# screen, as a desktop's server would.
#
# Runs from <build>/demo (prepared by `make demo` or scripts/demo.sh). Each program is started,
# its start-up (which loads and precomputes) is left out: measuring begins once it has printed
# its first line after start-up (the player's frame-rate line, the live preview's key help),
# and lasts the given number of seconds. The live preview is paused by its first injected key.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-20}
run="$build/demo"
[ -f "$run/demoscript" ] && [ -d "$run/data" ] || { echo "cpu-use: $run has no demo; run make demo first" >&2; exit 1; }
screen=${3:-}
ticks_per_second=$(getconf CLK_TCK)
out=$(mktemp)
xvfb_pid=""
trap 'rm -f "$out" "$out.display"; [ -z "$xvfb_pid" ] || kill $xvfb_pid 2>/dev/null' EXIT

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure <label> <marker> <command...>: starts the command, waits for the marker on its
# standard output, then reports its average processor use over the next $seconds seconds.
# $video: SDL's video driver and display for the program.
video="SDL_VIDEODRIVER=dummy"
measure() {
  local label=$1 marker=$2
  shift 2
  (cd "$run" && exec env $video SDL_AUDIODRIVER=dummy "$@" >"$out" 2>&1) &
  local pid=$! waited=0
  until grep -q "$marker" "$out" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    if [ $waited -gt 600 ] || ! kill -0 $pid 2>/dev/null; then
      echo "cpu-use: $label did not start" >&2; cat "$out" >&2; kill $pid 2>/dev/null || true; return 1
    fi
  done
  local before after server_before=0 server_after=0
  before=$(cpu_ticks $pid)
  [ -z "$xvfb_pid" ] || server_before=$(cpu_ticks $xvfb_pid)
  sleep "$seconds"
  after=$(cpu_ticks $pid)
  [ -z "$xvfb_pid" ] || server_after=$(cpu_ticks $xvfb_pid)
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  awk -v l="$label" -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-28s %5.1f %% of one core over %d s\n", l, 100 * t / hz / s, s }'
  [ -z "$xvfb_pid" ] || awk -v t=$((server_after - server_before)) -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-28s %5.1f %% of one core over %d s\n", "  the X server (Xvfb)", 100 * t / hz / s, s }'
}

if [ -n "$screen" ]; then
  [[ $screen =~ ^[0-9]+x[0-9]+$ ]] || { echo "cpu-use: $screen: give the screen as WxH, e.g. 1920x1080" >&2; exit 1; }
  command -v Xvfb >/dev/null || { echo "cpu-use: Xvfb is missing (Debian package xvfb)" >&2; exit 1; }
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -br -nolisten tcp 3>"$out.display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$out.display" ] && break; sleep 0.1; done
  [ -s "$out.display" ] || { echo "cpu-use: Xvfb did not start" >&2; exit 1; }
  video="SDL_VIDEODRIVER=x11 DISPLAY=:$(cat "$out.display")"
  measure "player (zolm, full screen $screen)" "fps:" "$build/zolm"
  exit 0
fi

measure "player (zolm -w)" "fps:" "$build/zolm" -w
measure "paused live preview" "Space pause" "$build/zolm-live" -w --keys=space
