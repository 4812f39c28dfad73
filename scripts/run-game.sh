#!/usr/bin/env bash
# Builds the game (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFREECELL_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" --target freecell 2>/dev/null || true
if [[ ! -x build/release/freecell ]]; then
  echo "The desktop program is not there yet: the engine builds, but the table scene and the"
  echo "desktop host have not landed. See README.md."
  exit 1
fi
exec build/release/freecell "$@"
