#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need.
# As root (or through sudo) it uses apt-get; otherwise it names what is
# missing and stops, so nothing half-installs behind the user's back.
set -euo pipefail

# Build and test toolchain, the libraries the engine links, the font the
# text measurer and renderer share, Mesa's EGL/GLES for offscreen frames,
# xdg-open, which opens the app wall's web page, what packs and checks the
# Debian package (dpkg-shlibdeps, the menu-entry and AppStream validators),
# and the X server a test opens a real window on.
PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev zlib1g-dev libfreetype-dev
  libtinyxml2-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-image-dev libmpg123-dev
  libjpeg-dev libpng-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  fonts-wqy-microhei
  libfreecell-solver-dev freecell-solver-bin
  libdbus-1-dev
  xdg-utils
  dpkg-dev desktop-file-utils appstream
  xvfb
)
# Only the asset generator needs these; ask for them with --generator.
GENERATOR_PACKAGES=(python3 python3-pil python3-numpy python3-cairo sox lame libsox-fmt-mp3 fonts-dejavu-core sqlite3)
# Only bench/ProgramFigures.sh and bench/IdleCpu.sh --x11 need these; --bench.
# The other desktop FreeCell games are measured beside ours (KDE's needs a
# session bus); program_watch reads the window through Xlib.
BENCH_PACKAGES=(xdotool sqlite3 libx11-dev dbus aisleriot kpat ace-of-penguins)

want=("${PACKAGES[@]}")
for option in "$@"; do
  case "$option" in
    --generator) want+=("${GENERATOR_PACKAGES[@]}") ;;
    --bench) want+=("${BENCH_PACKAGES[@]}") ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo)
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
