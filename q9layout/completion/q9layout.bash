# SPDX-License-Identifier: MIT
# bash completion for q9layout. The commands, each command's options and what
# each word takes come from the program itself ("q9layout --complete --
# WORDS...", its answer described in q9layout/Completion.h), so that nothing
# here lists them; this script does what only the shell can: find the words
# as the program will get them, and match file names. Installed as
# /usr/share/bash-completion/completions/q9layout, which bash-completion loads
# the first time q9layout is completed; without bash-completion, source it.
# It needs none of bash-completion's helpers and works under any shell
# options (nullglob, failglob) and with or without '=' and ':' in
# COMP_WORDBREAKS.

# _q9layout_unquote WORD: WORD as a command gets it, its quotes and
# backslashes taken away and nothing expanded, in REPLY.
_q9layout_unquote() {
    local word=$1 out='' quote='' c next i
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1} next=${word:i+1:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=''; else out+=$c; fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=''
            elif [[ $c == '\' && ( $next == '$' || $next == '`' || $next == '"' || $next == '\' ) ]]; then
                out+=$next
                ((i++))
            else
                out+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == '$' && $next == "'" ]]; then
            quote="'"
            ((i++))
        elif [[ $c == '\' ]]; then
            out+=$next
            ((i++))
        else
            out+=$c
        fi
    done
    REPLY=$out
}

# _q9layout_is_folder NAME: whether NAME, as compgen gives it ("~/x" too),
# is a folder.
_q9layout_is_folder() {
    local name=$1
    [[ $name == '~/'* ]] && name=$HOME/${name:2}
    [[ -d $name ]]
}

_q9layout() {
    # The words up to the cursor, joined again where bash split them at a
    # character of COMP_WORDBREAKS with no blank between ("--output" "=" "p"):
    # the words the program will get. readline replaces only the last piece,
    # its own word; the part before it is kept out of the replies.
    local line=${COMP_LINE:0:COMP_POINT} at=0 i blank word own=''
    local -a raw=()
    for ((i = 0; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        blank=0
        while [[ ${line:at:1} == [[:space:]] ]]; do
            ((at++))
            blank=1
        done
        if ((i == COMP_CWORD)); then
            word=${line:at}
            own=$word
            # A piece of break characters alone ("=") is no part of
            # readline's word, which starts after it.
            [[ -n $word && -z ${word//["$COMP_WORDBREAKS"]/} ]] && own=''
        elif [[ ${line:at:${#word}} != "$word" ]]; then
            blank=1
        fi
        at=$((at + ${#word}))
        if ((i > 0 && !blank)); then
            raw[${#raw[@]} - 1]+=$word
        else
            raw+=("$word")
        fi
    done
    ((${#raw[@]} >= 2)) || return 0

    local -a words=()
    for word in "${raw[@]:1}"; do
        _q9layout_unquote "$word"
        words+=("$REPLY")
    done
    local program=${COMP_WORDS[0]} answer
    [[ $program == '~/'* ]] && program=$HOME/${program:2}
    answer=$(command "$program" --complete -- "${words[@]}" 2>/dev/null) || return 0
    local -a lines=()
    mapfile -t lines <<<"$answer"
    local head=${lines[0]} kind prefix
    kind=${head%%$'\t'*} head=${head#*$'\t'}
    prefix=${head%%$'\t'*}

    local current=${words[${#words[@]} - 1]} whole=${raw[${#raw[@]} - 1]}
    local value=${current#"$prefix"} kept
    _q9layout_unquote "${whole:0:${#whole}-${#own}}"
    kept=$REPLY

    local -a found=() names=()
    local name pattern
    case $kind in
    words)
        for ((i = 1; i < ${#lines[@]}; i++)); do
            name=${lines[i]%%$'\t'*}
            [[ $name == "$value"* ]] && found+=("$prefix$name")
        done
        ;;
    files | folders)
        if [[ $kind == files ]]; then
            mapfile -t names < <(compgen -f -- "$value")
        else
            mapfile -t names < <(compgen -d -- "$value")
        fi
        for name in "${names[@]}"; do
            if [[ $kind == folders ]] || _q9layout_is_folder "$name"; then
                found+=("$prefix$name")
                continue
            fi
            for ((i = 1; i < ${#lines[@]}; i++)); do
                pattern=${lines[i]}
                # shellcheck disable=SC2053 # the pattern is meant to match
                if [[ -n $pattern && $name == $pattern ]]; then
                    found+=("$prefix$name")
                    break
                fi
            done
        done
        ;;
    esac

    COMPREPLY=()
    for name in "${found[@]}"; do
        [[ $name == "$kept"* ]] && name=${name:${#kept}}
        COMPREPLY+=("$name")
    done
    if [[ $kind == files || $kind == folders ]]; then
        # bash quotes what it inserts, and ends a folder with '/' when the
        # reply is the folder's name alone; after a prefix it is not.
        compopt -o filenames 2>/dev/null
        if [[ ${prefix:${#kept}} ]]; then
            for ((i = 0; i < ${#COMPREPLY[@]}; i++)); do
                _q9layout_is_folder "${found[i]#"$prefix"}" && COMPREPLY[i]+=/
            done
            [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
        fi
    fi
    return 0
}

complete -F _q9layout q9layout
