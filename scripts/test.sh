#!/usr/bin/env bash
# Checks the code's layout, then builds everything and runs the whole test
# suite three times: a GCC build, a Clang build and an AddressSanitizer +
# UBSan build; after the first it also plays the browser version and packs
# and checks the Debian package. Every build stops on any warning. Stops at
# the first step that fails, naming it.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "scripts/test.sh: $*" >&2
  exit 1
}

bash scripts/install-deps.sh || fail "installing the Debian packages failed (see above)"

jobs=$(nproc 2>/dev/null || echo 2)
export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=offscreen
# A leaking test fails; UBSan findings are fatal (see -fno-sanitize-recover).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each step's failure ends the run: what comes after a failed configure or
# build would only bury the first error under its own.
run_suite() {
  local dir=$1
  shift
  # Unoptimised with line tables only: the quickest build that still gives
  # readable sanitizer stacks (the suite runs in seconds either way).
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" "$@" >/dev/null ||
    fail "configuring $dir failed (the CMake error above names what is missing)"
  cmake --build "$dir" -j"$jobs" || fail "building $dir failed"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 || fail "tests failed in $dir"
}

echo "== layout (clang-format)"
# The layout .clang-format describes, so a change's diff holds its change
# and nothing of its editor's habits.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror ||
  fail "files above are not laid out as .clang-format says: run clang-format -i on them"
echo "== build and test"
run_suite build/test
echo "== browser version (headless Chromium)"
# After the normal build: its program draws the frame the page is compared with.
bash scripts/web/test.sh || fail "the browser version's tests failed"
echo "== Debian package"
# Packed from the test build: the same install rules as a release, without
# a second optimised build (scripts/check-fresh.sh packs and checks a
# release build).
bash scripts/check-package.sh build/test || fail "the Debian package check failed"
echo "== build and test (Clang)"
# What one compiler accepts and the other refuses is a portability fault
# waiting for the next platform (the browser build compiles with Clang).
run_suite build/clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "== build and test (AddressSanitizer + UBSan)"
run_suite build/asan -DFREECELL_SANITIZE=ON -DFREECELL_BENCH=OFF
