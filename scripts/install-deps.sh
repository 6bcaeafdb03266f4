#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need, when
# any is missing. Through sudo when not root.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev libpng-dev
    fonts-morisawa-bizud-gothic
    python3-fonttools
    xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox libx11-dev
    dbus at-spi2-core python3-pyatspi
    orca speech-dispatcher espeak-ng
    clang-14 libclang-rt-14-dev llvm-14
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
