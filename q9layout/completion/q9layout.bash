# SPDX-License-Identifier: MIT
# bash completion for q9layout: its commands, each command's options, and
# the files each takes (layouts *.bin, text forms *.txt, pictures *.png,
# folders to get there). Installed as
# /usr/share/bash-completion/completions/q9layout; bash-completion loads it
# the first time q9layout is completed. Nothing here needs bash-completion's
# own helpers.

# The commands, and the options each takes besides -h and --help.
_q9layout_commands="text build diff stats render"
_q9layout_options() {
    case $1 in
    build) echo "-o --output" ;;
    render) echo "-o --output --scale --background --pictures --diff" ;;
    esac
}

# _q9layout_files PATTERN: the names under the word being completed that
# match PATTERN (none: folders only), and the folders to look further in.
_q9layout_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    if [ -n "$1" ]; then
        COMPREPLY+=($(compgen -f -X "!$1" -- "$cur"))
    fi
    COMPREPLY+=($(compgen -d -- "$cur"))
}

_q9layout() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    local cword=$COMP_CWORD
    COMPREPLY=()
    [ "$cword" -gt 0 ] && prev=${COMP_WORDS[cword - 1]}
    # "--output=NAME": bash splits the word at '=' when COMP_WORDBREAKS
    # holds it, as it does by default; otherwise it stays one word.
    if [ "$prev" = "=" ] && [ "$cword" -gt 1 ]; then
        prev=${COMP_WORDS[cword - 2]}
    elif [ "$cur" = "=" ]; then
        prev=${COMP_WORDS[cword - 1]} cur=
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*} cur=${cur#*=}
    fi

    if [ "$cword" -le 1 ]; then
        COMPREPLY=($(compgen -W "$_q9layout_commands -h --help --version" -- "$cur"))
        return
    fi
    local command=${COMP_WORDS[1]}
    case $command in
    text | build | diff | stats | render) ;;
    *) return ;;
    esac

    case $prev in
    -o | --output)
        if [ "$command" = build ]; then _q9layout_files '*.bin'; fi
        if [ "$command" = render ]; then _q9layout_files '*.png'; fi
        return
        ;;
    --diff)
        [ "$command" = render ] && _q9layout_files '*.bin'
        return
        ;;
    --pictures)
        [ "$command" = render ] && _q9layout_files ''
        return
        ;;
    --scale)
        [ "$command" = render ] && COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur"))
        return
        ;;
    --background)
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_q9layout_options "$command") -h --help" -- "$cur"))
        return
    fi
    if [ "$command" = build ]; then
        _q9layout_files '*.txt'
    else
        _q9layout_files '*.bin'
    fi
}

complete -F _q9layout q9layout
