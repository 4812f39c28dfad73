#!/usr/bin/env bash
# What the real program costs in a real window, beside the least an SDL2 +
# OpenGL ES 2 window costs (floor_window: clears and presents once, then waits).
# A second reference, "one quad" (floor_window --draw, with the game's two
# rasteriser threads), also draws one blended, textured picture: what a
# software GL costs before any of the game's own pictures, sounds or code.
# All run under Xvfb at 1280 x 720 on whatever GL the machine has (Mesa's
# llvmpipe on a machine with no GPU), one after the other, each from a fresh
# data directory, the same script of input driving each:
#
#   launch ........ CPU from exec to the settled, dealt table (--settle s);
#                   RSS then; the first frame's time after exec; the longest
#                   gap between two frames while frames were due, after the
#                   first frame (the splash, its hand-over to the table, the
#                   deal)
#   idle .......... CPU per second of the fresh table left alone (10 s)
#   drag .......... CPU per second while a card is dragged round for 5 s
#   clock ......... CPU per second 3 to 7 s after a move, the clock ticking
#   hints ......... CPU per second 10 to 20 s after it, the automatic hints
#                   running (they start after 8 s idle)
#
#   bench/ProgramFigures.sh [--build DIR] [--runs N] [--display :N] [--settle S]
#
# Every figure is the median of the runs; the ratio is the game's to the
# floor program's. Needs Xvfb and xdotool. The frame times come from the program's
# own frame log (FREECELL_FRAME_LOG).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
runs=3
display=""
settle=8
window=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
game="$build/freecell"
floor="$build/floor_window"
for p in "$game" "$floor"; do
  [[ -x "$p" ]] || { echo "no $p; build it: cmake --build $build --target freecell floor_window" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "needs xdotool (apt-get install xdotool)" >&2; exit 1; }

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset SDL_VIDEODRIVER
work=$(mktemp -d)
xvfb_pid=""
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[[ -z "$display" ]] && display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=$display

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
now() { date +%s.%N; }
# CPU time of the running threads in nanoseconds: the scheduler's own count,
# where /proc/PID/stat counts whole clock ticks (10 ms, a quarter of a
# per cent over a 4 s window).
cpu_ns() {
  local sum=0 f run rest
  for f in /proc/"$pid"/task/*/schedstat; do
    read -r run rest <"$f" 2>/dev/null && sum=$((sum + run))
  done
  echo "$sum"
}
# CPU share of one core (%) over `seconds` while `action` runs (or sleeps).
cpu_over() {
  local seconds=$1 action=$2 c0 c1 t0 t1
  t0=$(now); c0=$(cpu_ns)
  $action "$seconds"
  c1=$(cpu_ns); t1=$(now)
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" 'BEGIN {printf "%.2f", 100 * (c1 - c0) / 1e9 / (t1 - t0)}'
}
rest() { sleep "$1"; }
# Window pixels to screen pixels.
wx=0
wy=0
point() { echo $((wx + $1)) $((wy + $2)); }
drag_round() {
  local seconds=$1 steps i x y
  # The top card of the eighth column, lifted and circled about.
  xdotool mousemove $(point 1151 470) mousedown 1
  steps=$((seconds * 30))
  for ((i = 0; i < steps; i++)); do
    x=$(awk -v i="$i" 'BEGIN {printf "%d", 900 + 250 * cos(i / 15)}')
    y=$(awk -v i="$i" 'BEGIN {printf "%d", 400 + 150 * sin(i / 15)}')
    xdotool mousemove $(point "$x" "$y")
    sleep 0.033
  done
  xdotool mouseup 1
}

one_run() {
  local prog=$1 out=$2 log="$work/frames.log" data="$work/data-$RANDOM"
  mkdir -p "$data"
  rm -f "$log"
  local t0
  t0=$(now)
  if [[ "$prog" == floor ]]; then
    FREECELL_FRAME_LOG=$log "$floor" 1280 720 >/dev/null 2>&1 &
  elif [[ "$prog" == drawn ]]; then
    FREECELL_FRAME_LOG=$log LP_NUM_THREADS=2 "$floor" --draw 1280 720 >/dev/null 2>&1 &
  else
    FREECELL_FRAME_LOG=$log "$game" --data-dir "$data" >/dev/null 2>&1 &
  fi
  pid=$!
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "$prog exited during start-up" >&2; exit 1; }
  local launch_cpu rss
  launch_cpu=$(awk -v c="$(ticks)" -v hz="$hz" 'BEGIN {printf "%.3f", c / hz}')
  rss=$(rss_mb)
  local wid
  wid=$(xdotool search --pid "$pid" 2>/dev/null | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  wx=$X
  wy=$Y
  local idle drag clock hints
  idle=$(cpu_over 10 rest)
  drag=$(cpu_over "$window" drag_round)
  sleep 2
  # A tap on the first column's top card moves it and starts the clock; the
  # flights and collections it sets off are over after 3 s. The automatic
  # hints start once the table has been idle for 8 s.
  xdotool mousemove $(point 115 500) click 1
  sleep 3
  clock=$(cpu_over 4 rest)
  sleep 3
  hints=$(cpu_over 10 rest)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  # First frame after exec (when the first turn, which drew it, ended: the
  # floor logs after its swap); the longest gap between the starts of two loop
  # turns where the first did not choose to wait, from the end of the first
  # frame to the settled table.
  local first gap
  read -r first gap < <(awk -v t0="$t0" -v end="$settle" '
    NR == 1 {first = $1 + $2 - t0}
    { if (NR > 2 && !pw && $1 - t0 <= end && $1 - p > g) g = $1 - p; p = $1; pw = $3 }
    END {printf "%.1f %.1f\n", 1000 * first, 1000 * g}' "$log")
  echo "$launch_cpu $rss $first $gap $idle $drag $clock $hints" >>"$out"
}

for prog in floor drawn game; do
  for ((r = 1; r <= runs; r++)); do one_run "$prog" "$work/$prog.txt"; done
done

awk -v runs="$runs" '
function median(a, n,    i, j, t) {
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) {t = a[i]; a[i] = a[j]; a[j] = t}
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
FNR == 1 {file++}
{ for (k = 1; k <= 8; k++) v[file, k, FNR] = $k; n[file] = FNR }
END {
  split("CPU from launch to a settled, dealt table (s)|RSS after start (MB)|first frame after exec (ms)|longest frame gap after the first frame (ms)|CPU of the fresh table left alone (%)|CPU while dragging a card for 5 s (%)|CPU of a started game, clock only (%)|CPU of a started game with automatic hints (%)", name, "|")
  printf "%-50s %10s %10s %10s %10s\n", "figure (median of " runs ")", "floor", "one quad", "freecell", "ratio"
  for (k = 1; k <= 8; k++) {
    for (f = 1; f <= 3; f++) { for (i = 1; i <= n[f]; i++) a[i] = v[f, k, i]; m[f] = median(a, n[f]) }
    ratio = m[1] > 0 ? sprintf("%.1f", m[3] / m[1]) : "-"
    printf "%-50s %10s %10s %10s %10s\n", name[k], m[1], m[2], m[3], ratio
  }
}' "$work/floor.txt" "$work/drawn.txt" "$work/game.txt"
