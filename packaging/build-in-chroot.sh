#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the Debian package as the archive would, in a clean minimal bookworm
# chroot that it makes with mmdebstrap, and checks it as a sponsor would:
#
#  1. the orig tarball from "git archive" of HEAD less debian/, which the
#     Debian tarball brings; the source package from
#     it with dpkg-buildpackage -S -us -uc, in the chroot with only the
#     Build-Depends installed;
#  2. the binary packages built from that source package twice, in two
#     places and under two umasks, both with SOURCE_DATE_EPOCH from
#     debian/changelog, and each with its build folder outside the source
#     tree (beside it), so that the build folder's path is in question too:
#     the .debs must be byte-identical (cmp; diffoscope shows the difference);
#  3. lintian --pedantic -I -E on the .dsc, the .changes and every .deb: no tag
#     but those overridden, each override with its reason above it;
#  4. autopkgtest on the built packages in a fresh chroot (null runner);
#  5. in another fresh chroot: the 1.1.0 .deb that CPack made (built here from
#     the last commit that made it, never committed) installed, upgraded to
#     this package, downgraded, upgraded again and purged, with dpkg --verify
#     clean at each step and nothing left after the purge.
#
# usage: packaging/build-in-chroot.sh [--when-asked] [WORK-FOLDER]
# --when-asked (the test package_chroot): only when Q9_CHROOT=1 asks for it,
# as scripts/test.sh --chroot does, so that a plain ctest run skips it.
# Needs root (chroot, mounts), mmdebstrap, lintian and autopkgtest
# (scripts/install-deps.sh --debian) and Debian's mirror; exits 77 when it
# cannot run. Q9_MIRROR names another mirror, Q9_KEEP=1 keeps the folder.
set -uo pipefail
source="$(cd "$(dirname "$0")/.." && pwd)"
# checks.sh's reporting, and check_lintian
source "$source/tests/support/install.sh"

# The commit whose CPack route made the last .deb the old way.
CPACK_COMMIT=fa762c5
MIRROR=${Q9_MIRROR:-http://deb.debian.org/debian}
SECURITY=${Q9_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
JOBS=$(($(nproc) < 6 ? $(nproc) : 6))

skip() {
    echo "skipped: $*"
    exit 77
}
if [ "${1:-}" = --when-asked ]; then
    shift
    [ "${Q9_CHROOT:-0}" = 1 ] || skip "it takes minutes: scripts/test.sh --chroot (or Q9_CHROOT=1) runs it"
fi
[ "$(id -u)" -eq 0 ] || skip "the chroots need root (chroot and mounts); run this as root"
for tool in mmdebstrap lintian git dpkg-parsechangelog unshare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh --debian)"
done
git -C "$source" rev-parse --verify -q HEAD >/dev/null || skip "$source is no git checkout: the orig tarball is git archive of it"

work=${1:-}
if [ -z "$work" ]; then
    work=$(mktemp -d /var/tmp/q9chroot.XXXXXX)
else
    mkdir -p "$work"
    work=$(realpath "$work")
fi
WORK=$work
cleanup() {
    if [ "${Q9_KEEP:-}" = 1 ] || [ "$FAILURES" -ne 0 ]; then
        echo "the chroots and packages are kept in $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

started=$SECONDS
declare -A took
# timed NAME COMMAND...: runs COMMAND, keeps how long it took under NAME.
timed() {
    local name=$1 at=$SECONDS status=0
    shift
    "$@" || status=$?
    took[$name]=$((SECONDS - at))
    return $status
}

# in_chroot ROOT COMMAND...: COMMAND inside ROOT, with /proc, /sys and /dev
# mounted in a mount namespace of its own, so that they go when it ends.
in_chroot() {
    unshare --mount --propagation private -- bash -c '
        root=$1; shift
        mount -t proc proc "$root/proc" && mount -t sysfs sys "$root/sys" &&
            mount --rbind /dev "$root/dev" && mount -t tmpfs tmpfs "$root/dev/shm" &&
            exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
                LANG=C.UTF-8 HOME=/root DEBIAN_FRONTEND=noninteractive "$@"' - "$@"
}
# as_builder ROOT FOLDER UMASK COMMAND...: COMMAND in FOLDER as the chroot's
# unprivileged user, as a build daemon runs a build.
as_builder() {
    local root=$1 folder=$2 mask=$3
    shift 3
    in_chroot "$root" setpriv --reuid=builder --regid=builder --init-groups --reset-env \
        bash -c 'umask "$1" && cd "$2" && shift 2 && exec "$@"' - "$mask" "$folder" "$@"
}
# logged LOG COMMAND...: COMMAND's output in LOG; its last lines when it fails.
logged() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 && return 0
    fail_check "failed: $*; the last lines of $log:"
    tail -40 "$log" | sed 's/^/    /'
    return 1
}

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
project=$(sed -n 's/^project(q9editor VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
arch=$(dpkg --print-architecture)
step "q9editor $version on $arch, in $work"
if [ "$upstream" = "$project" ]; then
    ok "debian/changelog's upstream version $upstream is the project's"
else
    fail_check "debian/changelog says $upstream, CMakeLists.txt $project"
fi
if [ -n "$(git -C "$source" status --porcelain)" ]; then
    echo "  note: the tree has changes not committed; the package is made of HEAD ($(git -C "$source" rev-parse --short HEAD))"
fi

step "the orig tarball: git archive HEAD, less debian/"
orig=$work/q9editor_$upstream.orig.tar.gz
if git -C "$source" archive --format=tar --prefix="q9editor-$upstream/" HEAD -- . ':(exclude)debian' |
    gzip -9n >"$orig"; then
    ok "$(basename "$orig"): $(stat -c %s "$orig") bytes, of $(git -C "$source" rev-parse --short HEAD)"
else
    fail_check "git archive failed"
    finish
fi

step "a minimal bookworm chroot: mmdebstrap --variant=buildd"
base=$work/base
if timed chroot logged "$work/mmdebstrap.log" mmdebstrap --mode=root --variant=buildd \
    --aptopt='Acquire::Check-Valid-Until "false"' \
    bookworm "$base" "deb $MIRROR bookworm main" "deb $MIRROR bookworm-updates main" \
    "deb $SECURITY bookworm-security main"; then
    ok "made in ${took[chroot]} s: $(du -sh "$base" | cut -f1), $(chroot "$base" dpkg-query -W | wc -l) packages"
else
    finish
fi
# The chroot's apt reaches the mirror by the host's resolver; mmdebstrap
# leaves no package lists behind.
cp /etc/resolv.conf "$base/etc/resolv.conf"
logged "$work/update.log" in_chroot "$base" apt-get update || finish
# The unprivileged user that builds, as a build daemon has one (passwd is no
# part of the minimal chroot, so the user is written in by hand).
echo 'builder:x:1000:1000::/home/builder:/bin/bash' >>"$base/etc/passwd"
echo 'builder:x:1000:' >>"$base/etc/group"
mkdir -p "$base/home/builder" "$base/build" && chown 1000:1000 "$base/home/builder" "$base/build"

copy_base() {
    rm -rf "$1" && cp -a "$base" "$1"
}

step "the source package, with only the Build-Depends installed"
build=$work/build
copy_base "$build"
install -o root -m 0644 "$orig" "$build/build/"
tree=/build/q9editor-$upstream
as_builder "$build" /build 022 tar -xzf "$(basename "$orig")"
git -C "$source" archive --format=tar HEAD debian | tar -xf - -C "$build$tree"
chown -R 1000:1000 "$build$tree/debian"
if timed builddeps logged "$work/build-dep.log" in_chroot "$build" \
    apt-get build-dep -y "$tree"; then
    ok "apt-get build-dep: $(grep -c '^Setting up' "$work/build-dep.log") packages set up, in ${took[builddeps]} s"
else
    finish
fi
# What the chroot holds beyond the base: the Build-Depends and theirs only.
added=$(comm -13 <(chroot "$base" dpkg-query -W -f '${Package}\n' | sort) \
                 <(chroot "$build" dpkg-query -W -f '${Package}\n' | sort))
echo "  installed for the build: $(wc -l <<<"$added") packages"
if timed source logged "$work/source.log" as_builder "$build" "$tree" 022 dpkg-buildpackage -S -us -uc; then
    ok "dpkg-buildpackage -S -us -uc: $(cd "$build/build" && ls q9editor_"$version"* | tr '\n' ' ')"
else
    finish
fi
dsc=/build/q9editor_$version.dsc

# build_binaries FOLDER UMASK: the source package unpacked in FOLDER and
# built there, as the builder under UMASK, in the build folder obj beside it
# (dh's -B, which DH_OPTIONS hands to every dh_auto_ step).
build_binaries() {
    local folder=$1 mask=$2 options="--builddirectory=$(dirname "$1")/obj"
    as_builder "$build" /build 022 mkdir -p "$(dirname "$folder")" &&
        as_builder "$build" /build 022 dpkg-source -x "$dsc" "$folder" &&
        as_builder "$build" /build 022 cp "$(basename "$orig")" "$(dirname "$folder")/" &&
        as_builder "$build" "$folder" "$mask" env ${options:+DH_OPTIONS="$options"} \
            DEB_BUILD_OPTIONS="parallel=$JOBS" dpkg-buildpackage -us -uc
}

first=/build/one/q9editor-$upstream
step "build 1: $first, umask 022, with dh_auto_test's tests"
if timed build1 logged "$work/build1.log" build_binaries "$first" 022; then
    ok "built in ${took[build1]} s: $(cd "$build/build/one" && ls ./*.deb ./*.changes | tr '\n' ' ')"
    sed -n '/Label Time Summary/,/Total Test time/p; /tests passed/p' "$work/build1.log" | sed 's/^/    /'
else
    finish
fi

second=/build/another/deeper/path/q9editor-$upstream
step "build 2: $second, umask 002"
if timed build2 logged "$work/build2.log" build_binaries "$second" 002; then
    ok "built in ${took[build2]} s"
else
    finish
fi
for log in build1 build2; do
    folder=$(sed -n 's|^[[:space:]]*cd \(/build/[^ ]*/obj\) .*|\1|p' "$work/$log.log" | head -1)
    if [ -n "$folder" ]; then
        ok "$log built in $folder, outside the source tree"
    else
        fail_check "$log: no build folder outside the source tree in its log"
    fi
done

step "reproducible: the .debs of both builds, byte for byte"
for deb in "$build"/build/one/*.deb; do
    name=$(basename "$deb")
    other=$build/build/another/deeper/path/$name
    if cmp "$deb" "$other" >"$work/cmp.out" 2>&1; then
        ok "$name: identical, $(stat -c %s "$deb") bytes, sha256 $(sha256sum "$deb" | cut -c1-16)…"
    else
        fail_check "$name differs: $(cat "$work/cmp.out")"
        if command -v diffoscope >/dev/null; then
            diffoscope --text "$work/$name.diffoscope" "$deb" "$other" >/dev/null 2>&1
            head -150 "$work/$name.diffoscope" | sed 's/^/    /'
        fi
    fi
done

step "the 1.1.0 .deb as CPack made it, from $CPACK_COMMIT, in the build chroot"
git -C "$source" archive --format=tar --prefix=cpack/ "$CPACK_COMMIT" | gzip -9n >"$build/build/cpack.tar.gz"
if timed cpack logged "$work/cpack.log" as_builder "$build" /build 022 bash -c '
    tar -xzf cpack.tar.gz && cmake -S cpack -B cpack-build -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build cpack-build -j"$1" && cd cpack-build && cpack' - "$JOBS"; then
    olddeb=$(ls "$build"/build/cpack-build/q9editor_*.deb)
    ok "built in ${took[cpack]} s: $(basename "$olddeb"), Installed-Size $(dpkg-deb -f "$olddeb" Installed-Size)"
else
    finish
fi
mkdir -p "$work/packages"
cp "$build"/build/one/q9editor*_* "$work/packages/"
cp "$olddeb" "$work/packages/cpack-$(basename "$olddeb")"
packages=$work/packages

step "lintian --pedantic -I -E --display-experimental on CPack's 1.1.0 .deb, as it was (not judged), overrides shown"
lintian --pedantic -I -E --display-experimental --show-overrides "$packages/cpack-$(basename "$olddeb")" 2>/dev/null | sed 's/^/    /'

step "lintian --pedantic -I -E --display-experimental on the .dsc, the .changes and every .deb"
check_lintian "$packages/q9editor_$version.dsc" "$packages/q9editor_${version}_$arch.changes" \
    "$packages"/q9editor*_"$version"_*.deb
# Every override has its reason: a comment at the head of its paragraph.
for file in "$source"/debian/*.lintian-overrides "$source"/debian/source/lintian-overrides; do
    [ -f "$file" ] || continue
    bare=$(awk '/^[[:space:]]*$/ { reason = 0 } /^#/ { reason = 1 }
                /^[^#[:space:]]/ && !reason { print FILENAME ":" NR ": " $0 }' "$file")
    if [ -z "$bare" ]; then
        ok "${file#"$source"/}: every override has its reason in a comment above it"
    else
        fail_check "overrides without a reason: $bare"
    fi
done

step "autopkgtest on the built packages, in a fresh chroot (null runner)"
tests=$work/tests
copy_base "$tests"
mkdir -p "$tests/build/packages" && cp "$packages"/* "$tests/build/packages/"
if timed aptinstall logged "$work/autopkgtest-install.log" in_chroot "$tests" apt-get install -y --no-install-recommends autopkgtest; then
    :
else
    finish
fi
autopkgtest_status=0
timed autopkgtest in_chroot "$tests" autopkgtest --output-dir /build/autopkgtest \
    "/build/packages/q9editor_${version}_$arch.deb" "/build/packages/q9editor_$version.dsc" -- null \
    >"$work/autopkgtest.log" 2>&1 || autopkgtest_status=$?
# Each test's own checks, then autopkgtest's summary.
grep -E '^(== |  ok: |  FAILED: )' "$work/autopkgtest.log" | sed 's/^/    /'
echo "  autopkgtest's summary:"
sed 's/^/    /' "$tests/build/autopkgtest/summary" 2>/dev/null
if [ $autopkgtest_status = 0 ]; then
    ok "autopkgtest passed in ${took[autopkgtest]} s"
else
    fail_check "autopkgtest: status $autopkgtest_status; the end of its log:"
    tail -40 "$work/autopkgtest.log" | sed 's/^/    /'
fi

step "install, upgrade from CPack's 1.1.0, downgrade and purge, in a fresh chroot"
life=$work/life
copy_base "$life"
mkdir -p "$life/build" && cp "$packages"/*.deb "$life/build/"
new=/build/q9editor_${version}_$arch.deb
old=/build/cpack-$(basename "$olddeb")
# The files of the chroot, less what dpkg and apt keep of their own doing.
snapshot() {
    (cd "$life" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
        -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./build \) -prune \
        -o -printf '%M %u:%g %p\n' | LC_ALL=C sort)
}
before=$(snapshot)
# verify WHAT: dpkg --verify finds no file changed or missing.
verify() {
    local out
    if out=$(in_chroot "$life" dpkg --verify q9editor 2>&1) && [ -z "$out" ]; then
        ok "$1: dpkg --verify q9editor is clean, version $(in_chroot "$life" dpkg-query -W -f '${Version}' q9editor)"
    else
        fail_check "$1: dpkg --verify q9editor: ${out:-status non-zero}"
    fi
}
# runs WHAT: the installed q9layout works, render and tiled-extension too.
runs() {
    if in_chroot "$life" bash -c 'cd /tmp && head -c 4096 /dev/urandom >l.bin && q9layout --version &&
            q9layout render l.bin -o l.png && q9layout tiled-extension /tmp/ext >/dev/null &&
            test -s l.png && test -s /tmp/ext/q9layout/q9layout.js' >"$work/runs.log" 2>&1; then
        ok "$1: $(head -1 "$work/runs.log"); render and tiled-extension work"
    else
        fail_check "$1: q9layout does not work: $(cat "$work/runs.log")"
    fi
}
# places WHAT PRESENT ABSENT: the folders PRESENT exist in the chroot, ABSENT not.
places() {
    local what=$1 path bad=
    for path in $2; do [ -e "$life$path" ] || bad+=" $path missing"; done
    for path in $3; do [ ! -e "$life$path" ] || bad+=" $path left"; done
    if [ -z "$bad" ]; then ok "$what: ${2:+$2 there; }$3 gone"; else fail_check "$what:$bad"; fi
}
apt_install() {
    logged "$work/life-$1.log" in_chroot "$life" apt-get install -y --no-install-recommends --allow-downgrades "$2"
}
newplaces="/usr/bin/q9editor /usr/bin/q9layout /usr/libexec/q9editor/q9layout-render /usr/share/q9editor/ring.bmp /usr/share/q9editor/tiled/q9layout.js"
oldplaces="/usr/lib/q9editor"
life_started=$SECONDS
if apt_install old "$old"; then
    verify "CPack's 1.1.0 installed"
    runs "CPack's 1.1.0"
    places "CPack's 1.1.0" "$oldplaces /usr/bin/q9editor" "/usr/libexec/q9editor /usr/share/q9editor"
fi
if apt_install upgrade "$new"; then
    verify "upgraded to $version"
    runs "$version"
    places "upgraded" "$newplaces" "$oldplaces"
    [ -L "$life/usr/bin/q9editor" ] && fail_check "/usr/bin/q9editor is still a link"
fi
if apt_install downgrade "$old"; then
    verify "downgraded to 1.1.0"
    runs "CPack's 1.1.0 again"
    places "downgraded" "$oldplaces" "/usr/libexec/q9editor /usr/share/q9editor"
fi
if apt_install again "$new"; then
    verify "upgraded again"
fi
if logged "$work/life-purge.log" in_chroot "$life" apt-get purge -y --autoremove q9editor; then
    ok "apt-get purge --autoremove q9editor"
    places "purged" "" "$oldplaces /usr/libexec/q9editor /usr/share/q9editor /usr/share/doc/q9editor /usr/bin/q9editor /usr/bin/q9layout"
    left=$(diff <(echo "$before") <(snapshot) | grep '^[<>]')
    if [ -z "$left" ]; then
        ok "after the purge the chroot holds exactly the files it held before the first install"
    else
        fail_check "the purge left the chroot changed (< before, > after):"
        sed 's/^/    /' <<<"$left" | head -40
    fi
    if in_chroot "$life" dpkg -s q9editor >/dev/null 2>&1; then
        fail_check "dpkg still knows q9editor"
    else
        ok "dpkg knows no q9editor"
    fi
fi

took[life]=$((SECONDS - life_started))

step "time on this machine ($(nproc) processors, builds with -j$JOBS)"
for name in chroot builddeps source build1 build2 cpack autopkgtest life; do
    echo "  $name: ${took[$name]:-?} s"
done
echo "  in all: $((SECONDS - started)) s"
finish
