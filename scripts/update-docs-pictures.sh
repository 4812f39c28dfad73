#!/usr/bin/env bash
# Makes every picture in docs/ again from the running program (automation
# mode, offscreen), so they show the table and the dialogs as they are now:
#   scripts/update-docs-pictures.sh [--bin path/to/freecell] [--display :N] [picture.png ...]
# Without --bin it builds the release program (and the engine's demo, for
# the offscreen test scene) first. The turned-window picture needs Xvfb; it
# takes a free display number unless --display names one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=
demo=
args=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --bin) bin=$2; shift 2 ;;
    --demo) demo=$2; shift 2 ;;
    --display) args+=(--display "$2"); shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) args+=("$1"); shift ;;
  esac
done
if [[ -z $bin ]]; then
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DFREECELL_BENCH=OFF >/dev/null
  cmake --build "$root/build/release" -j"$jobs" --target freecell engine_sdl_demo >&2
  bin=$root/build/release/freecell
  demo=$root/build/release/engine_sdl_demo
fi
[[ -x $bin ]] || { echo "no program at $bin" >&2; exit 1; }
demo_args=()
[[ -n $demo ]] && demo_args=(--demo "$demo")
exec python3 "$root/scripts/docs_pictures.py" --bin "$bin" "${demo_args[@]}" --out "$root/docs" "${args[@]}"
