#!/usr/bin/env bash
# The README's commands on a machine that has never seen the project.
#
# A minimal Debian bookworm root (debootstrap --variant=minbase, plus git and
# ca-certificates, as a newcomer's machine would be) gets a clone of this
# checkout's HEAD. Inside it scripts/run-game.sh installs what it needs,
# builds and deals a table headless; the tests that draw offscreen, start the
# program and talk to a desktop portal run; and the Debian package is packed
# and checked. A second such root installs that package alone and plays it
# headless and in a window on an X server that runs outside the root, so that
# nothing of this machine's own (Mesa above all) stands in for what the
# package has to bring.
#
#   scripts/check-fresh.sh [--jobs N] [--display N] [--pictures DIR] [--new-root]
#
# --jobs N runs everything in the roots on N processors, as on an N-core
# machine (nproc answers N there); by default they have all of this one's.
# --display N puts the window on :N (by default the first free one from :90),
# --pictures DIR keeps the three screenshots there.
#
# Needs root (debootstrap, chroot and mounts); without it, it says so and
# skips. The pristine root and the downloaded packages are kept under
# $FREECELL_FRESH_CACHE (default /var/cache/freecell-fresh), so later runs
# start in seconds; every run works on throw-away copies in /var/tmp, and
# --new-root bootstraps the pristine root again.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

jobs=$(nproc 2>/dev/null || echo 2)
cpus=()
display=
pictures=
new_root=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --jobs) jobs=${2:?--jobs takes a number}; cpus=(taskset -c "0-$((jobs - 1))"); shift 2 ;;
    --display) display=${2:?--display takes a number}; display=${display#:}; shift 2 ;;
    --pictures) pictures=${2:?--pictures takes a folder}; shift 2 ;;
    --new-root) new_root=1; shift ;;
    *) echo "usage: check-fresh.sh [--jobs N] [--display N] [--pictures DIR] [--new-root]" >&2; exit 2 ;;
  esac
done

if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-machine check skipped: it needs root (debootstrap, chroot and mounts); run it as root to check"
  exit 0
fi

cache=${FREECELL_FRESH_CACHE:-/var/cache/freecell-fresh}
# Empty: debootstrap's own default mirror.
mirror=${FREECELL_FRESH_MIRROR:-}
suite=bookworm
pristine=$cache/$suite
started=$SECONDS
fail() {
  echo "fresh-machine check FAILED: $*" >&2
  exit 1
}
stage() { echo "== fresh: $* ($((SECONDS - started)) s)"; }

# What this check itself runs on the host.
for tool in debootstrap Xvfb python3 git; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    bash "$repo/scripts/install-deps.sh" --fresh-check
    break
  fi
done

if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
  echo "fresh-machine check: uncommitted changes are not checked, only HEAD ($(git -C "$repo" rev-parse --short HEAD))"
fi

mkdir -p "$cache/archives/partial" "$cache/debootstrap"
# One check at a time shares the cache (its roots and apt's archive lock).
exec 9>"$cache/lock"
if ! flock -n 9; then
  echo "fresh-machine check: waiting for another one to finish (up to 60 min)"
  flock -w 3600 9 || fail "another fresh-machine check held $cache/lock for an hour"
fi

work=
bootstrapping=
debootstrap_pid=
xvfb_pid=
# Every mount under DIR, deepest first.
mounts_under() {
  awk -v dir="$1/" 'index($5, dir) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
# Ends what still runs inside a root under DIR, so its mounts can go.
stop_processes_under() {
  local p root
  for p in /proc/[0-9]*; do
    root=$(readlink "$p/root" 2>/dev/null) || continue
    if [[ $root == "$1"/* ]]; then kill -KILL "${p#/proc/}" 2>/dev/null || true; fi
  done
}
unmount_under() {
  local m
  stop_processes_under "$1"
  for m in $(mounts_under "$1"); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  [[ -z $(mounts_under "$1") ]]
}
cleanup() {
  local status=$?
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  # A root half made is never used: the next run bootstraps it again.
  if [[ -n $bootstrapping ]]; then
    if [[ -n $debootstrap_pid ]]; then kill -KILL "$debootstrap_pid" 2>/dev/null || true; fi
    if unmount_under "$bootstrapping"; then rm -rf --one-file-system "$bootstrapping"; fi
  fi
  if [[ -n $work ]]; then
    if unmount_under "$work"; then
      rm -rf --one-file-system "$work"
    else
      echo "fresh-machine check: could not unmount everything under $work; left in place:" >&2
      mounts_under "$work" >&2
      status=1
    fi
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the pristine root ---------------------------------------------------------
if [[ $new_root -eq 1 || ! -d $pristine ]]; then
  stage "bootstrapping a minimal Debian $suite root in $pristine"
  if [[ -d $pristine.new ]]; then
    unmount_under "$pristine.new" || fail "mounts left under $pristine.new"
    rm -rf --one-file-system "$pristine.new"
  fi
  bootstrapping=$pristine.new
  debootstrap --variant=minbase --include=git,ca-certificates --cache-dir="$cache/debootstrap" \
    "$suite" "$pristine.new" ${mirror:+"$mirror"} >"$cache/debootstrap.log" 2>&1 9>&- &
  debootstrap_pid=$!
  if ! wait "$debootstrap_pid"; then
    tail -n 30 "$cache/debootstrap.log" >&2
    fail "debootstrap could not make the root (log: $cache/debootstrap.log)"
  fi
  rm -rf --one-file-system "$pristine"
  mv "$pristine.new" "$pristine"
  bootstrapping=
fi

work=$(mktemp -d /var/tmp/freecell-fresh.XXXXXX)

# A copy of the pristine root, with what a running system has mounted and
# the shared archive of downloaded packages.
make_root() {
  local root=$work/$1
  cp -a "$pristine" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  if [[ -e /etc/resolv.conf ]]; then cp -L --remove-destination /etc/resolv.conf "$root/etc/resolv.conf"; fi
  in_root "$1" chown -R _apt:root /var/cache/apt/archives/partial
}
# Runs a command in a root, as its root user, in a login-like environment
# that carries nothing over from this machine's. It runs in the background
# and is waited for: bash runs a trap only once a foreground command is
# done, and an interrupted check has to clean up at once.
#   in_root [--input FILE] ROOT COMMAND...
in_root() {
  local input=/dev/null name
  if [[ $1 == --input ]]; then
    input=$2
    shift 2
  fi
  name=$1
  shift
  "${cpus[@]}" chroot "$work/$name" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" <"$input" 9>&- &
  wait $!
}
# Past the splash (3.5 s) and the deal (1.6 s): the table's state and a
# screenshot of it, as a file of commands.
table_script() {
  printf '%s\n' '{"cmd":"advance","seconds":6}' '{"cmd":"state"}' \
    "{\"cmd\":\"screenshot\",\"path\":\"$1\"}" '{"cmd":"quit"}' >"$2"
}
# Judges the answers to table_script: a dealt table, and a screenshot that
# shows it.
check_table() {
  local what=$1 root=$work/$2 answers=$3 picture=$4 log=$5
  if [[ $(sed -n 2p "$answers" | grep -o '"face"' | wc -l) -ne 52 ]] ||
     ! sed -n 2p "$answers" | grep -q '"gameState":3'; then
    cat "$log" >&2
    fail "$what: no dealt table (answers: $(head -c 400 "$answers"))"
  fi
  sed -n 3p "$answers" | grep -q '"ok":true' || { cat "$log" >&2; fail "$what: no screenshot: $(sed -n 3p "$answers")"; }
  if grep -E 'MESA-LOADER|Failed loading|no offscreen renderer|cannot open a window' "$log" >&2; then
    fail "$what: the program could not draw (log above)"
  fi
  sed -n 2p "$answers" >"$work/state.json"
  if [[ -n $pictures ]]; then mkdir -p "$pictures" && cp "$root$picture" "$pictures/"; fi
  python3 "$repo/scripts/check-table-picture.py" "$root$picture" "$work/state.json" || fail "$what: the screenshot is not the table"
}

# --- a newcomer's machine: install, build, test, pack ------------------------------
stage "copying the root, cloning $(git -C "$repo" rev-parse --short HEAD) into it"
make_root build
head=$(git -C "$repo" rev-parse HEAD)
git clone --quiet --no-checkout "$repo" "$work/build/root/freecell"
git -C "$work/build/root/freecell" checkout --quiet --detach "$head"

stage "scripts/run-game.sh (installs the packages, builds, deals a table headless)"
table_script /tmp/run-game.png "$work/run-game.in"
in_root --input "$work/run-game.in" build /bin/bash -c 'cd /root/freecell && scripts/run-game.sh --automation --headless --data-dir /tmp/fc' \
  >"$work/run-game.out" 2>"$work/run-game.log" ||
  { tail -n 60 "$work/run-game.log" >&2; fail "scripts/run-game.sh"; }
check_table "scripts/run-game.sh" build "$work/run-game.out" /tmp/run-game.png "$work/run-game.log"

stage "building the tests"
in_root build /bin/bash -c "cd /root/freecell && cmake --build build/release -j$jobs --target freecell_tests" \
  >"$work/build-tests.log" 2>&1 || { tail -n 60 "$work/build-tests.log" >&2; fail "building the tests"; }

# The tests that draw offscreen, start the built program (headless and in a
# window on an Xvfb of the root's own), talk to a stand-in desktop portal
# over D-Bus and install the build: the parts a missing package breaks.
subset='^(GlRendererTest|SceneOffscreenTest|DamageRenderTest|SdlBackendTest|PortalChooserTest|ProgramTest|WindowResizeTest)\.|^InstalledTree'
stage "running the tests that draw, start the program and use D-Bus"
if ! in_root build /bin/bash -c "cd /root/freecell && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
       ctest --test-dir build/release --output-on-failure -j$jobs --timeout 300 -R '$subset'" >"$work/ctest.log" 2>&1; then
  tail -n 80 "$work/ctest.log" >&2
  fail "tests failed in the fresh root"
fi
if grep -E 'Skipped|Not Run|No tests were found' "$work/ctest.log" >&2; then
  fail "tests skipped in the fresh root: something they need is not installed"
fi
grep -E 'tests passed' "$work/ctest.log"

stage "packing the Debian package"
in_root build /bin/bash -c 'cd /root/freecell && scripts/check-package.sh build/release /root/deb' \
  >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; fail "scripts/check-package.sh"; }
tail -n 1 "$work/package.log"
debs=("$work"/build/root/deb/freecell_*.deb)
[[ -f ${debs[0]} ]] || fail "no package was made"
cp "${debs[0]}" "$work/"
deb=$(basename "${debs[0]}")
# An optimised build's package, unlike the test build's: its program must be
# hardened as Debian's are (lintian runs here, as the root has none).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning --display-info "$work/$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings on the release package"; }
  if grep -E 'hardening-' "$work/lintian.log" >&2; then fail "the release program is not hardened"; fi
  echo "lintian: no error, no warning, no hardening left out"
fi
stop_processes_under "$work/build"

# --- a second machine: the package alone ---------------------------------------------
stage "installing $deb alone in a new copy of the root"
make_root play
cp "$work/$deb" "$work/play/root/"
in_root play /bin/bash -c "export DEBIAN_FRONTEND=noninteractive; apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends /root/$deb" >"$work/install.log" 2>&1 ||
  { tail -n 40 "$work/install.log" >&2; fail "apt-get install ./$deb"; }
echo "$(grep -c '^Setting up' "$work/install.log") packages set up"

stage "/usr/games/freecell --automation --headless"
table_script /tmp/headless.png "$work/headless.in"
in_root --input "$work/headless.in" play /usr/games/freecell --automation --headless --data-dir /tmp/fc-headless \
  >"$work/headless.out" 2>"$work/headless.log" ||
  { cat "$work/headless.log" >&2; fail "the installed program, headless"; }
check_table "the installed program, headless" play "$work/headless.out" /tmp/headless.png "$work/headless.log"

# The X server runs here, outside the root: the root gets its socket and
# nothing else of this machine's.
if [[ -z $display ]]; then
  display=90
  while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
fi
# Started as the menu entry starts it.
program=$(sed -n 's/^Exec=//p' "$work/play/usr/share/applications/org.freecell.FreeCell.desktop")
[[ -x $work/play$program ]] || fail "the menu entry's Exec=$program is not the installed program"
stage "$program --automation in a window on :$display"
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 9>&- &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -S /tmp/.X11-unix/X$display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb :$display did not start"; }
  sleep 0.1
done
[[ -S /tmp/.X11-unix/X$display ]] || fail "Xvfb :$display did not start"
mkdir -p "$work/play/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$work/play/tmp/.X11-unix"
table_script /tmp/window.png "$work/window.in"
in_root --input "$work/window.in" play /usr/bin/env DISPLAY=":$display" "$program" --automation --data-dir /tmp/fc-window \
  >"$work/window.out" 2>"$work/window.log" ||
  { cat "$work/window.log" >&2; fail "the installed program, in a window"; }
check_table "the installed program, in a window" play "$work/window.out" /tmp/window.png "$work/window.log"
if ! grep 'SdlBackend: OpenGL' "$work/window.log" | grep -vq offscreen; then
  cat "$work/window.log" >&2
  fail "the installed program drew offscreen, not in a window"
fi

stage "done"
echo "fresh-machine check passed in $((SECONDS - started)) s: on a minimal $suite root the run command deals a table, the tests that draw pass, and the package alone plays headless and in a window"
