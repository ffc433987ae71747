# Sourced by the end-to-end tests: an Xvfb of their own on a free display,
# stopped by its process id when the test ends.

xvfb_start() {
    local display
    for display in $(seq 90 199); do
        if [ ! -e "/tmp/.X${display}-lock" ] && [ ! -e "/tmp/.X11-unix/X${display}" ]; then
            # -noreset: no server reset (and its cost) each time a client leaves.
            Xvfb ":${display}" -screen 0 1280x1024x24 -noreset -nolisten tcp \
                >/dev/null 2>&1 &
            XVFB_PID=$!
            local i
            for i in $(seq 1 100); do
                if xdpyinfo -display ":${display}" >/dev/null 2>&1; then
                    export DISPLAY=":${display}"
                    trap xvfb_stop EXIT
                    return 0
                fi
                if ! kill -0 "$XVFB_PID" 2>/dev/null; then
                    break
                fi
                sleep 0.05
            done
            kill "$XVFB_PID" 2>/dev/null
            wait "$XVFB_PID" 2>/dev/null
        fi
    done
    echo "could not start Xvfb" >&2
    return 1
}

xvfb_stop() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    fi
}
