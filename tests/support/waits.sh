# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by cli.sh and e2e.sh: waits that poll for what a script knows will
# happen, each with a bound.

# wait_until COMMAND...: runs COMMAND every 10 ms until it succeeds, for at
# most 20 s by the clock, however long each run takes; the status tells
# whether it did. A wait for a known effect, in place of a sleep that hopes
# it has happened. The words are expanded once, before the first run: a look
# such as "$(stat ...)" goes in a function that COMMAND names, or every run
# compares the first look's answer.
wait_until() {
    local deadline=$((${EPOCHREALTIME//[!0-9]/} + 20000000))
    until "$@"; do
        [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || return 1
        sleep 0.01
    done
}

# waiting_on_pipe PID: the process is asleep in a pipe's or terminal's read
# or a named pipe's open (its kernel wait channel says so), or it has ended.
waiting_on_pipe() {
    local state wchan
    [ -e "/proc/$1" ] || return 0
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -n "$state" ] && [ "$state" != Z ] || return 0
    [ "$state" = S ] || return 1
    wchan=$(cat "/proc/$1/wchan" 2>/dev/null)
    if [ -z "$wchan" ] || [ "$wchan" = 0 ]; then
        # A kernel that hides its wait channels: the system call it sleeps
        # in, read or openat (x86-64 0 and 257, arm64 63 and 56).
        local call
        call=$(cut -d' ' -f1 "/proc/$1/syscall" 2>/dev/null)
        [[ $call == 0 || $call == 257 || $call == 63 || $call == 56 ]]
        return
    fi
    [[ $wchan == *pipe* || $wchan == wait_for_partner || $wchan == fifo* ||
        $wchan == wait_woken || $wchan == *tty* ]]
}
