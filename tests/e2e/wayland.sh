#!/bin/bash
# SPDX-License-Identifier: MIT
# The program as a native Wayland client, under weston nested in this test's
# own Xvfb: Escape in the open dialog ends it with 255, a new name opens the
# main window, a hover names the tile in the title (read from the protocol
# log) and in the title bar that Qt draws itself, and Ctrl+S writes the 4096
# bytes. Keys and pointer go through weston's X11 window to the client that
# has the focus.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"
command -v weston >/dev/null || fail_test "weston is not installed"
# Qt's Wayland platform plugin, from qt6-wayland.
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -e "$qt_plugins/platforms/libqwayland-generic.so" ] ||
    fail_test "Qt's Wayland platform plugin is not installed (qt6-wayland)"

# A plain backdrop and no panel, so that the window stands out on screen;
# no animations, so that what a screenshot shows is final; no on-screen
# keyboard, which weston raises over the window while the picker's field has
# the focus.
BACKDROP=204060
cat >"$WORK/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-color=0xff$BACKDROP
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
[input-method]
path=
INI
# A socket name of this test's own, in its own runtime folder (mode 0700).
SOCKET=q9editor-e2e-$$
export WAYLAND_DISPLAY=$SOCKET
weston --backend=x11-backend.so --use-pixman --socket="$SOCKET" --config="$WORK/weston.ini" \
    --width=1200 --height=900 --log="$WORK/weston.log" >/dev/null 2>&1 &
WESTON_PID=$!
stop_weston() {
    kill "$WESTON_PID" 2>/dev/null || true
    wait "$WESTON_PID" 2>/dev/null || true
}
e2e_on_exit stop_weston
for ((i = 0; i < 200; i++)); do
    [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && break
    kill -0 "$WESTON_PID" 2>/dev/null || break
    sleep 0.05
done
if ! [ -S "$XDG_RUNTIME_DIR/$SOCKET" ]; then
    cat "$WORK/weston.log" >&2
    fail_test "weston did not start"
fi
WESTON_WINDOW=
for ((i = 0; i < 200; i++)); do
    WESTON_WINDOW=$(xdotool search --onlyvisible --class '^Weston Compositor$' 2>/dev/null | head -1) || true
    [ -n "$WESTON_WINDOW" ] && break
    sleep 0.05
done
[ -n "$WESTON_WINDOW" ] || fail_test "no weston window on the X display"
read -r WESTON_X WESTON_Y WESTON_W WESTON_H < <(xdotool getwindowgeometry --shell "$WESTON_WINDOW" |
    sed -n 's/^[XY]=//p; s/^WIDTH=//p; s/^HEIGHT=//p' | paste -sd' ')
focus "$WESTON_WINDOW"
say "weston runs on $SOCKET in window $WESTON_WINDOW at $WESTON_X,$WESTON_Y"

# The program on Wayland, with the requests it sends in its log.
start_wayland_app() {
    : >"$APP_LOG"
    QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client start_app "$FILES"
}

# requests: the xdg_toplevel requests of the log, one a line, without the
# time stamps and object numbers.
requests() {
    grep -a -- '-> xdg_toplevel@[0-9]*\.set_' "$APP_LOG" | sed 's/^.*-> xdg_toplevel@[0-9]*\.//' || true
}

# wait_request LINE [SECONDS]: waits until the program has sent that request.
wait_request() {
    local limit=$((${2:-20} * 20)) i
    for ((i = 0; i < limit; i++)); do
        requests | grep -qxF -- "$1" && return 0
        app_running || fail_test "the program ended while waiting for $1"
        sleep 0.05
    done
    requests | tail -5 >&2
    fail_test "the program did not send $1 within ${2:-20} s"
}

title_request() { printf 'set_title("%s")' "$1"; }

# focus_count: how often the compositor has given the program's surfaces the
# keyboard focus so far.
focus_count() { grep -ac 'wl_keyboard@[0-9]*\.enter(' "$APP_LOG" || true; }

# wait_focus COUNT: waits until the keyboard focus has come more than COUNT
# times, so that keys go to the surface that came last.
wait_focus() {
    local i
    for ((i = 0; i < 200; i++)); do
        (($(focus_count) > $1)) && return 0
        app_running || fail_test "the program ended while waiting for the keyboard focus"
        sleep 0.05
    done
    fail_test "no surface of the program got the keyboard focus"
}

# last_title: the caption of the last set_title request.
last_title() {
    requests | sed -n 's/^set_title("\(.*\)")$/\1/p' | tail -1
}

# shot NAME: a screenshot of weston's output, among the test's screenshots.
shot() { import -window "$WESTON_WINDOW" "$SHOTS/$1.png"; }

# window_box NAME: "X Y W H" of what is not backdrop in the screenshot, but
# for the pointer that weston draws where start_app left it, at the top left.
window_box() {
    convert "$SHOTS/$1.png" -fill "#$BACKDROP" -draw 'rectangle 0,0 40,40' \
        -fuzz 2% -bordercolor "#$BACKDROP" -border 1 -trim \
        -format '%X %Y %w %h' info: | sed 's/+//g' | awk '{print $1 - 1, $2 - 1, $3, $4}'
}

# digest NAME X Y W H: of that part of the screenshot.
digest() {
    convert "$SHOTS/$1.png" -crop "${4}x$5+$2+$3" +repage rgb:- | md5sum | cut -d' ' -f1
}

say "--- Escape in the open dialog"
start_wayland_app
wait_request 'set_title("Open")'
wait_focus 0
xdotool key Escape
expect_exit 255
say "Escape in the open dialog: status 255"

say "--- a new name opens the window"
start_wayland_app
wait_request 'set_title("Open")'
grep -aq -- '-> xdg_toplevel@[0-9]*\.set_app_id("q9editor")' "$APP_LOG" ||
    fail_test "the program sent no set_app_id(\"q9editor\")"
wait_focus 0
xdotool type --delay 15 "$FILES/wayland"
xdotool key Return
wait_request "$(title_request "$START_CAPTION")"
# The dialog goes, the window is drawn: the screen settles on one window of
# about the designed size, title bar and all.
for ((i = 0; i < 100; i++)); do
    shot opened
    read -r BX BY BW BH < <(window_box opened)
    ((BW >= 800 && BW <= 940 && BH >= 450 && BH <= 560)) && break
    sleep 0.1
done
((BW >= 800 && BW <= 940 && BH >= 450 && BH <= 560)) ||
    fail_test "no window of about 870 x 500 on screen: what is not backdrop spans ${BW}x$BH at $BX,$BY"
say "main window on screen at $BX,$BY, ${BW}x$BH with its title bar"

say "--- a hover names the tile in the title and in the title bar"
# Two points on the grid, one tile apart across and one down.
PX=$((WESTON_X + BX + BW / 2)) PY=$((WESTON_Y + BY + BH / 2))
xdotool mousemove "$PX" "$PY"
for ((i = 0; i < 100; i++)); do
    [[ $(last_title) =~ $TILE_RE ]] && break
    sleep 0.05
done
[[ $(last_title) =~ $TILE_RE ]] || fail_test "the pointer at $PX,$PY named no tile: title '$(last_title)'"
FIRST=${BASH_REMATCH[1]}
# The title bar: the top rows of the window, where Qt draws the caption;
# drawn with the first tile's name once two shots in a row agree.
BAR="$BX $BY $BW 24"
before=
for ((i = 0; i < 100; i++)); do
    shot before
    now=$(digest before $BAR)
    [ "$now" = "$before" ] && break
    before=$now
    sleep 0.05
done
xdotool mousemove $((PX + TILE)) $((PY + TILE))
expected="$(title_request "${HOVER_PREFIX}$((FIRST + 65)), which is object n${ORDINAL} 0(0 - Empty Tile)")"
wait_request "$expected" 10
say "hover: $expected"
for ((i = 0; i < 40; i++)); do
    shot after
    [ "$(digest after $BAR)" != "$before" ] && break
    sleep 0.05
done
[ "$(digest after $BAR)" != "$before" ] ||
    fail_test "the title bar still shows the old caption 2 s after the hover (screenshot after.png)"
say "the title bar changed with the caption (screenshots before.png, after.png in $SHOTS)"

say "--- Ctrl+S writes the layout"
focused=$(focus_count)
xdotool key ctrl+s
wait_request "$(title_request "$APP_TITLE")"
expect_layout "$FILES/wayland.bin" <(head -c 4096 /dev/zero)
# The box is attached to the main window, so that weston shows it over it.
requests | grep -q '^set_parent(xdg_toplevel@[0-9]*)$' ||
    fail_test "the box has no parent window: $(requests | grep set_parent || echo 'no set_parent')"
# Until the box is drawn over the window: weston may show the window a frame
# without its title bar while the focus moves to the box.
for ((i = 0; i < 100; i++)); do
    shot box
    read -r XX XY XW XH < <(window_box box)
    [ "$(digest box "$BX" "$BY" "$BW" "$BH")" != "$(digest after "$BX" "$BY" "$BW" "$BH")" ] &&
        [ "$XX $XY $XW $XH" = "$BX $BY $BW $BH" ] && break
    sleep 0.05
done
[ "$XX $XY $XW $XH" = "$BX $BY $BW $BH" ] ||
    fail_test "the box does not lie over the window: what is not backdrop spans ${XW}x$XH at $XX,$XY, the window ${BW}x$BH at $BX,$BY (screenshot box.png)"
say "the box lies over the window (screenshot box.png)"
# The box has the focus: Return closes it, and the window goes on.
wait_focus "$focused"
xdotool key Return
for ((i = 0; i < 100; i++)); do
    (($(focus_count) > focused + 1)) && break
    sleep 0.05
done
(($(focus_count) > focused + 1)) || fail_test "the focus did not come back to the window after Return in the box"
app_running || fail_test "the program ended with the box"
say "passed"
