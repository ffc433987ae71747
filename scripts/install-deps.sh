#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building (and, with --tests, testing,
# --bench, benchmarking, or --debian, the package's build in a clean chroot,
# packaging/build-in-chroot.sh) needs, and only those that are missing.
set -euo pipefail

packages=(cmake make g++ qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core zlib1g-dev dpkg-dev)
for arg in "$@"; do
    case "$arg" in
        --tests) packages+=(xvfb xdotool x11-utils util-linux desktop-file-utils dpkg-dev file libx11-dev python3 imagemagick openbox
                           weston qt6-wayland dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi orca
                           acl attr fusefat dosfstools fuse3 libfuse3-dev pkg-config xfsprogs e2fsprogs uidmap git lintian zsh tiled strace xclip tmux bash-completion
                           devscripts appstream appstream-compose debhelper
                           clang libclang-rt-14-dev clang-format) ;;
        --debian) packages+=(mmdebstrap lintian autopkgtest diffoscope-minimal git) ;;
        --bench) packages+=(xvfb x11-utils valgrind libxcb-xtest0-dev tiled hyperfine libspng-dev libpng-dev git python3) ;;
        *) echo "usage: $0 [--tests] [--bench] [--debian]" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Installing needs root: a user gets these two steps through sudo.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Installing them needs root: run this as root, or install sudo." >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
