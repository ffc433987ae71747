#!/bin/bash
# cmake --install into fresh prefixes: the files, the link on the PATH, and
# the installed program started through that link.
# usage: tree.sh BUILD-DIR SOURCE-DIR APPDIR BINDIR DATADIR
set -uo pipefail
source "$(dirname "$0")/../support/install.sh"
install_test_init q9install "$@"

step "cmake --install $build --prefix $work/prefix"
if run_logged "$work/install.log" "cmake --install failed:" \
    cmake --install "$build" --prefix "$work/prefix"; then
    ok "installed ($(grep -c 'Installing:' "$work/install.log") entries)"
    grep 'bin/q9editor' "$work/install.log" | sed 's/^/    /'
else
    finish
fi
check_tree "$work/prefix" "$appdir" "$bindir" "$datadir" "$source"

step "DESTDIR=$work/stage cmake --install $build --prefix /usr"
existed=no
[ -e "/usr/$bindir/q9editor" ] || [ -L "/usr/$bindir/q9editor" ] && existed=yes
run_logged "$work/stage.log" "cmake --install with DESTDIR failed:" \
    env DESTDIR="$work/stage" cmake --install "$build" --prefix /usr && ok "installed"
check_tree "$work/stage/usr" "$appdir" "$bindir" "$datadir" "$source"
if [ $existed = no ] && { [ -e "/usr/$bindir/q9editor" ] || [ -L "/usr/$bindir/q9editor" ]; }; then
    fail_check "/usr/$bindir/q9editor appeared outside DESTDIR"
else
    ok "nothing installed outside DESTDIR (/usr/$bindir/q9editor there before: $existed)"
fi

step "the installed q9layout through its link, without a display"
check_q9layout "$work/prefix/$bindir/q9layout"

start_display || { fail_check "could not start Xvfb"; finish; }
program_environment "$work"
link=$work/prefix/$bindir/q9editor

step "start $link, Escape in the file dialog"
run_cancel "$link" "$work/cancel.log"

step "start $link, open a new layout, move the pointer over the tiles"
run_hover "$link" "$work/hover.log" "$work/new.bin"

step "the same with $appdir/ring.bmp removed, in a prefix of its own"
if cmake --install "$build" --prefix "$work/broken" >/dev/null 2>&1 &&
    rm "$work/broken/$appdir/ring.bmp"; then
    run_missing_picture "$work/broken/$bindir/q9editor" "$work/broken.log" "$work/new.bin"
else
    fail_check "could not install into $work/broken"
fi

finish
