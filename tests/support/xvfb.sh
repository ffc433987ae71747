# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by e2e.sh, install.sh and bench/run.sh: an Xvfb of their own on a
# free display, stopped by its process id when the test ends.
#
#   xvfb_start   starts it and exports DISPLAY
#   xvfb_stop    stops it (XVFB_PID); the caller's own exit handler calls it,
#                set before xvfb_start, so that nothing has to set it again
#   XVFB_SCREEN  the screen, 1280x1024x24 unless set

xvfb_start() {
    local number_file number
    number_file=$(mktemp) || return 1
    # The server picks a free display itself and writes its number once it
    # accepts connections: two tests starting at once cannot end up sharing
    # one server, as they could when each probed the lock files first.
    # -noreset: no server reset (and its cost) each time a client leaves.
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -noreset -nolisten tcp \
        3>"$number_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 200); do
        # A whole line, so that no digit is still to come.
        if IFS= read -r number <"$number_file" && [ -n "$number" ]; then
            rm -f "$number_file"
            export DISPLAY=":${number}"
            return 0
        fi
        if ! kill -0 "$XVFB_PID" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
    rm -f "$number_file"
    xvfb_stop
    echo "could not start Xvfb" >&2
    return 1
}

xvfb_stop() {
    if [ -n "${XVFB_PID:-}" ]; then
        # Also from an EXIT trap of a script under set -e.
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}
