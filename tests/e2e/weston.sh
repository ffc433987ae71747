# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the e2e scripts that run the program as a native Wayland client,
# after e2e_init: weston nested in the test's own Xvfb (WESTON_WINDOW at
# WESTON_X, WESTON_Y), the program started on it with the requests it sends
# in its log, and what the log and weston's screen tell of its windows.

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


# park_pointer: the pointer on weston's backdrop at the top left, where it
# is drawn the same in every screenshot and window_box leaves it out.
park_pointer() {
    xdotool mousemove $((WESTON_X + 10)) $((WESTON_Y + 10))
    sleep 0.2
}

# new_box BEFORE AFTER [X0,Y0,X1,Y1 ...]: "X Y W H" on weston's screen of
# what changed between the screenshots BEFORE and AFTER (names under $SHOTS),
# leaving out the rectangles given (a caret that blinks, a title bar that
# turns inactive); empty when nothing did.
new_box() {
    local before=$1 after=$2 rectangle x0 y0 x1 y1 draws=()
    shift 2
    for rectangle in "$@"; do
        IFS=, read -r x0 y0 x1 y1 <<<"$rectangle"
        draws+=(-draw "rectangle $x0,$y0 $x1,$y1")
    done
    convert "$SHOTS/$before.png" "$SHOTS/$after.png" -compose difference -composite \
        -threshold 1% -fill black "${draws[@]}" -bordercolor black -border 1 -trim \
        -format '%X %Y %w %h' info: 2>/dev/null | sed 's/+//g' |
        awk '$3 > 1 && $4 > 1 {print $1 - 1, $2 - 1, $3, $4}'
}
