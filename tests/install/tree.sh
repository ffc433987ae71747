#!/bin/bash
# cmake --install into fresh prefixes: the files, the link on the PATH, and
# the installed program started through that link.
# usage: tree.sh BUILD-DIR SOURCE-DIR APPDIR BINDIR DATADIR
set -uo pipefail
build=$1 source=$2 appdir=$3 bindir=$4 datadir=$5
source "$(dirname "$0")/common.sh"
require_relative "$appdir" "$bindir" "$datadir"

WORK=$(mktemp -d /tmp/q9install.XXXXXX)
work=$WORK
trap cleanup EXIT

step "cmake --install $build --prefix $work/prefix"
if cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    ok "installed ($(grep -c 'Installing:' "$work/install.log") entries)"
    grep 'bin/q9editor' "$work/install.log" | sed 's/^/    /'
else
    fail "cmake --install failed:"
    sed 's/^/    /' "$work/install.log"
    finish
fi
check_tree "$work/prefix" "$appdir" "$bindir" "$datadir" "$source"

step "DESTDIR=$work/stage cmake --install $build --prefix /usr"
existed=no
[ -e "/usr/$bindir/q9editor" ] || [ -L "/usr/$bindir/q9editor" ] && existed=yes
if DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1; then
    ok "installed"
else
    fail "cmake --install with DESTDIR failed:"
    sed 's/^/    /' "$work/stage.log"
fi
check_tree "$work/stage/usr" "$appdir" "$bindir" "$datadir" "$source"
if [ $existed = no ] && { [ -e "/usr/$bindir/q9editor" ] || [ -L "/usr/$bindir/q9editor" ]; }; then
    fail "/usr/$bindir/q9editor appeared outside DESTDIR"
else
    ok "nothing installed outside DESTDIR (/usr/$bindir/q9editor there before: $existed)"
fi

start_display || { fail "could not start Xvfb"; finish; }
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
    fail "could not install into $work/broken"
fi

finish
