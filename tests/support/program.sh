# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the libraries that drive the real program (e2e.sh, install.sh):
# what its windows say, character for character, the size of a tile, the
# names of its pictures, and the one way they run it. Each library says
# what a note (say) and a failure (app_failed) are to its scripts.
# shellcheck disable=SC2034 # the names are for the scripts that source this

START_CAPTION="Varnik's gay unnamed special stage viewer and maybe soon-to-be editor"
# The title of the window's design: the hover caption's start and the caption
# of the program's message boxes.
APP_TITLE="Varnik's Q9 Special Stage Editor"
# The program's name for the desktop: its windows' class, and the name that Qt
# gives a window without a caption of its own, such as a menu.
APP_NAME=q9editor
HOVER_PREFIX="$APP_TITLE - Currently on tile number "
ORDINAL=$'\xc2\xba' # º as UTF-8
TILE_RE="^${HOVER_PREFIX}([0-9]+), which is object n${ORDINAL} ([0-9]+)\((.*)\)$"
TILE=24

# The 21 tile pictures in the order the program loads them: the names in the
# catalogue's table, which the build copies and installs by.
mapfile -t PICTURES < <(sed -n 's/^\([^#[:space:]][^[:space:]]*\).*/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../../catalogue/PictureFiles.txt")
if [ "${#PICTURES[@]}" -eq 0 ]; then
    echo "program.sh: no picture names in catalogue/PictureFiles.txt" >&2
    exit 1
fi

# The program runs one at a time: APP, its output added to APP_LOG, its
# process APP_PID.
APP_PID=

# start_app FOLDER [ARG...]: runs the program in the background in FOLDER.
start_app() {
    local folder=$1
    shift
    # The pointer waits outside the place of the main window, so that no tile
    # is named before the script hovers one.
    xdotool mousemove 0 0
    (cd "$folder" && exec "$APP" "$@") >>"$APP_LOG" 2>&1 &
    APP_PID=$!
    say "started the program (pid $APP_PID) in $folder${*:+ with arguments: $*}"
}

app_running() { [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; }

# wait_app_exit [SECONDS]: waits for the program to end; APP_RC is its status.
# A program still running after SECONDS (10) is a failure (app_failed), with
# status 1.
wait_app_exit() {
    local limit=$((${1:-10} * 20)) i
    for ((i = 0; i < limit; i++)); do
        app_running || break
        sleep 0.05
    done
    if app_running; then
        app_failed "the program is still running after ${1:-10} s"
        return 1
    fi
    APP_RC=0
    wait "$APP_PID" || APP_RC=$?
    APP_PID=
    say "the program ended with status $APP_RC"
}

# stop_app: ends the program, if it still runs.
stop_app() {
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
        APP_PID=
    fi
}
