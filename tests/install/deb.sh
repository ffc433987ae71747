#!/bin/bash
# SPDX-License-Identifier: MIT
# cpack builds the Debian package: its control fields, its files, and the
# program started from the unpacked package through its link.
# usage: deb.sh BUILD-DIR SOURCE-DIR APPDIR BINDIR DATADIR
set -uo pipefail
source "$(dirname "$0")/../support/install.sh"
install_test_init q9deb "$@"

step "cpack --config $build/CPackConfig.cmake -B $work/out"
if run_logged "$work/cpack.log" "cpack failed:" \
    env -C "$work" cpack --config "$build/CPackConfig.cmake" -B "$work/out"; then
    ok "cpack succeeded"
else
    # cpack first brings the build up to date; its errors are in this log.
    for log in "$work"/out/_CPack_Packages/*/DEB/PreinstallOutput.log; do
        [ -f "$log" ] && { echo "  last lines of $log:"; tail -20 "$log" | sed 's/^/    /'; }
    done
    finish
fi
debs=("$work"/out/q9editor_*.deb)
if [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; then
    deb=${debs[0]}
    ok "one package: $(basename "$deb")"
else
    fail_check "expected one q9editor_*.deb in $work/out, found: $(ls "$work/out")"
    finish
fi

step "dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb" | sed 's/^/    /'
field() { dpkg-deb -f "$deb" "$1"; }
if [ "$(field Package)" = q9editor ]; then ok "Package: q9editor"; else fail_check "Package: '$(field Package)'"; fi
depends=$(field Depends)
# Only dpkg-shlibdeps names these: the program links to them.
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
    if [[ ", $depends," == *", $library ("* ]]; then
        ok "Depends names $library"
    else
        fail_check "Depends lacks $library: '$depends'"
    fi
done
# The Wayland platform plugin is no link dependency: Qt loads it at run time.
if [[ ", $(field Recommends)," == *", qt6-wayland,"* ]]; then
    ok "Recommends: $(field Recommends)"
else
    fail_check "Recommends lacks qt6-wayland: '$(field Recommends)'"
fi
for name in Version Maintainer Section Description Architecture; do
    value=$(field $name | head -1)
    if [ -n "$value" ]; then ok "$name: $value"; else fail_check "no $name field"; fi
done
if [[ $(field Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]]; then
    ok "Maintainer has the form Name <address>"
else
    fail_check "Maintainer '$(field Maintainer)' is not Name <address>"
fi
if [ "$(basename "$deb")" = "q9editor_$(field Version)_$(field Architecture).deb" ]; then
    ok "file name matches Version and Architecture"
else
    fail_check "file name $(basename "$deb") does not match the control fields"
fi

step "dpkg-deb -c $(basename "$deb")"
dpkg-deb -c "$deb" | sed 's/^/    /'
listed=$(dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's|.* \./||; s| -> .*||' | LC_ALL=C sort)
expect_files "in the package" "$listed" "usr/$appdir" "usr/$bindir" "usr/$datadir" package
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
if [ "$owners" = root/root ]; then ok "every entry owned by root/root"; else fail_check "owners: $owners"; fi

step "dpkg-deb -x $(basename "$deb") $work/root"
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr" "$appdir" "$bindir" "$datadir" "$source" package
zcat "$work/root/usr/$datadir/doc/q9editor/changelog.gz" >"$work/package.changelog"
latest=$(dpkg-parsechangelog -l "$work/package.changelog" -S Version 2>&1)
if [ "$latest" = "$(field Version)" ]; then
    ok "the changelog's newest entry is the package's version $latest"
else
    fail_check "the changelog's newest entry is '$latest', the package is $(field Version)"
fi

step "the programs: stripped, and hardened as Debian builds them"
for name in q9editor q9layout q9layout-render; do
    program=$work/root/usr/$appdir/$name
    if file -b "$program" | grep -q ', stripped' && ! readelf -S -W "$program" | grep -qE ' \.(comment|note) '; then
        ok "$name is stripped, without .comment and .note"
    else
        fail_check "$name is not stripped as Debian strips: $(file -b "$program"); $(readelf -S -W "$program" | grep -oE ' \.(comment|note) ' | tr '\n' ' ')"
    fi
    # Debian 12's flags ask for no control-flow protection (-fcf-protection).
    # The editor has no call into libc whose buffer size the compiler knows,
    # so none can be fortified; the two others show that the flag is in.
    options=(--nocfprotection)
    [ "$name" = q9editor ] && options+=(--nofortify)
    if output=$(hardening-check "${options[@]}" "$program" 2>&1); then
        ok "hardening-check ${options[*]} $name:"
    else
        fail_check "hardening-check ${options[*]} $name finds a protection missing:"
    fi
    sed '1d; s/^ */    /' <<<"$output"
done

step "lintian --pedantic --display-info --display-experimental $(basename "$deb")"
# Any tag fails the test, but those the package's overrides list with their
# reasons. lintian exits with 1 when it cannot check at all, with 2 when it
# found errors.
lintian_status=0
lintian_tags=$(lintian --pedantic --display-info --display-experimental "$deb" 2>"$work/lintian.err") ||
    lintian_status=$?
echo "${lintian_tags:-(no tags)}" | sed 's/^/    /'
if [ $lintian_status != 0 ] && [ $lintian_status != 2 ]; then
    fail_check "lintian could not check the package: status $lintian_status: $(cat "$work/lintian.err")"
elif grep -qE '^[A-Z]: ' <<<"$lintian_tags"; then
    fail_check "lintian gives $(grep -cE '^[A-Z]: ' <<<"$lintian_tags") tags that the overrides do not list"
else
    ok "lintian gives no tag beyond the overrides"
fi
if lintian --pedantic --display-info --display-experimental --show-overrides "$deb" 2>/dev/null |
    grep -E '^O: ' >"$work/overridden"; then
    ok "overridden, each with its reason in usr/share/lintian/overrides/q9editor: $(awk '{print $3}' "$work/overridden" | sort | uniq -c | awk '{printf "%s (%s) ", $2, $1}')"
fi

step "appstreamcli compose $work/root"
check_compose "$work/root" "$source"

step "the maintainer, set once when configuring"
# A fresh configuration with a maintainer of its own: the package's control
# file and its changelog both take it.
maintainer="Ann Example <ann@example.org>"
if run_logged "$work/configure.log" "configuring with -DQ9_PACKAGE_MAINTAINER failed:" \
    cmake -S "$source" -B "$work/maintainer" -DQ9_PACKAGE_MAINTAINER="$maintainer" -DBUILD_TESTING=OFF &&
    run_logged "$work/maintainer.log" "making the changelog failed:" \
        cmake --build "$work/maintainer" --target q9packaging; then
    contact=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")$/\1/p' "$work/maintainer/CPackConfig.cmake")
    trailer=$(zcat "$work/maintainer/packaging/changelog.gz" | sed -n 's/^ -- \(.*>\)  .*/\1/p' | sort -u)
    if [ "$contact" = "$maintainer" ] && [ "$trailer" = "$maintainer" ]; then
        ok "-DQ9_PACKAGE_MAINTAINER='$maintainer': the control file's contact and every changelog entry"
    else
        fail_check "-DQ9_PACKAGE_MAINTAINER='$maintainer': contact '$contact', changelog '$trailer'"
    fi
fi

step "the unpacked usr/$bindir/q9layout through its link, without a display"
check_q9layout "$work/root/usr/$bindir/q9layout"

start_display || { fail_check "could not start Xvfb"; finish; }
program_environment "$work"
step "start the unpacked usr/$bindir/q9editor, open a new layout, move the pointer over the tiles"
run_hover "$work/root/usr/$bindir/q9editor" "$work/hover.log" "$work/new.bin"

finish
