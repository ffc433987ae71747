#!/bin/bash
# SPDX-License-Identifier: MIT
# cmake --install into fresh prefixes: the files where the FHS puts them, and
# the installed programs started from the PATH's folder, finding their
# pictures, helper and Tiled's files in the data and helper folders; a copy
# with its pictures beside it, and pictures of one's own under ~/.local.
# usage: tree.sh BUILD-DIR SOURCE-DIR BINDIR HELPERDIR APPDATADIR DATADIR
set -uo pipefail
source "$(dirname "$0")/../support/install.sh"
install_test_init q9install "$@"

# A umask that lets the group write: the folders are 0755 all the same.
step "cmake --install $build --prefix $work/prefix, under umask 002"
if run_logged "$work/install.log" "cmake --install failed:" \
    bash -c 'umask 002 && exec "$@"' - cmake --install "$build" --prefix "$work/prefix"; then
    ok "installed ($(grep -c 'Installing:' "$work/install.log") entries)"
    grep 'bin/q9editor' "$work/install.log" | sed 's/^/    /'
else
    finish
fi
check_tree "$work/prefix" "$bindir" "$helperdir" "$appdata" "$datadir" "$source"
check_modes "$work/prefix"

step "DESTDIR=$work/stage cmake --install $build --prefix /usr"
existed=no
[ -e "/usr/$bindir/q9editor" ] || [ -L "/usr/$bindir/q9editor" ] && existed=yes
run_logged "$work/stage.log" "cmake --install with DESTDIR failed:" \
    env DESTDIR="$work/stage" cmake --install "$build" --prefix /usr && ok "installed"
# Taken at once: the next install writes the build's manifest again.
cp "$build/install_manifest.txt" "$work/stage.manifest"
check_tree "$work/stage/usr" "$bindir" "$helperdir" "$appdata" "$datadir" "$source"
# An uninstall by the manifest removes exactly what was installed, so each
# line is a path as installed, without DESTDIR, links included.
manifest=$(LC_ALL=C sort "$work/stage.manifest")
expected=$(expected_files "$bindir" "$helperdir" "$appdata" "$datadir" | sed 's|^|/usr/|')
if [ "$manifest" = "$expected" ]; then
    ok "install_manifest.txt names the $(wc -l <<<"$manifest") installed paths, none under DESTDIR"
else
    fail_check "install_manifest.txt is not the installed paths without DESTDIR (< expected, > manifest):"
    diff <(echo "$expected") <(echo "$manifest") | grep '^[<>]' | sed 's/^/    /'
fi
if [ $existed = no ] && { [ -e "/usr/$bindir/q9editor" ] || [ -L "/usr/$bindir/q9editor" ]; }; then
    fail_check "/usr/$bindir/q9editor appeared outside DESTDIR"
else
    ok "nothing installed outside DESTDIR (/usr/$bindir/q9editor there before: $existed)"
fi

step "appstreamcli compose $work/stage, as a distribution builds the software centres' catalogue"
check_compose "$work/stage" "$source"

step "the installed q9layout, without a display"
check_q9layout "$work/prefix/$bindir/q9layout"

start_display || { fail_check "could not start Xvfb"; finish; }
program_environment "$work"
link=$work/prefix/$bindir/q9editor

step "start $link, Escape in the file dialog"
run_cancel "$link" "$work/cancel.log"

step "start $link, open a new layout, move the pointer over the tiles"
run_hover "$link" "$work/hover.log" "$work/new.bin"

step "the installed program on a stage, shot for the README"
run_screenshot "$link" "$work/shot.log" "$work/stage.bin"

step "the installed program opens the stage through its dialog, places a tile and saves"
run_open_save "$link" "$work/save.log" "$work/saved.bin"

step "the same with $appdata/ring.bmp removed, in a prefix of its own"
if cmake --install "$build" --prefix "$work/broken" >/dev/null 2>&1 &&
    rm "$work/broken/$appdata/ring.bmp"; then
    run_missing_picture "$work/broken/$bindir/q9editor" "$work/broken.log" "$work/new.bin"
else
    fail_check "could not install into $work/broken"
fi

# The way to pictures of one's own in docs/desktop.md: an install under the user's own
# prefix, whose pictures are the user's to replace; a package's files are
# never touched.
own=$HOME/.local
step "pictures of one's own: cmake --install $build --prefix ~/.local, ring.bmp replaced there"
if run_logged "$work/own.log" "cmake --install into ~/.local failed:" \
    cmake --install "$build" --prefix "$own"; then
    # One colour that none of the project's pictures has.
    solid_bmp 255 0 255 >"$own/$appdata/ring.bmp"
    ok "$own/$appdata/ring.bmp replaced by a magenta picture"
    rings=$work/rings.bin
    for _ in $(seq 64); do printf '3a %.0s' $(seq 64); echo; done | "$own/$bindir/q9layout" build - -o "$rings"
    run_own_pictures "$own/$bindir" "$rings" "$work/prefix/$bindir"
    if cmp -s "$work/prefix/$appdata/ring.bmp" "$source/pictures/ring.bmp"; then
        ok "the other install's ring.bmp is still the project's"
    else
        fail_check "the other install's ring.bmp changed"
    fi
fi

# The programs' own folder comes first, wherever they lie: a copy of the
# three programs in one folder with the 21 pictures beside them, the ring
# magenta, draws with those and not with the install's.
copy=$work/copy
step "a copy of the programs with their pictures beside them, in $copy"
mkdir -p "$copy"
cp "$work/prefix/$bindir/q9editor" "$work/prefix/$bindir/q9layout" \
    "$work/prefix/$helperdir/q9layout-render" "$copy/"
for picture in "${PICTURES[@]}"; do cp "$work/prefix/$appdata/$picture" "$copy/"; done
solid_bmp 255 0 255 >"$copy/ring.bmp"
ok "copied, ring.bmp magenta"
rings=$work/rings.bin
[ -f "$rings" ] || for _ in $(seq 64); do printf '3a %.0s' $(seq 64); echo; done | "$copy/q9layout" build - -o "$rings"
run_own_pictures "$copy" "$rings" "$work/prefix/$bindir"

finish
