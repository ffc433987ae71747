#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and runs every test: the whole suite, then
# the unit, widget and fault tests and the command-line tests of q9layout
# (labels unit, faults and cli) once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# (label fuzz), built with clang and libFuzzer, each over its seeds and a
# fixed number of runs.
#
# With --chroot, or Q9_CHROOT=1 in the environment, it also builds the
# Debian package in a clean bookworm chroot and checks it there (label
# chroot, packaging/build-in-chroot.sh: minutes, root and Debian's mirror);
# otherwise that test is left out.
#
# Run it as root or as an ordinary user. A user gets the package installs
# through sudo (only when something is missing); the tests themselves run as
# that user: the rows that need root run again as root of a user namespace of
# their own, or skip and say why, and never fail for lack of root.
set -euo pipefail
cd "$(dirname "$0")/.."
chroot=${Q9_CHROOT:-0}
for arg in "$@"; do
    case "$arg" in
        --chroot) chroot=1 ;;
        *) echo "usage: $0 [--chroot]" >&2; exit 2 ;;
    esac
done
if [ "$chroot" = 1 ]; then
    scripts/install-deps.sh --tests --debian
else
    scripts/install-deps.sh --tests
fi
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)" -LE '^chroot$'
if [ "$chroot" = 1 ]; then
    Q9_CHROOT=1 ctest --test-dir build -V -L '^chroot$'
fi
scripts/build.sh build-asan -DQ9_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -L '^(unit|faults|cli)$' --output-on-failure -j"$(nproc)"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DQ9_FUZZ=ON
ctest --test-dir build-fuzz -L '^fuzz$' --output-on-failure -j"$(nproc)"
