#!/usr/bin/env bash
# Builds the browser version into build/web/site (installing what is
# missing, then the libraries from Debian's sources into their cache, then
# the program): what scripts/run-web.sh serves and the browser tests play.
# Prints the site folder as its last line.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh --web >&2
deps="$(bash scripts/web/build-deps.sh | tail -n 1)"
# Debian's emscripten finds its JavaScript parser in Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs=$(nproc 2>/dev/null || echo 2)
if [[ ! -f build/web/CMakeCache.txt ]] || ! grep -qxF "FREECELL_WEB_DEPS:PATH=$deps" build/web/CMakeCache.txt; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DFREECELL_WEB_DEPS="$deps" >/dev/null
fi
cmake --build build/web -j"$jobs" >&2
echo "$PWD/build/web/site"
