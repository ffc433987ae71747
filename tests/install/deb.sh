#!/bin/bash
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
expect_files "in the package" "$listed" "usr/$appdir" "usr/$bindir" "usr/$datadir"
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
if [ "$owners" = root/root ]; then ok "every entry owned by root/root"; else fail_check "owners: $owners"; fi

step "dpkg-deb -x $(basename "$deb") $work/root"
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr" "$appdir" "$bindir" "$datadir" "$source"
if file -b "$work/root/usr/$appdir/q9editor" | grep -q ', stripped'; then
    ok "the packaged program is stripped"
else
    fail_check "the packaged program is not stripped: $(file -b "$work/root/usr/$appdir/q9editor")"
fi

step "lintian $(basename "$deb")"
# Every program on the PATH has its manual page, and the pages are well formed;
# lintian's other remarks are printed for the record.
# It exits with 1 when it cannot check at all, with 2 when it found errors.
lintian_status=0
lintian_tags=$(lintian "$deb" 2>/dev/null) || lintian_status=$?
echo "${lintian_tags:-(no remarks)}" | sed 's/^/    /'
if [ $lintian_status != 0 ] && [ $lintian_status != 2 ]; then
    fail_check "lintian could not check the package: status $lintian_status"
elif grep -q 'manpage' <<<"$lintian_tags"; then
    fail_check "lintian has remarks on the manual pages: $(grep 'manpage' <<<"$lintian_tags" | tr '\n' ' ')"
else
    ok "lintian has no remark on the manual pages"
fi

step "the unpacked usr/$bindir/q9layout through its link, without a display"
check_q9layout "$work/root/usr/$bindir/q9layout"

start_display || { fail_check "could not start Xvfb"; finish; }
program_environment "$work"
step "start the unpacked usr/$bindir/q9editor, open a new layout, move the pointer over the tiles"
run_hover "$work/root/usr/$bindir/q9editor" "$work/hover.log" "$work/new.bin"

finish
