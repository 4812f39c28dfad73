#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: a normal build and an
# AddressSanitizer + UBSan build. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=offscreen
# A leaking test fails; UBSan findings are fatal (see -fno-sanitize-recover).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_suite() {
  local dir=$1
  shift
  # Unoptimised with line tables only: the quickest build that still gives
  # readable sanitizer stacks (the suite runs in seconds either way).
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}

status=0
echo "== build and test"
run_suite build/test || status=1
echo "== Debian package"
# Packed from the test build: the same install rules as a release, without
# a second optimised build.
bash scripts/check-package.sh build/test || status=1
echo "== build and test (AddressSanitizer + UBSan)"
run_suite build/asan -DFREECELL_SANITIZE=ON -DFREECELL_BENCH=OFF || status=1
exit $status
