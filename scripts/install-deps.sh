#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need.
# As root (or through sudo) it uses apt-get; otherwise it names what is
# missing and stops, so nothing half-installs behind the user's back.
# Another package manager holding dpkg's lock (an unattended upgrade, apt in
# another terminal) is waited for, up to FREECELL_APT_WAIT seconds (600 by
# default), instead of failing at once.
set -euo pipefail

# Build and test toolchain, the libraries the engine links, the font the
# text measurer and renderer share, Mesa's EGL/GLES for offscreen frames,
# xdg-open, which opens the app wall's web page, zenity, the file chooser
# where no desktop portal answers, what packs and checks the Debian package
# (dpkg-shlibdeps, file for CPack, the menu-entry and AppStream validators),
# the X server a test opens a real window on (and xdotool, which types into
# it), and the bus daemon a stand-in desktop portal is tested on. Clang
# builds the suite a second time; clang-format checks the code's layout.
PACKAGES=(
  build-essential clang clang-format cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev zlib1g-dev libfreetype-dev
  libtinyxml2-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-image-dev libmpg123-dev
  libjpeg-dev libpng-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  fonts-wqy-microhei
  libfreecell-solver-dev freecell-solver-bin
  libdbus-1-dev
  xdg-utils zenity
  dpkg-dev file desktop-file-utils appstream
  xvfb xdotool dbus-daemon
)
# Only the asset generator needs these; ask for them with --generator.
GENERATOR_PACKAGES=(python3 python3-pil python3-numpy python3-cairo sox lame libsox-fmt-mp3 fonts-dejavu-core sqlite3)
# Only bench/ProgramFigures.sh and bench/IdleCpu.sh --x11 need these; --bench.
# The other desktop FreeCell games are measured beside ours (KDE's needs a
# session bus); program_watch reads the window through Xlib.
BENCH_PACKAGES=(xdotool sqlite3 libx11-dev dbus-daemon aisleriot kpat ace-of-penguins)
# What scripts/check-fresh.sh runs on this machine itself; --fresh-check.
FRESH_CHECK_PACKAGES=(debootstrap xvfb python3 git)
# The browser version (scripts/run-web.sh and its tests; --web): the
# compiler, what builds its libraries from Debian's sources (ninja, tclsh
# for SQLite's amalgamation, gperf and two Perl modules for Freecell
# Solver's generated sources), the font subsetter, and the browser the
# tests drive. Its libraries themselves come as source packages, which
# need a deb-src entry (added below when missing).
WEB_PACKAGES=(emscripten node-acorn ninja-build tcl gperf libpath-tiny-perl libtemplate-perl dpkg-dev
  python3-fonttools chromium)

want=("${PACKAGES[@]}")
for option in "$@"; do
  case "$option" in
    --generator) want+=("${GENERATOR_PACKAGES[@]}") ;;
    --bench) want+=("${BENCH_PACKAGES[@]}") ;;
    --fresh-check) want+=("${FRESH_CHECK_PACKAGES[@]}") ;;
    --web) want+=("${WEB_PACKAGES[@]}"); web=1 ;;
  esac
done
# npm comes with Node.js from some sources and as a package of its own
# from Debian's.
if [[ ${web:-0} == 1 ]] && ! command -v npm >/dev/null 2>&1; then want+=(npm); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Debian's source packages of the browser's libraries (scripts/web/build-deps.sh).
need_sources=0
if [[ ${web:-0} == 1 ]] && ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
  need_sources=1
fi

if [[ ${#missing[@]} -eq 0 && $need_sources -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo)
else
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  fi
  if [[ $need_sources -eq 1 ]]; then
    echo "Missing: a deb-src entry for bookworm (the browser's libraries are built from Debian's sources)" >&2
  fi
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
wait_limit=${FREECELL_APT_WAIT:-600}
deadline=$((SECONDS + wait_limit))
told=0
# apt-get, again every few seconds while another package manager holds one
# of its locks (dpkg's, the package lists', the download folder's).
apt_get() {
  local errors
  errors=$(mktemp)
  while true; do
    if "${SUDO[@]}" apt-get "$@" 2>"$errors"; then
      rm -f "$errors"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$errors" ||
       ((SECONDS >= deadline)); then
      cat "$errors" >&2
      if ((SECONDS >= deadline)); then
        echo "install-deps: another package manager still held the lock after ${wait_limit} s" >&2
      fi
      rm -f "$errors"
      return 1
    fi
    if ((told == 0)); then
      holder=$(grep -oE 'held by process [0-9]+( \([^)]*\))?' "$errors" | head -n 1 || true)
      echo "install-deps: another package manager holds the lock${holder:+ ($holder)}; waiting for it, up to ${wait_limit} s" >&2
      told=1
    fi
    sleep 3
  done
}
if [[ $need_sources -eq 1 ]]; then
  src_list=/etc/apt/sources.list.d/freecell-bookworm-src.sources
  # The same archive the machine's own bookworm packages come from.
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
    awk '$2 == "bookworm" { print $1; exit }')
  if [[ -z "$mirror" ]]; then
    echo "install-deps: no bookworm archive is configured for apt, so no deb-src entry can be added" >&2
    exit 1
  fi
  echo "install-deps: adding bookworm's source packages to apt (deb-src $mirror, in $src_list) for the browser's libraries" >&2
  printf '%s\n' "Types: deb-src" "URIs: $mirror" "Suites: bookworm bookworm-updates" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${SUDO[@]}" tee "$src_list" >/dev/null
fi
if [[ ${#missing[@]} -gt 0 ]]; then echo "install-deps: installing ${missing[*]}" >&2; fi
apt_get update -qq
if [[ ${#missing[@]} -gt 0 ]]; then apt_get install -y -qq --no-install-recommends "${missing[@]}"; fi
