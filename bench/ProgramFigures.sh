#!/usr/bin/env bash
# What the real program costs in a real window, side by side with what the
# least an SDL2 + OpenGL ES 2 window costs and, when they are installed, with
# the desktop's other FreeCell games, all measured the same way from outside
# (bench/ProgramWatch.cpp) in one Xvfb at the same window size:
#
#   floor ......... floor_window: clears and presents once, then waits
#   one quad ...... floor_window --draw: also one blended, textured picture,
#                   what a software GL costs before any picture of its own
#   freecell ...... the game, from a fresh data directory (so it deals)
#   music off ..... the same with the music switched off
#   click 0.3 s ... the game again, clicked 0.3 s after exec (time to play)
#   before ........ with --before DIR, the freecell built in DIR (an earlier
#                   commit), measured as the game is
#   aisleriot, kpat, ace .. GNOME's Aisleriot (sol), KDE's KPat and Ace of
#                   Penguins' FreeCell, each from a fresh home
#
# Both bare windows rasterise as the game does, on the drawing thread. The
# programs are interleaved launch by launch (each round in another order),
# so a machine whose speed drifts weighs on all of them alike. Each launch:
#
#   launch ........ CPU from exec to the settled table (the last change of the
#                   window's pixels before 2.5 s without one), the time of
#                   that moment, the first frame (the window first shows
#                   something), RSS and PSS once settled
#   idle .......... CPU of the fresh table left alone (10 s), and with the
#                   X server's
#   drag .......... CPU while a card is dragged round for 5 s (one xdotool
#                   chain, 30 moves a second), and with the X server's
#
# CPU is every thread's, those that ended included. Every run's figures are
# kept in DIR/runs.txt beside the medians in DIR/summary.txt.
#
#   bench/ProgramFigures.sh [--build DIR] [--runs N] [--display :N]
#                           [--out DIR] [--no-peers] [--before DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
runs=3
display=""
out=""
peers=1
before=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --no-peers) peers=0; shift ;;
    --before) before=$2/freecell; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
game="$build/freecell"
floor="$build/floor_window"
watch="$build/program_watch"
for p in "$game" "$floor" "$watch"; do
  [[ -x "$p" ]] || { echo "no $p; build it: cmake --build $build --target freecell floor_window program_watch" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "needs xdotool (scripts/install-deps.sh --bench)" >&2; exit 1; }
[[ -z "$out" ]] && out="$root/build/figures/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"

programs=(floor quad game quiet click)
if [[ -n "$before" ]]; then
  [[ -x "$before" ]] || { echo "no $before" >&2; exit 1; }
  programs+=(before)
fi
if [[ $peers -eq 1 ]]; then
  [[ -x /usr/games/sol ]] && programs+=(aisleriot)
  [[ -x /usr/games/kpat ]] && programs+=(kpat)
  [[ -x /usr/games/ace-freecell ]] && programs+=(ace)
fi

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset SDL_VIDEODRIVER
work=$(mktemp -d)
xvfb_pid=""
watch_pid=""
dbus_pid=""
cleanup() {
  [[ -n "$watch_pid" ]] && kill "$watch_pid" 2>/dev/null || true
  [[ -n "$dbus_pid" ]] && kill "$dbus_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[[ -z "$display" ]] && display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export DISPLAY=$display
# KDE's programs need a session bus; one serves the whole run.
if [[ " ${programs[*]} " == *" kpat "* ]] && command -v dbus-daemon >/dev/null; then
  read -r bus dbus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
  export DBUS_SESSION_BUS_ADDRESS=$bus
fi

now() { date +%s.%N; }
# Window pixels to screen pixels.
wx=0
wy=0
point() { echo $((wx + $1)) $((wy + $2)); }
# Where each program shows, at 1280 x 720: the top card of the eighth column
# (dragged) and of the first (moved to a free cell or by a tap), a free
# cell, and a bare place.
declare -A drag_from move_from move_to
drag_from=([floor]="1151 470" [quad]="1151 470" [game]="1151 470" [quiet]="1151 470" [before]="1151 470" [aisleriot]="1195 500" [kpat]="992 520" [ace]="1192 480")
move_from=([floor]="115 500" [quad]="115 500" [game]="115 500" [quiet]="115 500" [before]="115 500" [aisleriot]="83 560" [kpat]="288 570" [ace]="86 540")
move_to=([aisleriot]="83 150" [kpat]="288 135" [ace]="70 95")

# The card lifted and circled about for 5 s, then let go: one xdotool.
drag_round() {
  local prog=$1 i x y chain
  chain="mousemove $(point ${drag_from[$prog]}) mousedown 1"
  for ((i = 0; i < 150; i++)); do
    x=$(awk -v i="$i" 'BEGIN {printf "%d", 900 + 250 * cos(i / 15)}')
    y=$(awk -v i="$i" 'BEGIN {printf "%d", 400 + 150 * sin(i / 15)}')
    chain+=" mousemove $(point "$x" "$y") sleep 0.033"
  done
  # shellcheck disable=SC2086
  xdotool $chain mouseup 1
}
# A move that starts the game's clock: the game moves a tapped card; the
# others take one dragged to a free cell.
make_move() {
  local prog=$1
  if [[ -n "${move_to[$prog]:-}" ]]; then
    # shellcheck disable=SC2046
    xdotool mousemove $(point ${move_from[$prog]}) mousedown 1 sleep 0.1 mousemove $(point ${move_to[$prog]}) \
      sleep 0.1 mouseup 1
  else
    # shellcheck disable=SC2046
    xdotool mousemove $(point ${move_from[$prog]}) click 1
  fi
}

# Waits for a fact of the watcher's; prints its value.
fact() {
  local dir=$1 key=$2 limit=$3 start v
  start=$(now)
  while :; do
    v=$(awk -v k="$key" '$1 == k {print $2}' "$dir/facts" 2>/dev/null || true)
    [[ -n "$v" ]] && { echo "$v"; return; }
    awk -v s="$start" -v n="$(now)" -v l="$limit" 'BEGIN {exit !(n - s > l)}' && { echo none; return; }
    sleep 0.05
  done
}

# Each program keeps one home for the whole run (its caches, Mesa's shader
# cache among them, warm after the first launch as a player's are); the game
# starts from a fresh data directory each time, so it deals.
one_run() {
  local prog=$1 round=$2 dir="$work/$1-$2" home="$work/home-$1"
  [[ "$prog" == quiet || "$prog" == click || "$prog" == before ]] && home="$work/home-game"
  mkdir -p "$dir/data" "$home/run"
  chmod 700 "$home/run"
  [[ "$prog" == quiet ]] && cp "$work/music-off.sqlite" "$dir/data/settings.sqlite"
  local env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory)
  local cmd
  case "$prog" in
    floor) cmd=("${env[@]}" LP_NUM_THREADS=0 "$floor" 1280 720) ;;
    quad) cmd=("${env[@]}" LP_NUM_THREADS=0 "$floor" --draw 1280 720) ;;
    game | quiet | click) cmd=("${env[@]}" FREECELL_FRAME_LOG="$dir/frames" "$game" --data-dir "$dir/data") ;;
    before) cmd=("${env[@]}" FREECELL_FRAME_LOG="$dir/frames" "$before" --data-dir "$dir/data") ;;
    aisleriot) cmd=("${env[@]}" /usr/games/sol --variation freecell) ;;
    kpat) cmd=("${env[@]}" /usr/games/kpat --gametype freecell) ;;
    ace) cmd=("${env[@]}" /usr/games/ace-freecell) ;;
  esac
  "$watch" --out "$dir" --xserver "$xvfb_pid" --size 1280x720 -- "${cmd[@]}" >/dev/null 2>&1 &
  watch_pid=$!
  if [[ "$prog" == click ]]; then
    # A click on the splash 0.3 s after exec.
    local exec_at
    exec_at=$(fact "$dir" exec 5)
    fact "$dir" window 5 >/dev/null
    sleep "$(awk -v e="$exec_at" -v n="$(now)" 'BEGIN {d = e + 0.3 - n; printf "%.3f", (d > 0 ? d : 0)}')"
    wx=$(fact "$dir" x 1)
    wy=$(fact "$dir" y 1)
    # shellcheck disable=SC2046
    xdotool mousemove $(point 640 200) click 1
  fi
  local settled
  settled=$(fact "$dir" settled 30)
  if [[ "$round" == 0 ]]; then
    # A launch that only warms the caches.
    kill "$watch_pid" 2>/dev/null || true
    wait "$watch_pid" 2>/dev/null || true
    watch_pid=""
    return
  fi
  local f=(launch_cpu settled first_frame rss_mb pss_mb)
  local line="$prog $round"
  local k
  if [[ "$settled" == none ]]; then
    for k in "${f[@]}"; do line+=" -"; done
  else
    for k in "${f[@]}"; do line+=" $(fact "$dir" "$k" 5)"; done
  fi
  if [[ "$prog" == click || "$settled" == none ]]; then
    line+=" - - - - - - -"
  else
    wx=$(fact "$dir" x 1)
    wy=$(fact "$dir" y 1)
    # The splash of Ace of Penguins stays until a click.
    if [[ "$prog" == ace ]]; then
      # shellcheck disable=SC2046
      xdotool mousemove $(point 640 690) click 1
      sleep 1
    fi
    local marks="$dir/marks" t
    t=$(now); sleep 10; echo "idle $t $(now)" >>"$marks"
    t=$(now); drag_round "$prog"; echo "drag $t $(now)" >>"$marks"
    sleep 2
    make_move "$prog"
    local moved
    moved=$(now)
    # Each window from the move on, by the clock: the clock alone from 3 to
    # 7 s; the game's three automatic hints from 8 to 13 s (at 8, 10 and 12 s
    # after the move lands, 0.6 s each); then, from 14 to 24 s, the clock
    # alone again, the hints at rest.
    until_after() { sleep "$(awk -v m="$moved" -v s="$1" -v n="$(now)" 'BEGIN {d = m + s - n; printf "%.3f", (d > 0 ? d : 0)}')"; }
    until_after 3; t=$(now); until_after 7; echo "clock $t $(now)" >>"$marks"
    until_after 8; t=$(now); until_after 13; echo "hints $t $(now)" >>"$marks"
    until_after 14; t=$(now); until_after 24; echo "rest $t $(now)" >>"$marks"
    # The rates from the timeline, read at each window's ends: the program's
    # and with the X server's.
    line+="$(awk 'NR == FNR {m[NR] = $0; n = NR; next}
      { t[FNR] = $1; c[FNR] = $2; x[FNR] = $3; rows = FNR }
      function at(tt, col,   i) { for (i = 1; i <= rows; i++) if (t[i] >= tt) return col == 2 ? c[i] : x[i]; return col == 2 ? c[rows] : x[rows] }
      END {
        for (k = 1; k <= n; k++) {
          split(m[k], w, " "); d = w[3] - w[2]
          p = (at(w[3], 2) - at(w[2], 2)) / 1e9 / d * 100
          q = (at(w[3], 3) - at(w[2], 3)) / 1e9 / d * 100
          if (w[1] == "idle" || w[1] == "drag") printf " %.3f %.3f", p, p + q; else printf " %.3f", p
        }
      }' "$marks" "$dir/timeline")"
  fi
  # The game's own frame log: the longest gap between two frames while
  # frames were due, from the first frame to the settled table.
  if [[ -s "$dir/frames" && "$settled" != none ]]; then
    local exec_at
    exec_at=$(fact "$dir" exec 1)
    line+=" $(awk -v t0="$exec_at" -v end="$settled" '
      { if (NR > 2 && !pw && $1 - t0 <= end && $1 - p > g) g = $1 - p; p = $1; pw = $3 }
      END {printf "%.1f", 1000 * g}' "$dir/frames")"
  else
    line+=" -"
  fi
  kill "$watch_pid" 2>/dev/null || true
  wait "$watch_pid" 2>/dev/null || true
  watch_pid=""
  echo "$line" >>"$out/runs.txt"
  echo "$line" >&2
}

{
  echo "# $(date -Is) $(uname -n), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "# program round launch_cpu_s settled_s first_frame_s rss_mb pss_mb idle_% idle+X_% drag_% drag+X_% clock_% hints_% after_hints_% gap_ms"
} >"$out/runs.txt"
n=${#programs[@]}
for prog in "${programs[@]}"; do
  [[ "$prog" == quiet ]] && continue
  one_run "$prog" 0
  if [[ "$prog" == game ]]; then
    # The settings of a first start with the music switched off: the one
    # boolean the first start wrote, renamed.
    # (VACUUM INTO writes the whole store in one file, its log included.)
    sqlite3 "$work/game-0/data/settings.sqlite" "DELETE FROM settings WHERE key <> 'first_time';
      UPDATE settings SET key = 'music_switch', value = 0; VACUUM INTO '$work/music-off.sqlite';"
  fi
done
for ((r = 1; r <= runs; r++)); do
  for ((j = 0; j < n; j++)); do one_run "${programs[$(((j + r - 1) % n))]}" "$r"; done
done
echo "# load at the end $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/runs.txt"

awk -v order="${programs[*]}" '
function median(a, n,    i, j, t) {
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) {t = a[i]; a[i] = a[j]; a[j] = t}
  return n == 0 ? "-" : n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function m(p, k) { return (p SUBSEP k) in med ? med[p, k] : "-" }
# The better (smaller) of GNOME'"'"'s and KDE'"'"'s.
function peer(k,    a, b) {
  a = m("aisleriot", k); b = m("kpat", k)
  if (a == "-") return b
  if (b == "-") return a
  return a < b ? a : b
}
function ratio(x, y) { return x == "-" || y == "-" || y <= 0 ? "-" : sprintf("%.2f", x / y) }
function aim(text, value, bound, unit) {
  printf "  %-52s %10s %-3s (aim %s %s)  %s\n", text, value == "-" ? "-" : sprintf("%.4g", value), unit, bound, unit,
    value == "-" ? "" : (value + 0 <= bound + 0 ? "met" : "not met")
}
/^#/ {print; next}
{ for (k = 3; k <= NF; k++) if ($k != "-") { cnt[$1, k]++; v[$1, k, cnt[$1, k]] = $k } }
END {
  np = split(order, prog, " ")
  split("||CPU from exec to the settled table (s)|exec to the settled table (s)|exec to the first frame (ms)|RSS after start (MB)|PSS after start (MB)|CPU of the fresh table left alone (%)|the same plus the X server (%)|CPU while dragging a card, 1280x720 (%)|the same plus the X server (%)|started game left alone, clock only (%)|automatic hints running, three showings (%)|after the hints, at rest (%)|longest frame gap, start to settled (ms)", name, "|")
  split("floor|one quad|freecell|music off|click 0.3 s|before|Aisleriot|KPat|Ace", label, "|")
  split("floor quad game quiet click before aisleriot kpat ace", key, " ")
  for (i = 1; i <= 9; i++) lab[key[i]] = label[i]
  for (p = 1; p <= np; p++) for (k = 3; k <= 15; k++) {
    c = cnt[prog[p], k]
    if (c == 0) continue
    for (i = 1; i <= c; i++) a[i] = v[prog[p], k, i]
    med[prog[p], k] = median(a, c)
  }
  printf "%-44s", "figure (median)"
  for (p = 1; p <= np; p++) printf " %10s", lab[prog[p]]
  printf " %10s\n", "÷ G/K best"
  for (k = 3; k <= 15; k++) {
    printf "%-44s", name[k]
    for (p = 1; p <= np; p++) {
      x = m(prog[p], k)
      printf " %10s", x == "-" ? "-" : (k == 5 ? sprintf("%.0f", 1000 * x) : sprintf("%.3f", x))
    }
    printf " %10s\n", ratio(m("game", k), peer(k))
  }
  print ""
  print "aims (the game'"'"'s medians; ratios to the peers'"'"' in this run)"
  aim("drag ÷ the better of Aisleriot and KPat", ratio(m("game", 10), peer(10)), "1.0", "×")
  aim("drag plus X server ÷ the better of theirs", ratio(m("game", 11), peer(11)), "1.0", "×")
  aim("automatic hints running, CPU", m("game", 13), "0.5", "%")
  aim("the same, music off", m("quiet", 13), "0.5", "%")
  aim("after three hints, CPU (the clock alone)", m("game", 14), "0.1", "%")
  aim("clock only, CPU", m("game", 12), "0.1", "%")
  aim("clock only, music off", m("quiet", 12), "0.1", "%")
  aim("at rest, music off, CPU", m("quiet", 8), "0.02", "%")
  aim("launch CPU, exec to the settled table", m("game", 3), "1.0", "s")
  aim("a click at 0.3 s: exec to the settled table", m("click", 4), "1.0", "s")
  x = m("game", 5); aim("first frame", x == "-" ? "-" : sprintf("%.0f", 1000 * x), "120", "ms")
  x = m("game", 6); q = m("quad", 6)
  aim("RSS above the one-quad window", x == "-" || q == "-" ? "-" : sprintf("%.1f", x - q), "25", "MB")
  aim("PSS ÷ Aisleriot'"'"'s", ratio(m("game", 7), m("aisleriot", 7)), "1.0", "×")
}' "$out/runs.txt" | tee "$out/summary.txt"
echo "every run: $out/runs.txt" >&2
