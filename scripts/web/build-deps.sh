#!/usr/bin/env bash
# Builds the libraries the browser version links, for WebAssembly, from
# Debian's source packages, into a cache outside the work tree, and prints
# the prefix they were installed under (the last line of standard output).
#
#   scripts/web/build-deps.sh            # build what is missing, print the prefix
#   scripts/web/build-deps.sh --print    # print the prefix only (nothing is built)
#
# Emscripten's own ports download their sources at build time, which a
# machine without that network access cannot do; Debian's source packages
# come through apt like everything else. The cache is keyed by the library
# versions, the compiler's version and this script itself, so a second run
# (and every CI run on the same machine) takes no time, and any change to a
# recipe here builds afresh beside the old prefix.
#
# FREECELL_WEB_CACHE names the cache folder (default
# ${XDG_CACHE_HOME:-~/.cache}/freecell-web). Needs emcc, node, cmake, ninja,
# tclsh (SQLite's amalgamation), gperf and Perl's Path::Tiny and Template
# (Freecell Solver's generated sources): scripts/install-deps.sh --web
# installs them.
set -Eeuo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
print_only=0
[[ "${1:-}" == "--print" ]] && print_only=1

# The versions of bookworm's source packages; apt-get source takes exactly
# these, so a point release upstream never changes a cached build silently.
declare -A VERSION=(
  [libsdl2]="2.26.5+dfsg-1"
  [libsdl2-image]="2.6.3+dfsg-1"
  [sqlite3]="3.40.1-2+deb12u2"
  [freetype]="2.12.1+dfsg-5+deb12u4"
  [zlib]="1:1.2.13.dfsg-1"
  [tinyxml2]="9.0.0+dfsg-3.1"
  [mpg123]="1.31.2-1+deb12u1"
  [freecell-solver]="5.0.0-2"
  [nlohmann-json3]="3.11.2-2"
)
PACKAGES=(zlib sqlite3 freetype tinyxml2 mpg123 libsdl2 libsdl2-image freecell-solver nlohmann-json3)

# Debian's emscripten finds its JavaScript parser (acorn) in Debian's node
# module folder.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcc_version="$(emcc -dumpversion 2>/dev/null || true)"
if [[ -z "$emcc_version" ]]; then
  echo "build-deps: emcc was not found (scripts/install-deps.sh --web installs Debian's emscripten)" >&2
  exit 1
fi

cache_root="${FREECELL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/freecell-web}"
key_text="emcc-$emcc_version"
for p in "${PACKAGES[@]}"; do key_text+=" $p=${VERSION[$p]}"; done
key_text+=" $(sha256sum "$0" | cut -c1-16)"
# FREECELL_WEB_KEY pins the key while this script itself is being worked on.
key="${FREECELL_WEB_KEY:-$(printf '%s' "$key_text" | sha256sum | cut -c1-16)}"
prefix="$cache_root/deps-$key"

if [[ -f "$prefix/.complete" || "$print_only" == 1 ]]; then
  echo "$prefix"
  exit 0
fi

jobs="${FREECELL_WEB_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
# An interrupted build resumes: each finished step leaves a stamp in $work.
work="$cache_root/work-$key"
mkdir -p "$work/src" "$prefix/include" "$prefix/lib"
log="$work/build.log"
echo "build-deps: building the browser's libraries into $prefix (log: $log)" >&2
start=$SECONDS

# Every object shares one memory between threads, so every library is
# compiled for threads; -O2 keeps the solver and the decoders quick.
CFLAGS_WEB="-O2 -pthread"

# CMake runs the test programs of try_run through node; emcmake's default
# answer makes every one "return" 9, which gives mpg123 wrong type sizes and
# sends Freecell Solver's configure round in a loop. Debian's node 20 runs
# this compiler's output only without its experimental fetch.
emulator="$work/node-emulator"
cat > "$emulator" <<'EOF'
#!/bin/sh
exec node --no-experimental-fetch "$@"
EOF
chmod +x "$emulator"

cmake_web() {
  local src="$1" build="$2"
  shift 2
  # Some configure steps (Freecell Solver's generated tables) write into the
  # folder cmake runs in: that is the build folder.
  mkdir -p "$build"
  cd "$build"
  emcmake cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$CFLAGS_WEB" \
    -DCMAKE_CXX_FLAGS="$CFLAGS_WEB" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@" >>"$log" 2>&1
  cd "$work"
}

fetch() {
  local pkg="$1"
  # A bookworm deb-src entry is what apt-get source needs; the machine's
  # sources list may carry only binary entries.
  if ! apt-cache showsrc "$pkg" 2>/dev/null | grep -qxF "Version: ${VERSION[$pkg]}"; then
    echo "build-deps: no source entry for $pkg ${VERSION[$pkg]}; run scripts/install-deps.sh --web (it adds bookworm's deb-src)" >&2
    exit 1
  fi
  (cd "$work/src" && apt-get source -qq "$pkg=${VERSION[$pkg]}" >>"$log" 2>&1)
}

srcdir() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

step() { echo "build-deps: $1 ($(( SECONDS - start )) s)" >&2; }

fail() {
  echo "build-deps: $1 failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}
trap 'fail "the build"' ERR

# Runs one step unless an earlier, interrupted run finished it.
run() {
  local name="$1"
  shift
  [[ -f "$work/.done-$name" ]] && return 0
  "$@"
  touch "$work/.done-$name"
  step "$name"
}

fetch_all() {
  rm -rf "$work/src" && mkdir -p "$work/src"
  for p in "${PACKAGES[@]}"; do fetch "$p"; done
}

# zlib: the dfsg tree lacks win32/zlib1.rc, which its CMake wants; the
# library is a dozen C files.
build_zlib() (
  cd "$(srcdir zlib)"
  objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc $CFLAGS_WEB -DHAVE_UNISTD_H -c "$f.c" -o "$work/$f.o"
    objs+=("$work/$f.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp zlib.h zconf.h "$prefix/include/"
) >>"$log" 2>&1

# SQLite: the amalgamation is made natively (tclsh), then compiled. The
# saved-game writer is a thread of its own, so SQLite keeps its locking.
# WAL needs shared memory over a mapped file, which the browser's file
# system does not keep; the store falls back to a rollback journal.
build_sqlite() (
  cd "$(srcdir sqlite3)"
  rm -rf native && mkdir native && cd native
  ../configure --disable-tcl >/dev/null
  make -j"$jobs" sqlite3.c >/dev/null
  emcc $CFLAGS_WEB -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_OMIT_DEPRECATED -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0 \
    -c sqlite3.c -o "$work/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
) >>"$log" 2>&1

# FreeType against the zlib above: its bundled copy would clash with it at
# link time.
build_freetype() {
  cmake_web "$(srcdir freetype)" "$work/freetype" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  cmake --build "$work/freetype" -j"$jobs" --target install >>"$log" 2>&1
}

build_tinyxml2() (
  cd "$(srcdir tinyxml2)"
  em++ $CFLAGS_WEB -c tinyxml2.cpp -o "$work/tinyxml2.o"
  emar rcs "$prefix/lib/libtinyxml2.a" "$work/tinyxml2.o"
  cp tinyxml2.h "$prefix/include/"
) >>"$log" 2>&1

# mpg123's CMake port calls check_type_size without including its module
# (a native build happens to pull it in through another one).
build_mpg123() {
  printf 'include(CheckTypeSize)\n' > "$work/mpg123-include.cmake"
  cmake_web "$(srcdir mpg123)/ports/cmake" "$work/mpg123" \
    -DCMAKE_PROJECT_INCLUDE="$work/mpg123-include.cmake" \
    -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DNETWORK=OFF -DIPV6=OFF
  cmake --build "$work/mpg123" -j"$jobs" --target install >>"$log" 2>&1
}

# SDL: video through a canvas (WebGL), events from the page, audio through
# Web Audio, threads from pthreads.
build_sdl2() {
  cmake_web "$(srcdir libsdl2)" "$work/sdl2" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=ON -DSDL_PTHREADS=ON
  cmake --build "$work/sdl2" -j"$jobs" --target install >>"$log" 2>&1
}

# SDL_image with its bundled stb_image (PNG and JPEG in), tiny_jpeg and
# miniz (JPEG and PNG out); no codec library is needed.
build_sdl2_image() {
  cmake_web "$(srcdir libsdl2-image)" "$work/sdl2-image" \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  cmake --build "$work/sdl2-image" -j"$jobs" --target install >>"$log" 2>&1
}

# Freecell Solver as Debian configures it (the same verdicts as the
# desktop's library), its library only; libm comes with the C library here.
# Emscripten links nothing dynamically, so its "shared" library is the
# static one (a second, static target would write the same file).
build_fcs() {
  cmake_web "$(srcdir freecell-solver)" "$work/fcs" \
    -DFCS_WITH_TEST_SUITE=OFF -DFCS_BUILD_DOCS=OFF -DBUILD_STATIC_LIBRARY=OFF -DLIBM_LIB=-lm \
    -DFCS_AVOID_TCMALLOC=ON
  cmake --build "$work/fcs" -j"$jobs" --target freecell-solver >>"$log" 2>&1
  cp "$work/fcs/libfreecell-solver.a" "$prefix/lib/"
  mkdir -p "$prefix/include/freecell-solver"
  cp "$(srcdir freecell-solver)"/include/freecell-solver/*.h \
    "$(srcdir freecell-solver)"/patsolve/patsolve/include/freecell-solver/fcs_pats_xy_param.h \
    "$prefix/include/freecell-solver/"
  if compgen -G "$work/fcs/include/freecell-solver/*.h" >/dev/null; then
    cp "$work/fcs"/include/freecell-solver/*.h "$prefix/include/freecell-solver/"
  fi
}

build_json() { cp -r "$(srcdir nlohmann-json3)/single_include/nlohmann" "$prefix/include/"; }

run sources fetch_all
run zlib build_zlib
run sqlite build_sqlite
run freetype build_freetype
run tinyxml2 build_tinyxml2
run mpg123 build_mpg123
run sdl2 build_sdl2
run sdl2-image build_sdl2_image
run freecell-solver build_fcs
run nlohmann-json build_json

printf '%s\n' "$key_text" > "$prefix/.complete"
rm -rf "$work"
# Builds under older keys are of no further use.
for old in "$cache_root"/deps-* "$cache_root"/work-*; do
  [[ "$old" == "$prefix" || ! -e "$old" ]] || rm -rf "$old"
done
echo "build-deps: done in $(( SECONDS - start )) s" >&2
echo "$prefix"
