# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the libraries that drive the real program (e2e.sh, install.sh):
# what its windows say, character for character, the size of a tile and the
# names of its pictures.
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
