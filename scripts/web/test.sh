#!/usr/bin/env bash
# The browser version's tests: builds the page (installing what is missing,
# as the other scripts do), serves it and plays it in headless Chromium
# (tests/web). The table is compared with the desktop program's own frame
# of the same deal, from the program FREECELL_PROGRAM names (default
# build/test/freecell; without it that one test is skipped).
#
# Where the browser's toolchain cannot be had (no Emscripten or Chromium
# and no way to install them), it says so in one line and passes: the rest
# of the suite does not depend on it.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! bash scripts/install-deps.sh --web >&2; then
  echo "== browser version: skipped (Emscripten, Chromium or Debian's source packages could not be installed; see above)"
  exit 0
fi
for tool in emcc chromium npm node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "== browser version: skipped ($tool is not installed)"
    exit 0
  fi
done

site="$(bash scripts/web/build.sh | tail -n 1)"
# playwright-core drives the installed Chromium; it downloads no browser.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
export FREECELL_WEB_SITE="$site"
export FREECELL_PROGRAM="${FREECELL_PROGRAM:-$PWD/build/test/freecell}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec node --test --test-concurrency=1 tests/web/
