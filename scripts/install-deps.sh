#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when any is missing, through
# sudo when not root:
#   scripts/install-deps.sh run       building and playing the game
#   scripts/install-deps.sh package   that, and building its Debian package
#   scripts/install-deps.sh windows   that, and the cross build of Wenderlow.exe
#   scripts/install-deps.sh web       that, and the browser build
#   scripts/install-deps.sh test      all of these, and everything the test suite uses
set -euo pipefail

# qt6-wayland: the game runs natively on a Wayland desktop. libdbus-1-dev:
# the bus guard reads bus addresses with libdbus's own parser.
run_packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libpng-dev zlib1g-dev
    qt6-wayland libdbus-1-dev
    fonts-morisawa-bizud-gothic
    python3-fonttools
)
package_packages=(
    build-essential debhelper dpkg-dev
)
# The Windows program is built by mingw-w64; its pictures and fonts still come
# from the host's tools (Qt's SVG renderer, fontTools), its icon is packed by
# icoutils. Its in-process
# expectations are built with it, in doctest.
windows_packages=(
    g++-mingw-w64-x86-64-posix
    icoutils
    libz-mingw-w64-dev
    nsis
    doctest-dev
)
# The browser build: Debian's Emscripten, its Node modules, fontTools' WOFF2
# writer, and the patch tool for Debian's sources of zlib and libpng; its
# tests drive Debian's Chromium with playwright-core from npm.
web_packages=(
    emscripten binaryen nodejs python3-brotli patch xz-utils
    chromium
)
# Chromium's setuid sandbox: where a normal user may not make user
# namespaces (many containers, chroots, hardened kernels), Chromium falls back
# to it, and without it refuses to start.
test_packages=(
    chromium-sandbox
    qt6-qpa-plugins
    xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox libx11-dev
    weston
    dbus at-spi2-core python3-pyatspi
    orca speech-dispatcher espeak-ng
    clang-14 libclang-rt-14-dev llvm-14
    lintian desktop-file-utils appstream fakeroot debootstrap
    wine wine64 python3-pil python3-numpy
    p7zip-full liblnk-utils locales
    valgrind
)

case "${1:-test}" in
    run) packages=("${run_packages[@]}") ;;
    package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
    windows) packages=("${run_packages[@]}" "${windows_packages[@]}") ;;
    web) packages=("${run_packages[@]}" "${web_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${package_packages[@]}" "${windows_packages[@]}"
                    "${web_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 run|package|windows|web|test" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
# npm comes with some builds of nodejs and is a package of its own in
# Debian's: install Debian's only where there is none.
case " ${packages[*]} " in
    *" nodejs "*) command -v npm >/dev/null || missing+=(npm) ;;
esac
# The browser build compiles Debian's own sources of zlib and libpng, which
# are fetched for the machine as the packages are installed.
needs_web_sources=
case "${1:-test}" in web|test) needs_web_sources=1 ;; esac
web_sources() {
    [ -n "$needs_web_sources" ] || return 0
    local here
    here=$(cd "$(dirname "$0")/.." && pwd)
    [ -f "$("$here/backends/web/fetch-png-sources.sh" --where)/libpng/pngread.c" ] && return 0
    echo "Fetching Debian's sources of zlib and libpng for the browser build..."
    "${as_root[@]}" "$here/backends/web/fetch-png-sources.sh"
}

# sudo drops most of the environment, DEBIAN_FRONTEND with it: hand it over
# as an argument so that debconf does not look for a terminal to ask on.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ] && { [ ${#missing[@]} -gt 0 ] || [ -n "$needs_web_sources" ]; }; then
    if ! command -v sudo >/dev/null; then
        echo "Installing needs root: run this as root, or install sudo and add yourself to its group." >&2
        exit 1
    fi
    as_root=(sudo "${as_root[@]}")
fi
if [ ${#missing[@]} -eq 0 ]; then
    web_sources
    exit 0
fi

echo "Installing: ${missing[*]}"
# Another package manager at work (a desktop's automatic updates, say) holds
# the package locks for a while: wait for it, up to ten minutes, and say so
# once, instead of failing at once.
apt_get() {
    local errors deadline=$((SECONDS + 600)) said=
    errors=$(mktemp)
    while true; do
        if "${as_root[@]}" apt-get "$@" 2>"$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return 0
        fi
        if grep -q -E 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' "$errors" \
                && [ "$SECONDS" -lt "$deadline" ]; then
            if [ -z "$said" ]; then
                echo "Another program is installing packages: waiting for it to finish (up to ten minutes)..."
                said=1
            fi
            sleep 5
            continue
        fi
        cat "$errors" >&2
        rm -f "$errors"
        return 1
    done
}
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
# Packages that add fonts after fontconfig's own trigger has run (the Type1
# folder of fonts-urw-base35) leave its system cache stale. A normal user
# cannot rewrite that cache, so every program started with a fresh HOME would
# rescan those folders; rebuild it now, as root.
if command -v fc-cache >/dev/null; then
    "${as_root[@]}" fc-cache --system-only
fi
web_sources
