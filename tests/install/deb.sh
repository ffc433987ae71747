#!/bin/bash
# SPDX-License-Identifier: MIT
# The Debian package as debian/ builds it (dpkg-buildpackage in a copy of the
# tree, under umask 002, the tests left to the chroot build): its control
# fields, its files and their modes, lintian, and the programs started from
# the unpacked package. packaging/build-in-chroot.sh is the thorough build.
# usage: deb.sh BUILD-DIR SOURCE-DIR BINDIR HELPERDIR APPDATADIR DATADIR
set -uo pipefail
source "$(dirname "$0")/../support/install.sh"
install_test_init q9deb "$@"

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
tree=$work/q9editor-$upstream
step "dpkg-buildpackage -us -uc -b in a copy of the tree, $tree"
mkdir -p "$tree"
# The files git knows, as they are now, else the whole tree less its builds.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
        (cd "$source" && tar --null -T - -cf - 2>/dev/null) | tar -xf - -C "$tree"
else
    (cd "$source" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$tree"
fi
if run_logged "$work/build.log" "dpkg-buildpackage failed; its last lines:" \
    bash -c 'umask 002 && cd "$1" && exec env DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
        dpkg-buildpackage -us -uc -b -Pnocheck' - "$tree"; then
    ok "dpkg-buildpackage succeeded"
else
    finish
fi
debs=("$work"/q9editor_*.deb)
if [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; then
    deb=${debs[0]}
    ok "one package: $(basename "$deb"), and its symbols: $(cd "$work" && ls q9editor-dbgsym_*.deb 2>&1)"
else
    fail_check "expected one q9editor_*.deb in $work, found: $(ls "$work")"
    finish
fi

step "dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb" | sed 's/^/    /'
field() { dpkg-deb -f "$deb" "$1"; }
control() { sed -n "s/^$1: //p" "$source/debian/control" | head -1; }
for row in "Package|q9editor" "Version|$version" "Maintainer|$(control Maintainer)" \
           "Section|$(control Section)" "Multi-Arch|foreign" "Recommends|qt6-wayland"; do
    IFS='|' read -r name want <<<"$row"
    if [ "$(field "$name")" = "$want" ]; then ok "$name: $want"; else fail_check "$name: '$(field "$name")', expected '$want'"; fi
done
depends=$(field Depends)
# Only dpkg-shlibdeps names these: the programs link to them.
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 zlib1g; do
    if [[ ", $depends," == *", $library ("* ]]; then
        ok "Depends names $library"
    else
        fail_check "Depends lacks $library: '$depends'"
    fi
done
# dpkg's own count (dpkg-gencontrol's): each file's and link's size in KiB
# rounded up, one for each folder, the package's root and its DEBIAN folder
# (empty while the count is made) among them.
dpkg-deb -x "$deb" "$work/root"
counted=$(cd "$work/root" && { find . \( -type f -o -type l \) -printf '%s\n'; find . -type d -printf '1024\n'; echo 1024; } |
          awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
if [ "$(field Installed-Size)" = "$counted" ]; then
    ok "Installed-Size: $counted KiB, as dpkg counts"
else
    fail_check "Installed-Size: $(field Installed-Size), dpkg counts $counted"
fi

step "dpkg-deb -c $(basename "$deb")"
dpkg-deb -c "$deb" | sed 's/^/    /'
listed=$(dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's|.* \./||; s| -> .*||' | LC_ALL=C sort)
expect_files "in the package" "$listed" "usr/$bindir" "usr/$helperdir" "usr/$appdata" "usr/$datadir" package
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
if [ "$owners" = root/root ]; then ok "every entry owned by root/root"; else fail_check "owners: $owners"; fi
odd=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print }')
if [ -z "$odd" ]; then ok "every folder drwxr-xr-x, built under umask 002"; else fail_check "folders of other modes:"; sed 's/^/    /' <<<"$odd"; fi

step "the unpacked package, $work/root"
check_tree "$work/root/usr" "$bindir" "$helperdir" "$appdata" "$datadir" "$source" package

step "the programs: stripped, and hardened as Debian builds them"
for program in "$bindir/q9editor" "$bindir/q9layout" "$helperdir/q9layout-render"; do
    file=$work/root/usr/$program name=${program##*/}
    if file -b "$file" | grep -q ', stripped' && ! readelf -S -W "$file" | grep -qE ' \.(comment|note) '; then
        ok "$name is stripped, without .comment and .note"
    else
        fail_check "$name is not stripped as Debian strips: $(file -b "$file"); $(readelf -S -W "$file" | grep -oE ' \.(comment|note) ' | tr '\n' ' ')"
    fi
    # Debian 12's flags ask for no control-flow protection (-fcf-protection).
    # Each program shows fortified calls, the editor in the escaping of
    # names for its log (oneLine), which it shares with q9layout.
    options=(--nocfprotection)
    if output=$(hardening-check "${options[@]}" "$file" 2>&1); then
        ok "hardening-check ${options[*]} $name:"
    else
        fail_check "hardening-check ${options[*]} $name finds a protection missing:"
    fi
    sed '1d; s/^ */    /' <<<"$output"
done

step "lintian --pedantic -I -E --display-experimental $(basename "$deb")"
check_lintian "$deb"

step "appstreamcli compose $work/root"
check_compose "$work/root" "$source"

step "the unpacked usr/$bindir/q9layout, without a display"
check_q9layout "$work/root/usr/$bindir/q9layout"

start_display || { fail_check "could not start Xvfb"; finish; }
program_environment "$work"
step "start the unpacked usr/$bindir/q9editor, open a new layout, move the pointer over the tiles"
run_hover "$work/root/usr/$bindir/q9editor" "$work/hover.log" "$work/new.bin"

finish
