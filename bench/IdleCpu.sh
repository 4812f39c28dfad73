#!/usr/bin/env bash
# Measures the CPU a running program uses while its screen does not change:
# starts it, lets it settle, then reads utime+stime from /proc/<pid>/stat
# over a window and prints the share of one core.
#
#   bench/IdleCpu.sh [--build DIR] [--seconds N] [--settle N] [--x11] [--animate] [-- program args...]
#
# Default program: engine_sdl_demo from the first build directory that has
# it (build/test, build-release, build), on SDL's offscreen driver. --x11 runs it in a real window
# under Xvfb instead (needs the xvfb package). --animate redraws every frame,
# for comparison. With "-- cmd args", any program is measured, e.g. the game.
# The goal for an idle window is under 2 % of one core.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=""
seconds=10
settle=2
x11=0
animate=()
cmd=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --x11) x11=1; shift ;;
    --animate) animate=(--animate); shift ;;
    --) shift; cmd=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

if [[ ${#cmd[@]} -eq 0 ]]; then
  if [[ -z "$build" ]]; then
    for d in "$root/build/test" "$root/build-release" "$root/build"; do
      [[ -x "$d/engine_sdl_demo" ]] && build=$d && break
    done
  fi
  demo="${build:-$root/build}/engine_sdl_demo"
  if [[ ! -x "$demo" ]]; then
    echo "no engine_sdl_demo; build it: cmake --build <dir> --target engine_sdl_demo" >&2
    exit 1
  fi
  cmd=("$demo" "${animate[@]}")
  [[ $x11 -eq 0 ]] && cmd+=(--offscreen)
fi

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
xvfb_pid=""
cleanup() {
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [[ $x11 -eq 1 ]]; then
  command -v Xvfb >/dev/null || { echo "--x11 needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  export DISPLAY=$display
  unset SDL_VIDEODRIVER
fi

"${cmd[@]}" >/dev/null 2>&1 &
pid=$!
sleep "$settle"  # start-up (context, shaders, first uploads; the game's splash and deal) is not idle time
kill -0 "$pid" 2>/dev/null || { echo "the program exited during start-up" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(date +%s.%N)
c0=$(ticks)
sleep "$seconds"
c1=$(ticks)
t1=$(date +%s.%N)

awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v what="${cmd[*]}" 'BEGIN {
  cpu = (c1 - c0) / hz; wall = t1 - t0;
  printf "%s\n  CPU %.2f s over %.1f s: %.2f %% of one core (goal for idle: under 2 %%)\n", what, cpu, wall, 100 * cpu / wall
}'
