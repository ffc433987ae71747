#!/bin/bash
# SPDX-License-Identifier: MIT
# The completion of q9layout as a person meets it: real interactive shells in
# tmux, keys typed and Tab pressed, the screen read back. bash with the
# script sourced by hand, bash with bash-completion loading it, zsh after
# compinit. Each case is the line typed, what the line must read after Tab,
# and for listings what the list must and must not hold.
# usage: completion.sh path/to/q9layout [COMPLETION_FOLDER]
#   COMPLETION_FOLDER holds q9layout.bash and _q9layout; by default the
#   source tree's q9layout/completion.
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
q9_init "$1"
scripts=$(realpath "${2:-$(dirname "$0")/../../q9layout/completion}")
for tool in tmux zsh; do
    command -v "$tool" >/dev/null || { fail_check "no $tool (scripts/install-deps.sh --tests)"; finish; }
done
bash_completion=/usr/share/bash-completion/bash_completion
[ -r "$bash_completion" ] || { fail_check "no $bash_completion (bash-completion)"; finish; }

# The folder the shells complete in: layouts, a text, pictures, folders, and
# names with blanks and brackets; [x].bin beside x.bin, which a glob of
# "[x].bin" would match, and stage[z].bin, which no glob of its name matches.
files=$WORK/files
mkdir -p "$files/folder" "$files/pictures" "$WORK/home" "$WORK/bin" "$WORK/zdot"
touch "$files/a.bin" "$files/my stage.bin" "$files/b.txt" "$files/shot.png" "$files/[x].bin" \
    "$files/x.bin" "$files/stage[z].bin" "$files/fa.bin" "$files/notes" "$files/folder/d.bin"
mkdir -p "$WORK/home/levels"
touch "$WORK/home/home.bin"
ln -s "$Q9LAYOUT" "$WORK/bin/q9layout"
mapfile -t commands < <("$Q9LAYOUT" --list-commands)

# Each shell starts clean: its own HOME, no user's or system's start files.
common="PS1='q9> '; PS2='> '; HOME='$WORK/home'; PATH='$WORK/bin:/usr/bin:/bin'; cd '$files'"
cat >"$WORK/bash-plain.rc" <<EOF
$common
source '$scripts/q9layout.bash'
EOF
# bash-completion finds the script where a user's own completions go, and
# loads it at the first Tab.
mkdir -p "$WORK/home/.local/share/bash-completion/completions"
cp "$scripts/q9layout.bash" "$WORK/home/.local/share/bash-completion/completions/q9layout"
cat >"$WORK/bash-completion.rc" <<EOF
$common
unset BASH_COMPLETION_USER_DIR XDG_DATA_HOME
source '$bash_completion'
EOF
cat >"$WORK/zdot/.zshrc" <<EOF
$common
fpath=('$scripts' \$fpath)
autoload -Uz compinit && compinit -u -d '$WORK/zcompdump'
EOF

# Each shell in a tmux server of its own, on a socket of its own.
socket=
tmux_() { tmux -S "$socket" "$@"; }
trap '[ -n "$socket" ] && tmux_ kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

# screen: the pane's text, without the blank lines at its end.
# (-N: the blanks at a line's end kept, as the space after a whole name.)
screen() { tmux_ capture-pane -p -N -t q9 | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
# settle: waits until the screen stays the same for a moment.
settle() {
    local before now n
    before=$(screen)
    for ((n = 0; n < 50; n++)); do
        sleep 0.1
        now=$(screen)
        [ "$now" = "$before" ] && return 0
        before=$now
    done
}
# start NAME COMMAND: a shell in a fresh tmux server, waiting at its prompt.
start() {
    [ -n "$socket" ] && tmux_ kill-server 2>/dev/null
    SHELL_NAME=$1
    socket=$WORK/tmux-${#SHELL_NAME}-$RANDOM.socket
    tmux_ -f /dev/null new-session -d -s q9 -x 200 -y 50 "$2"
    local n
    for ((n = 0; n < 100; n++)); do
        screen | grep -q '^q9> $' && return 0
        sleep 0.1
    done
    fail_check "$SHELL_NAME did not show its prompt:"; screen | sed 's/^/    /'
}
# shell_line COMMAND: runs a command in the shell, as typed.
shell_line() {
    tmux_ send-keys -t q9 -l "$1"
    tmux_ send-keys -t q9 Enter
    settle
}
# press LINE TABS: a cleared screen, LINE typed, Tab pressed TABS times.
# Then EDITED is the line being edited (the last prompt's) and LISTED what
# else the screen shows: bash lists above its prompt drawn again, zsh below
# the line.
press() {
    tmux_ send-keys -t q9 C-u C-k C-l
    settle
    tmux_ send-keys -t q9 -l "$1"
    local k
    for ((k = 0; k < $2; k++)); do
        tmux_ send-keys -t q9 Tab
        settle
    done
    SCREEN=$(screen)
    EDITED=$(grep '^q9> ' <<<"$SCREEN" | tail -1)
    EDITED=${EDITED#q9> }
    LISTED=$(grep -v '^q9> ' <<<"$SCREEN")
    tmux_ send-keys -t q9 C-u C-k
}
# check WHAT LINE TABS EXPECTED [LISTED...] [!NOT_LISTED...]: after press,
# the line reads EXPECTED ('' for no check), the listing holds each word
# given and none of those after a '!'; nothing on the screen is an error.
check() {
    local what=$1 line=$2 tabs=$3 expected=$4 word problems=()
    shift 4
    press "$line" "$tabs"
    if [ -n "$expected" ] && [ "$EDITED" != "$expected" ]; then
        problems+=("the line reads '$EDITED', expected '$expected'")
    fi
    for word; do
        if [ "${word:0:1}" = '!' ]; then
            grep -qwF -- "${word:1}" <<<"$LISTED" && problems+=("'${word:1}' offered")
        else
            grep -qwF -- "$word" <<<"$LISTED" || problems+=("'$word' not offered")
        fi
    done
    if grep -qiE 'no match|invalid argument|command not found|bad pattern|syntax error|_arguments' <<<"$SCREEN"; then
        problems+=("an error on the screen")
    fi
    if [ ${#problems[@]} = 0 ]; then
        ok "$SHELL_NAME: $what: '$line' -> '$EDITED'${*:+ (listed: $(tr '\n' ' ' <<<"$LISTED" | tr -s ' ' | cut -c1-90))}"
    else
        fail_check "$SHELL_NAME: $what: '$line': $(IFS=';'; echo "${problems[*]}")"
        sed 's/^/      | /' <<<"$SCREEN" | tail -8
    fi
}

# Tab presses to show a list: bash lists at the second, zsh at the first
# (its second would start the menu and change the line).
run_cases() {
    local list=$1 command offered
    step "$SHELL_NAME: every command"
    check "the commands" "q9layout " "$list" "q9layout " "${commands[@]}"
    check "a command's name" "q9layout tiled-e" 1 "q9layout tiled-extension "
    check "merge's name" "q9layout mer" 1 "q9layout merge "
    for command in "${commands[@]}"; do
        # What the command's first operand takes, from the table's answer.
        case $("$Q9LAYOUT" --complete -- "$command" "" | head -1 | cut -f1,3) in
        files$'\t'TEXT) offered=(b.txt '!a.bin') ;;
        files*) offered=(a.bin '!b.txt' '!shot.png') ;;
        folders*) offered=(folder pictures '!a.bin' '!b.txt') ;;
        *) offered=() ;;
        esac
        check "$command's operand" "q9layout $command " "$list" "q9layout $command " "${offered[@]}"
        check "$command's options" "q9layout $command -" "$list" "" --help
    done
    check "build's -o" "q9layout build b.txt -o " "$list" "" a.bin '!b.txt'
    check "merge's option" "q9layout merge a.bin x.bin fa.bin --ou" 1 "q9layout merge a.bin x.bin fa.bin --output "
    check "render's options" "q9layout render a.bin --" "$list" "" --scale --background --pictures --diff --output
    check "render --pictures" "q9layout render a.bin --pictures f" 1 "q9layout render a.bin --pictures folder/"

    step "$SHELL_NAME: folders after tiled-extension"
    check "a folder" "q9layout tiled-extension f" 1 "q9layout tiled-extension folder/"
    check "into it" "q9layout tiled-extension folder/" "$list" "q9layout tiled-extension folder/" '!d.bin'

    step "$SHELL_NAME: --output= and --scale= values"
    check "--output=" "q9layout render a.bin --output=sh" 1 "q9layout render a.bin --output=shot.png "
    check "--output= a folder" "q9layout render a.bin --output=fo" 1 "q9layout render a.bin --output=folder/"
    check "--scale=" "q9layout render a.bin --scale=" "$list" "" 1 2 3 4 5 6 7 8
    check "--diff=" "q9layout render a.bin --diff=my" 1 "q9layout render a.bin --diff=my\\ stage.bin "
    check "-oFILE" "q9layout render a.bin -osh" 1 "q9layout render a.bin -oshot.png "

    step "$SHELL_NAME: names with blanks and brackets"
    check "a blank" "q9layout text my" 1 "q9layout text my\\ stage.bin "
    check "a blank, quoted" "q9layout text \"my s" 1 "q9layout text \"my stage.bin\" "
    check "in a folder" "q9layout diff a.bin folder/" 1 "q9layout diff a.bin folder/d.bin "
    check "in the home folder" "q9layout stats ~/h" 1 "q9layout stats ~/home.bin "
    check "a folder in the home folder" "q9layout tiled-extension ~/l" 1 "q9layout tiled-extension ~/levels/"
}

# brackets LINE: the bracket cases, which zsh types quoted ('[' is a glob
# there too) and bash as it is.
bracket_cases() {
    local typed=$1
    check "a bracket" "q9layout text $typed" 1 "q9layout text \\[x\\].bin "
    check "x.bin beside it" "q9layout text x" 1 "q9layout text x.bin "
    # No name matches "stage[z].bin" as a glob: failglob would fail it,
    # nullglob drop it.
    check "a bracket, no glob match" "q9layout text stage" 1 "q9layout text stage\\[z\\].bin "
}

for variant in plain completion; do
    start "bash ($([ $variant = plain ] && echo 'script sourced' || echo 'bash-completion'))" \
        "env -i TERM=xterm-256color bash --noprofile --rcfile '$WORK/bash-$variant.rc' -i"
    run_cases 2
    bracket_cases '['
    step "$SHELL_NAME: failglob and nullglob"
    shell_line "shopt -s failglob"
    bracket_cases '['
    check "a blank" "q9layout text my" 1 "q9layout text my\\ stage.bin "
    shell_line "shopt -u failglob; shopt -s nullglob"
    bracket_cases '['
    check "--scale=" "q9layout render a.bin --scale=" 2 "" 1 8
    shell_line "shopt -u nullglob"
    step "$SHELL_NAME: '=' not in COMP_WORDBREAKS"
    shell_line 'COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}'
    check "--output=" "q9layout render a.bin --output=sh" 1 "q9layout render a.bin --output=shot.png "
    check "--output= a folder" "q9layout render a.bin --output=fo" 1 "q9layout render a.bin --output=folder/"
    check "--output= a blank" "q9layout build b.txt --output=my" 1 "q9layout build b.txt --output=my\\ stage.bin "
    check "--scale=" "q9layout render a.bin --scale=" 2 "" --scale=1 --scale=8
done

start "zsh (compinit)" "env -i TERM=xterm-256color ZDOTDIR='$WORK/zdot' zsh -i"
run_cases 1
bracket_cases '\['

finish
