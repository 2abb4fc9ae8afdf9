#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running railshot
# need, and only those that are missing: when everything is present it
# installs nothing and prints one line. Uses sudo when not root; without root
# or sudo it prints the missing packages and exits non-zero. Another install
# holding the package manager's lock is waited for (scripts/apt-wait.sh).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
source "$(dirname "${BASH_SOURCE[0]}")/apt-wait.sh"

PACKAGES=(
    # toolchain
    build-essential cmake pkg-config git
    # libraries the engine builds on
    libbullet-dev libglm-dev nlohmann-json3-dev libsdl2-dev libstb-dev
    fonts-dejavu-core
    # sound: OpenAL Soft (its runtime and data come with the headers)
    libopenal-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # drawing without a screen: Xvfb and Mesa's software GL
    xvfb xauth mesa-utils libgl1-mesa-dri libegl-dev libgles-dev
    # libOpenGL.so, which find_package(OpenGL COMPONENTS OpenGL) links; the
    # packages above do not pull it in on a bare system
    libopengl-dev
    # screenshots and scripts; xdotool drives the mouse in the window test
    imagemagick python3 xdotool
)

missing_packages() {
    local p status
    for p in "${PACKAGES[@]}"; do
        # dpkg-query fails for a package it has never heard of: that is missing too.
        status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
        if [[ "$status" != "install ok installed" ]]; then
            echo "$p"
        fi
    done
}

mapfile -t missing < <(missing_packages)
if ((${#missing[@]} == 0)); then
    echo "install-deps: all ${#PACKAGES[@]} packages already installed"
    exit 0
fi

echo "install-deps: missing: ${missing[*]}"

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    # sudo drops the environment, so the non-interactive setting goes through env.
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    echo "install-deps: not root and no sudo; install these packages first: ${missing[*]}" >&2
    exit 1
fi

install_missing() {
    apt_get install -y --no-install-recommends "${missing[@]}"
}

# The package lists are refreshed only when the install fails without it
# (a fresh machine may have none, or stale ones).
if ! install_missing; then
    echo "install-deps: install failed; refreshing package lists and retrying"
    apt_get update || true
    install_missing || true
fi

mapfile -t still_missing < <(missing_packages)
if ((${#still_missing[@]} > 0)); then
    echo "install-deps: could not install: ${still_missing[*]}" >&2
    exit 1
fi
echo "install-deps: installed ${#missing[@]} packages"
