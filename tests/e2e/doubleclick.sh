#!/bin/bash
# SPDX-License-Identifier: MIT
# A double-click whose first click closes a pop-up or a box places nothing on
# the tile under its second click: an entry of the picker's open list, an
# item of the field's right-click menu, the OK of "Layout saved!" and the
# Save As dialog's Save button, each double-clicked 50, 150 and 300 ms apart.
# The first click does its job (the entry is chosen, the box and the dialog
# close); after each the layout is saved and every byte of the file
# compared. A first click into the window after another program had the
# pointer and the keyboard still places.
#
# E2E_DESKTOP: openbox (the default), none (no window manager) or weston
# (the program as a Wayland client of weston nested in the Xvfb).
# E2E_TARGETS: the targets to take, of "list menu box saveas" (all by default).
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
e2e_init "$@"
DESKTOP=${E2E_DESKTOP:-openbox}
TARGETS=${E2E_TARGETS:-list menu box saveas}
E2E_NAME=$E2E_NAME-$DESKTOP

# What the steps need of the desktop, on X11: the windows are X windows of
# their own, found by their names and kinds.
desktop_focus_main() { focus "$MAIN"; }
desktop_confirm_box() { confirm_box; }
desktop_wait_popup() { wait_popup; }
desktop_wait_popup_gone() { wait_gone "$POPUP_ID"; }
desktop_wait_box() {
    BOX_ID=$(wait_window "$APP_TITLE" DIALOG)
    window_geometry "$BOX_ID" BOX
    say "box $BOX_ID at $BOX_X,$BOX_Y, ${BOX_W}x$BOX_H"
}
desktop_wait_box_gone() { wait_gone "$BOX_ID"; }
desktop_close_box() {
    focus "$BOX_ID"
    xdotool key Return
    wait_gone "$BOX_ID"
}
# desktop_save_as: File > Save As... from the keyboard; the dialog is open
# at DIALOG_X, DIALOG_Y, DIALOG_W x DIALOG_H with its name field focused.
desktop_save_as() {
    local popup
    focus "$MAIN"
    xdotool key alt
    xdotool key Down
    popup=$(wait_window "$APP_NAME" POPUP)
    xdotool key Down Return
    wait_gone "$popup"
    DIALOG_ID=$(wait_window 'Save As' DIALOG)
    focus "$DIALOG_ID"
    window_geometry "$DIALOG_ID" DIALOG
    say "Save As dialog at $DIALOG_X,$DIALOG_Y, ${DIALOG_W}x$DIALOG_H"
}
desktop_close_main() {
    close_window "$MAIN"
    expect_exit 0
}

case $DESKTOP in
openbox) start_openbox ;;
none) ;;
weston) source "$(dirname "$0")/weston.sh" ;;
*) fail_test "unknown desktop '$DESKTOP'" ;;
esac

if [ "$DESKTOP" = weston ]; then
    # On Wayland a window knows nothing of the screen: the caption is read
    # from the requests the program sends, and its windows off weston's
    # screen. Qt places its pop-ups against the window as it does on X11.
    caption() { last_title; }
    weston_start_app() {
        start_wayland_app
        wait_request 'set_title("Open")'
        wait_focus 0
        xdotool type --delay 15 "$FILES/$1"
        xdotool key Return
        wait_request "$(title_request "$START_CAPTION")"
        local i
        for ((i = 0; i < 100; i++)); do
            park_pointer
            shot main
            read -r BX BY BW BH < <(window_box main)
            ((BW >= 800 && BW <= 940 && BH >= 450 && BH <= 560)) && break
            sleep 0.1
        done
        WX=$((WESTON_X + BX)) WY=$((WESTON_Y + BY)) WW=$BW WH=$BH
        say "main window on weston's screen at $WX,$WY, ${WW}x$WH"
    }
    # What no new window may hide: the title bars that turn inactive, the
    # picker's blinking caret.
    unchanging() {
        echo "$((WX - WESTON_X)),$((WY - WESTON_Y)),$((WX - WESTON_X + WW)),$((WY - WESTON_Y + 28))"
        echo "$((GRID_X - WESTON_X + 8)),$((GRID_Y - WESTON_Y + 16)),$((GRID_X - WESTON_X + 97)),$((GRID_Y - WESTON_Y + 37))"
    }
    desktop_focus_main() { :; }
    # A window over the main one: BOX_X, BOX_Y, BOX_W, BOX_H on the X screen.
    wait_new_window() {
        local i box
        for ((i = 0; i < 100; i++)); do
            sleep 0.1
            park_pointer
            shot "$1"
            # shellcheck disable=SC2046
            box=$(new_box settled "$1" $(unchanging))
            if [ -n "$box" ]; then
                read -r BOX_X BOX_Y BOX_W BOX_H <<<"$box"
                BOX_X=$((WESTON_X + BOX_X)) BOX_Y=$((WESTON_Y + BOX_Y))
                say "$1: a window at $BOX_X,$BOX_Y, ${BOX_W}x$BOX_H"
                return 0
            fi
        done
        fail_test "$1: no window came over the main window (screenshot $1.png)"
    }
    # settle: the screen as it stands, before a window opens.
    settle() {
        park_pointer
        shot settled
    }
    # wait_next_box: the program has asked for one box more than before.
    BOXES_SEEN=0
    wait_next_box() {
        local i n=0
        for ((i = 0; i < 200; i++)); do
            n=$(requests | grep -cxF "$(title_request "$APP_TITLE")" || true)
            ((n > BOXES_SEEN)) && break
            sleep 0.05
        done
        ((n > BOXES_SEEN)) || fail_test "no box came"
        BOXES_SEEN=$n
    }
    desktop_wait_box() {
        wait_next_box
        wait_new_window box
        # The button lies in the bottom right corner, inside the frame that
        # Qt draws.
        BOX_W=$((BOX_W + 5)) BOX_H=$((BOX_H - 5))
    }
    desktop_wait_box_gone() { wait_gone_window; }
    desktop_close_box() {
        local focused
        sleep 0.5
        focused=$(focus_count)
        xdotool key Return
        wait_focus "$focused"
    }
    wait_gone_window() {
        local i
        for ((i = 0; i < 100; i++)); do
            park_pointer
            shot gone
            # shellcheck disable=SC2046
            [ -z "$(new_box settled gone $(unchanging))" ] && return 0
            sleep 0.1
        done
        fail_test "the window over the main one is still there (screenshot gone.png)"
    }
    desktop_confirm_box() {
        local focused
        wait_next_box
        # Drawn and given the keyboard; after Return the window has it again.
        sleep 0.7
        focused=$(focus_count)
        xdotool key Return
        wait_focus "$focused"
    }
    desktop_wait_popup() {
        # The list below the field, the menu where the pointer was.
        if [ "$target" = list ]; then
            POPUP_X=$((GRID_X + 8)) POPUP_Y=$((GRID_Y + 36)) POPUP_W=147 POPUP_H=106
        else
            POPUP_X=$((GRID_X + 38)) POPUP_Y=$((GRID_Y + 28)) POPUP_W=261 POPUP_H=158
        fi
        sleep 1
    }
    desktop_wait_popup_gone() { sleep 0.5; }
    desktop_save_as() {
        settle
        xdotool key alt
        xdotool key Down
        sleep 0.5
        xdotool key Down Return
        wait_request 'set_title("Save As")'
        wait_new_window saveas
        DIALOG_X=$BOX_X DIALOG_Y=$BOX_Y DIALOG_W=$BOX_W DIALOG_H=$BOX_H
    }
    desktop_close_main() { app_running || fail_test "the program ended"; }
fi

make_layout "$FILES/aimed.bin" '(i * 5) % 41 + 1'
cp "$FILES/aimed.bin" "$WORK/aimed.bin"
# The file that Save writes, and what it must hold: the start and the tiles
# placed on purpose.
CURRENT=$FILES/aimed.bin
PLACED=()

if [ "$DESKTOP" = weston ]; then
    weston_start_app aimed.bin
else
    start_app "$FILES"
    type_in_dialog Open aimed.bin
    wait_main
fi
locate_grid

# save_and_compare STEP: Ctrl+S, the box confirmed, the file compared.
save_and_compare() {
    desktop_focus_main
    xdotool key ctrl+s
    desktop_confirm_box
    expect_layout "$CURRENT" "$WORK/aimed.bin" "${PLACED[@]}"
    say "$1: the file holds only what was placed"
}

# choose_ring: the picker's field names the ring, the entry the list shows
# at its bottom row when it opens.
choose_ring() {
    desktop_focus_main
    click_picker
    xdotool key ctrl+a
    xdotool type --delay 15 "3A - Ring"
    xdotool key Return
}

# place_on TILE CODE: a plain click on the tile places what the picker holds.
place_on() {
    click_tile "$1"
    PLACED+=("$1=$2")
}

# over_grid X Y: the point lies over the grid in view, clear of the picker
# and of the scroll bars.
over_grid() {
    (($1 > GRID_X && $1 < WX + WW - 20 && $2 > GRID_Y + 40 && $2 < WY + WH - 20))
}

# double_click X Y DELAY: two clicks of the left button DELAY ms apart,
# where the pointer rests.
double_click() {
    xdotool mousemove "$1" "$2"
    sleep 0.2
    xdotool click --repeat 2 --delay "$3" 1
    sleep 0.5
}

round=0
for delay in 50 150 300; do
    for target in $TARGETS; do
        round=$((round + 1))
        say "--- $target, double-clicked $delay ms apart"
        case $target in
        list)
            # The list opens below the field with the ring on its bottom row;
            # its fourth row holds "36 - 3 Block", above tile 194.
            choose_ring
            xdotool mousemove $((GRID_X + 8 + 80)) $((GRID_Y + 16 + 10)) click 1
            desktop_wait_popup
            screenshot "list-$delay"
            double_click $((POPUP_X + 40)) $((POPUP_Y + 1 + 3 * 13 + 6)) "$delay"
            desktop_wait_popup_gone
            screenshot "list-$delay-after"
            save_and_compare "the list's entry double-clicked $delay ms apart"
            # The first click chose the entry: a click places it.
            place_on $((600 + round)) 0x36
            save_and_compare "the entry chosen by the double-click"
            ;;
        menu)
            choose_ring
            desktop_focus_main
            xdotool mousemove $((GRID_X + 8 + 30)) $((GRID_Y + 16 + 10)) click 3
            desktop_wait_popup
            screenshot "menu-$delay"
            # Its last item, Select All, lies over the grid.
            double_click $((POPUP_X + 60)) $((POPUP_Y + POPUP_H - 12)) "$delay"
            desktop_wait_popup_gone
            save_and_compare "the menu's item double-clicked $delay ms apart"
            place_on $((650 + round)) 0x3A
            save_and_compare "the picker after the menu"
            ;;
        box)
            # Until the box's OK lies over the grid: weston places it where
            # it likes.
            for ((try = 0; try < 10; try++)); do
                desktop_focus_main
                [ "$DESKTOP" = weston ] && settle
                xdotool key ctrl+s
                desktop_wait_box
                OK_X=$((BOX_X + BOX_W - 50)) OK_Y=$((BOX_Y + BOX_H - 23))
                over_grid "$OK_X" "$OK_Y" && break
                desktop_close_box
            done
            over_grid "$OK_X" "$OK_Y" || fail_test "the box's OK never lay over the grid"
            screenshot "box-$delay"
            double_click "$OK_X" "$OK_Y" "$delay"
            desktop_wait_box_gone
            screenshot "box-$delay-after"
            save_and_compare "OK of the box double-clicked $delay ms apart"
            ;;
        saveas)
            name=saved-$delay.bin
            for ((try = 0; try < 10; try++)); do
                desktop_save_as
                SAVE_X=$((DIALOG_X + DIALOG_W - 51)) SAVE_Y=$((DIALOG_Y + DIALOG_H - 52))
                over_grid "$SAVE_X" "$SAVE_Y" && break
                # Cancelled: "An error occurred while saving."
                xdotool key Escape
                desktop_confirm_box
            done
            over_grid "$SAVE_X" "$SAVE_Y" || fail_test "the dialog's Save never lay over the grid"
            screenshot "saveas-$delay"
            xdotool key ctrl+a
            xdotool type --delay 15 "$name"
            double_click "$SAVE_X" "$SAVE_Y" "$delay"
            # The first click saved: "Layout saved!" comes.
            desktop_confirm_box
            CURRENT=$FILES/$name
            expect_layout "$CURRENT" "$WORK/aimed.bin" "${PLACED[@]}"
            save_and_compare "Save of the Save As dialog double-clicked $delay ms apart"
            ;;
        esac
    done
done

if [ "$DESKTOP" != weston ]; then
    say "--- a first click after another program"
    choose_ring
    command -v xmessage >/dev/null || fail_test "xmessage is not installed"
    xmessage -geometry 300x80+1000+40 "another program" >/dev/null 2>&1 &
    XMESSAGE_PID=$!
    stop_xmessage() {
        kill "$XMESSAGE_PID" 2>/dev/null || true
        wait "$XMESSAGE_PID" 2>/dev/null || true
    }
    e2e_on_exit stop_xmessage
    other=$(wait_window xmessage)
    xdotool mousemove 1100 60 click 1
    focus "$other"
    xdotool type --delay 15 "elsewhere"
    screenshot other-program
    # One click on a tile of the window, as a person comes back to it.
    place_on 720 0x3A
    save_and_compare "a first click after another program"
fi

desktop_close_main
say "passed"
