#!/usr/bin/env bash
# Builds the game (installing what is missing) and starts it; arguments go
# through to the program (see docs/desktop.md). What the build prints goes to
# standard error: standard output is the program's, and carries the answers
# of --automation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFREECELL_BENCH=OFF >/dev/null
cmake --build build/release -j"$jobs" --target freecell >&2
exec build/release/freecell "$@"
