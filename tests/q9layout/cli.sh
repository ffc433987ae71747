#!/bin/bash
# SPDX-License-Identifier: MIT
# q9layout as scripts use it: every command's output and exit status, its
# messages, what build leaves on disk, closed pipes, and render handed on.
# usage: cli.sh path/to/q9layout
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
q9_init "$@"
cd "$WORK" || exit 1
q=$Q9LAYOUT

step "help, version and wrong usage"
# Every command of the table, its usage line in the overview and its own help.
mapfile -t commands < <("$q" --list-commands)
for args in "--help" "-h"; do
    run "$q" $args
    expect "q9layout $args" 0 0 || continue
    missing=()
    for command in "${commands[@]}"; do
        grep -q "^  $command\( \|\$\)" "$OUT" || missing+=("$command")
    done
    if head -1 "$OUT" | grep -q '^usage: q9layout COMMAND' && [ ${#commands[@]} -ge 7 ] &&
        [ ${#missing[@]} = 0 ]; then
        ok "q9layout $args prints the usage of all ${#commands[@]} commands"
    else
        fail_check "q9layout $args: no usage line for: ${missing[*]}"; show_run
    fi
done
for command in "${commands[@]}"; do
    for args in "$command --help" "$command -h x"; do
        # shellcheck disable=SC2086 # the arguments are words
        run "$q" $args
        if expect "q9layout $args" 0 0 && head -1 "$OUT" | grep -q "^usage: q9layout $command\( \|\$\)" &&
            grep -q '^  -h, --help ' "$OUT"; then
            ok "  its own usage, description and options"
        else
            fail_check "  not the usage of $command"; show_run
        fi
    done
done
if LC_ALL=C grep -q $'[\x80-\xff]' <(for c in "${commands[@]}"; do "$q" "$c" --help; done; "$q" --help); then
    fail_check "a help holds bytes beyond ASCII"
else
    ok "every help is ASCII"
fi
run "$q" --version
expect "--version" 0 0
if grep -qxE 'q9layout [0-9]+\.[0-9]+\.[0-9]+' "$OUT" && [ "$(wc -l <"$OUT")" = 1 ]; then
    ok "--version: $(cat "$OUT")"
else
    fail_check "--version printed: $(cat "$OUT")"
fi

layout_with zero.bin
# Each line: arguments (split into words), then what the hint must name.
while IFS='|' read -r args names; do
    # shellcheck disable=SC2086
    run "$q" $args
    if expect "q9layout $args" 2 1 stdout-empty; then
        # A command's own mistakes point to its own help.
        command=${args%% *}
        grep -qx -- "$command" < <("$q" --list-commands) || command=
        if grep -qE "^q9layout: .*${names}.*; see 'q9layout ${command:+$command }--help'\$" "$ERR"; then
            ok "  hint: $(cat "$ERR")"
        else
            fail_check "  the hint does not name '$names': $(cat "$ERR")"
        fi
    fi
done <<'CASES'
|no command
frobnicate zero.bin|unknown command 'frobnicate'
--bogus|unknown option '--bogus'
-|'-' is no command; a command comes first, as in 'q9layout text -'
text|text: takes one LAYOUT, got 0
text zero.bin zero.bin|text: takes one LAYOUT, got 2
text -x zero.bin|text: unknown option '-x'
text -o out zero.bin|unknown option '-o'
build zero.txt|build: no -o LAYOUT given
build zero.txt -o|'-o' needs a file name
build -o a.bin -o b.bin zero.txt|'-o' given twice
build -o a.bin|build: takes one TEXT, got 0
diff zero.bin|diff: takes A and B, got 1
diff zero.bin zero.bin zero.bin|diff: takes A and B, got 3
stats|stats: takes one LAYOUT
stats --verbose zero.bin|unknown option '--verbose'
merge a.bin b.bin|merge: takes BASE, OURS and THEIRS, got 2
merge a.bin b.bin c.bin d.bin|merge: takes BASE, OURS and THEIRS, got 4
merge - - zero.bin|merge: only one input may be '-'
CASES

step "text: 64 rows, files of every length"
# name|bytes: the file's length, read as the editor reads it.
while IFS='|' read -r name length; do
    head -c "$length" /dev/urandom >"$name.bin"
    run "$q" text "$name.bin"
    if [ "$length" = 4096 ]; then notes=0; else notes=1; fi
    expect "text of $length bytes" 0 $notes || continue
    if cmp -s "$OUT" <(text_of "$name.bin"); then
        ok "  64 rows of the file's first 4096 bytes, missing ones 0 ($(grep -cE '^([0-9A-F]{2} ){63}[0-9A-F]{2}$' "$OUT") well-formed)"
    else
        fail_check "  text of $name.bin differs from od's:"
        diff <(text_of "$name.bin") "$OUT" | head -6 | sed 's/^/    /'
    fi
    [ $notes = 1 ] && ok "  note: $(cat "$ERR")"
done <<'CASES'
exact|4096
empty|0
one|1
short|100
almost|4095
over|4097
double|8192
long|10000
CASES
if grep -q 'holds 100 bytes, not 4096' <("$q" text short.bin 2>&1 >/dev/null) &&
    grep -q 'longer than 4096 bytes' <("$q" text long.bin 2>&1 >/dev/null); then
    ok "the notes say how the file differs"
else
    fail_check "notes: '$("$q" text short.bin 2>&1 >/dev/null)' '$("$q" text long.bin 2>&1 >/dev/null)'"
fi
mkdir folder
for name in missing.bin folder; do
    run "$q" text "$name"
    expect "text of $name" 2 1 stdout-empty && grep -q "^q9layout: $name: " "$ERR" &&
        ok "  $(cat "$ERR")"
done

step "pipes and named pipes are read to their end, however late or slowly they are written"
head -c 4096 /dev/urandom >piped.bin
# More than a pipe holds, so that a reader that stops at 4097 leaves its
# writer blocked or killed.
{ cat piped.bin; head -c 70000 /dev/urandom; } >piped-long.bin
text_of piped.bin >piped.txt

# launch INPUT COMMAND [OPTION...]: runs q9layout COMMAND OPTION... INPUT in
# the background with this shell's standard input as its descriptor 3 too
# (/dev/fd/3 names the pipe without being standard input); its process id
# goes to reader.pid, its status to reader.status once it has ended.
launch() {
    local input=$1
    shift
    (
        if [ "$input" = /dev/fd/3 ]; then exec 3<&0 </dev/null; fi
        status=0
        sh -c 'echo $$ >"$0"; exec "$@"' "$WORK/reader.pid" "$q" "$@" "$input" \
            >"$OUT" 2>"$ERR" || status=$?
        echo $status >"$WORK/reader.part" && mv "$WORK/reader.part" "$WORK/reader.status"
    )
}
# send COMMAND...: a writer's step into the reader's pipe; a writer that is
# blocked for 20 s or killed leaves its status in WROTE.
send() {
    local status=0
    timeout 20 "$@" >&"$feed" || status=$?
    [ $status = 0 ] || WROTE=$status
}
# A writer leaves the reader waiting on its pipe for the next bytes at every
# pause; a reader that does not wait has ended by then.
pause() { wait_until waiting_on_pipe "$pid"; }
# form|writer|note: the input as q9layout is given it; what the writer does;
# what the note on standard error says ("": none).
while IFS='|' read -r form writer note; do
    rm -f reader.pid reader.status fifo
    WROTE=0
    if [ "$form" = fifo ]; then
        mkfifo fifo
        launch "$WORK/fifo" text &
    else
        exec {feed}> >(launch "$form" text)
    fi
    if ! wait_until test -s reader.pid; then
        fail_check "$form, $writer: q9layout did not start"; continue
    fi
    pid=$(cat reader.pid)
    pause
    # Read and write: the open neither waits nor fails when the reader is gone.
    [ "$form" = fifo ] && exec {feed}<>fifo
    case $writer in
    late) send cat piped.bin ;;
    slow) send head -c 2048 piped.bin; pause; send tail -c +2049 piped.bin ;;
    long) send cat piped-long.bin ;;
    "long, the rest late") send cat piped.bin; pause; send head -c 1000 /dev/urandom ;;
    esac
    exec {feed}>&-
    wait_until test -e reader.status
    STATUS=$(cat reader.status 2>/dev/null)
    what="text $form, writer $writer"
    problems=()
    [ "$STATUS" = 0 ] || problems+=("status $STATUS")
    cmp -s "$OUT" piped.txt || problems+=("not the text of the bytes written")
    if [ -n "$note" ]; then
        [ "$(wc -l <"$ERR")" = 1 ] && grep -q "$note" "$ERR" || problems+=("no note '$note'")
    else
        [ -s "$ERR" ] && problems+=("something on stderr")
    fi
    [ "$WROTE" = 0 ] || problems+=("the writer was blocked or killed (status $WROTE)")
    if [ ${#problems[@]} = 0 ]; then ok "$what: the whole text${note:+, '$note'}, the writer done"; else
        fail_check "$what: $(IFS=';'; echo "${problems[*]}")"; show_run; fi
done <<'CASES'
-|late|
-|slow|
-|long|longer than 4096 bytes
-|long, the rest late|longer than 4096 bytes
/dev/stdin|late|
/dev/stdin|slow|
/dev/stdin|long|longer than 4096 bytes
/dev/stdin|long, the rest late|longer than 4096 bytes
/dev/fd/3|late|
/dev/fd/3|slow|
/dev/fd/3|long|longer than 4096 bytes
/dev/fd/3|long, the rest late|longer than 4096 bytes
fifo|late|
fifo|slow|
fifo|long|longer than 4096 bytes
fifo|long, the rest late|longer than 4096 bytes
CASES

# The writer of a named pipe that opens it after the reader started, write
# only as a shell's redirection does: it must find a reader.
rm -f reader.pid reader.status fifo
mkfifo fifo
launch "$WORK/fifo" text &
wait_until test -s reader.pid && pid=$(cat reader.pid) && pause
STATUS=0
timeout 10 sh -c 'cat "$0" >"$1"' piped.bin fifo || STATUS=$?
wait_until test -e reader.status
if [ "$STATUS" = 0 ] && cmp -s "$OUT" piped.txt; then
    ok "a writer that opens the named pipe late finds its reader and is done"
else
    fail_check "a late writer of the named pipe: status $STATUS (124: left blocked), output $(cmp "$OUT" piped.txt 2>&1)"
fi

# A terminal, as script makes one, with a layout of printable bytes typed
# after q9layout has started waiting; script ends the input with the
# terminal's end of file. 64 lines of 63 'A' and a line end: 4096 bytes.
for _ in $(seq 64); do printf '%063d\n' 0 | tr 0 A; done >typed.bin
text_of typed.bin >typed.txt
cat >on-terminal.sh <<'SCRIPT'
pid=$1 out=$2 err=$3
shift 3
echo $$ >"$pid"
exec "$@" >"$out" 2>"$err"
SCRIPT
for input in - /dev/tty; do
    rm -f tty.pid
    STATUS=0
    { wait_until test -s tty.pid && pid=$(cat tty.pid) && pause; cat typed.bin; } |
        timeout 20 script -qec "sh on-terminal.sh tty.pid $OUT $ERR $(printf %q "$q") text $input" \
            /dev/null >/dev/null 2>&1 || STATUS=$?
    if [ "$STATUS" = 0 ] && cmp -s "$OUT" typed.txt && [ ! -s "$ERR" ]; then
        ok "text $input on a terminal, typed late: the whole layout"
    else
        fail_check "text $input on a terminal, typed late: status $STATUS"; show_run
    fi
done

# A device that never ends is read as the editor reads it: 4096 bytes and
# the note, not for ever.
for input in "/dev/zero" "- </dev/zero"; do
    STATUS=0
    eval "timeout 20 \"\$q\" text $input" >"$OUT" 2>"$ERR" || STATUS=$?
    if [ "$STATUS" = 0 ] && cmp -s "$OUT" <(text_of zero.bin) && grep -q 'longer than 4096' "$ERR"; then
        ok "text $input: zeros and the note, at once"
    else
        fail_check "text $input: status $STATUS (124: it never ended)"; show_run
    fi
done

# Each command that reads a layout: a late writer on standard input gives
# what the file gives.
for command in "stats" "diff zero.bin" "render -o piped-pipe.png"; do
    rm -f reader.pid reader.status
    WROTE=0
    # shellcheck disable=SC2086 # the command's words
    exec {feed}> >(launch - $command)
    wait_until test -s reader.pid && pid=$(cat reader.pid) && pause
    send cat piped.bin
    exec {feed}>&-
    wait_until test -e reader.status
    cp "$OUT" piped-pipe.out
    # shellcheck disable=SC2086
    "$q" ${command/piped-pipe.png/piped-file.png} piped.bin >piped-file.out 2>/dev/null
    expected_status=0
    [ "${command%% *}" = diff ] && expected_status=1
    if [ "$(cat reader.status)" = "$expected_status" ] && [ ! -s "$ERR" ] &&
        cmp -s piped-pipe.out piped-file.out && [ "$WROTE" = 0 ] &&
        { [ "${command%% *}" != render ] || cmp -s piped-pipe.png piped-file.png; }; then
        ok "$command - with a late writer: what the file gives, status $expected_status"
    else
        fail_check "$command - with a late writer: status $(cat reader.status), writer $WROTE, stderr: $(cat "$ERR")"
    fi
done

# Two late writers, as git difftool or a shell's <(...) make them: the
# layouts differ in one tile, and diff must say so.
cp piped.bin piped-other.bin
printf '\xAB' | dd of=piped-other.bin bs=1 seek=4000 conv=notrunc status=none
cmp -s piped.bin piped-other.bin && printf '\xAC' | dd of=piped-other.bin bs=1 seek=4000 conv=notrunc status=none
rm -f reader.pid
late() { wait_until test -s "$WORK/reader.pid" && pid=$(cat "$WORK/reader.pid") && pause; cat "$1"; }
STATUS=0
sh -c 'echo $$ >"$0"; exec "$@"' "$WORK/reader.pid" "$q" diff <(late piped.bin) <(late piped-other.bin) \
    >"$OUT" 2>"$ERR" || STATUS=$?
if [ "$STATUS" = 1 ] && [ "$(wc -l <"$OUT")" = 1 ] && grep -q '^tile 4000 ' "$OUT" && [ ! -s "$ERR" ]; then
    ok "diff <(late writer) <(late writer): $(cat "$OUT")"
else
    fail_check "diff of two late writers: status $STATUS"; show_run
fi

step "build of text gives the file's first 4096 bytes"
for name in exact empty one short almost over double long; do
    "$q" text "$name.bin" >"$name.txt" 2>/dev/null
    run "$q" build "$name.txt" -o "$name.built"
    expect "build of text of $name.bin" 0 0 stdout-empty || continue
    head -c 4096 "$name.bin" >"$name.expected"
    truncate -s 4096 "$name.expected"
    if cmp "$name.expected" "$name.built"; then
        ok "  byte for byte"
    else
        fail_check "  $name.built is not the first 4096 bytes of $name.bin"
    fi
done
for i in 1 2 3 4 5 6 7 8; do
    head -c 4096 /dev/urandom >random.bin
    "$q" text random.bin | "$q" build - -o random.built ||
        fail_check "text | build - of random file $i failed"
    cmp -s random.bin random.built || fail_check "random file $i: text | build - changed it"
done
ok "8 random files through text | build -"
run "$q" build -oglued.bin exact.txt
expect "build with -oLAYOUT" 0 0 && cmp -s glued.bin exact.built && ok "  the same layout"
{ echo "# made by hand"; echo; tr A-F a-f <exact.txt; } >hand.txt
run "$q" build hand.txt -o hand.bin
expect "build of a commented, lower-case text" 0 0 && cmp -s hand.bin exact.bin && ok "  the same layout"

step "build errors: the place, status 2, LAYOUT as it was or absent"
rows() { head -"$1" exact.txt; }
unended() { rows "$1" | head -c -1; }
# name|the text, made by a shell command|where the error is
while IFS='|' read -r name make place; do
    eval "$make" >"bad-$name.txt"
    cp exact.bin kept.bin
    before=$(stat -c '%i %s %Y %Z %a' kept.bin)
    run "$q" build "bad-$name.txt" -o kept.bin
    expect "$name" 2 1 stdout-empty &&
        if grep -qE "^bad-$name\\.txt:$place: " "$ERR"; then
            ok "  $(cat "$ERR")"
        else
            fail_check "  expected the place bad-$name.txt:$place, got: $(cat "$ERR")"
        fi
    if cmp -s kept.bin exact.bin && [ "$(stat -c '%i %s %Y %Z %a' kept.bin)" = "$before" ]; then
        ok "  the existing LAYOUT is untouched"
    else
        fail_check "  the existing LAYOUT changed"
    fi
    rm -f absent.bin
    run "$q" build "bad-$name.txt" -o absent.bin
    [ "$STATUS" = 2 ] || fail_check "  to a new file: status $STATUS"
    if [ -e absent.bin ] || ls -A | grep -q 'q9save'; then
        fail_check "  a new LAYOUT or a temporary file was left: $(ls -A | grep -E 'absent|q9save')"
    else
        ok "  no new LAYOUT, no temporary file"
    fi
done <<'CASES'
token|sed '3s/^.. ../7G 00/' exact.txt|3:1
digits|sed '5s/ ..$/ 123/' exact.txt|5:190
short row|sed '2s/ ..$//' exact.txt|2:189
long row|sed '64s/$/ 00/' exact.txt|64:193
many rows|cat exact.txt; echo; echo '  00'|66:3
few rows|rows 40|41:1
few rows, no newline|unended 40|40:192
empty|true|1:1
binary|printf '\177ELF\002\001\001\000\000\n'|1:1
CASES
printf '00 zz\n' | run "$q" build - -o absent.bin
expect "build - with an error" 2 1 && grep -q '^-:1:4: ' "$ERR" && ok "  $(cat "$ERR")"
[ -e absent.bin ] && fail_check "  build - made absent.bin"
# An endless text in 500 MB of address space: build reads a line at a time
# and stops at the first error, at its place. AddressSanitizer reserves far
# more address space than that before main, so its build meets the endless
# text without the limit: it must still stop at once.
limit="ulimit -v 500000;"
grep -q __asan_init "$q" && limit=
run timeout 60 bash -c "$limit yes | '$q' build - -o absent.bin"
expect "yes | build - ${limit:+under ulimit -v 500000}" 2 1 &&
    grep -qx -- '-:1:1: "y" is not two hexadecimal digits' "$ERR" && ok "  $(cat "$ERR")"
[ -e absent.bin ] && fail_check "  yes | build - made absent.bin"
# A line longer than 1 MiB is an error there, however much follows.
run bash -c "{ echo '# one row too long'; head -c 2000000 /dev/zero | tr '\\0' 0; echo; yes; } |
    '$q' build - -o absent.bin"
expect "build - with a line over 1 MiB" 2 1 && grep -q -- '^-:2:1: the line is longer than 1 MiB' "$ERR" &&
    ok "  $(cat "$ERR")"
# Lines that the reads cut in two: a comment of 200000 bytes before each row.
while read -r row; do
    printf '#%0200000d\n%s\n' 0 "$row"
done <exact.txt >long-lines.txt
run "$q" build - -o long-lines.bin <long-lines.txt
expect "build - with a 200000-byte comment before every row" 0 0 && cmp -s long-lines.bin exact.bin &&
    ok "  the same layout"
run "$q" build missing.txt -o absent.bin
expect "build of a missing TEXT" 2 1 && grep -q '^q9layout: missing.txt: ' "$ERR" &&
    ok "  $(cat "$ERR")"
[ -e absent.bin ] && fail_check "  a missing TEXT made absent.bin"
run "$q" build exact.txt -o no/such/folder.bin
expect "build into a missing folder" 2 1 && grep -q '^q9layout: no/such/folder.bin: ' "$ERR" &&
    ok "  $(cat "$ERR")"
cp short.bin readonly.bin && chmod 444 readonly.bin
run "$q" build exact.txt -o readonly.bin
if expect "build onto a file nobody may write" 2 1 stdout-empty &&
    grep -qx 'q9layout: readonly.bin: Permission denied' "$ERR" && cmp -s readonly.bin short.bin; then
    ok "  $(cat "$ERR"); the file is as it was"
else
    fail_check "  readonly.bin changed or the message is not the save's reason: $(cat "$ERR")"
fi
run "$q" build exact.txt -o folder
expect "build onto a folder" 2 1 && [ -d folder ] && ok "  $(cat "$ERR"); the folder stays"

step "diff: one line per tile that differs, status 0, 1 or 2"
layout_with a.bin 100 37 200 200 4095 58
layout_with b.bin 100 0 4095 39
run "$q" diff a.bin b.bin
expect "diff of two layouts" 1 0
expected="tile 100 (column 36, row 1): 37 (25 - Bumper) -> 0 (0 - Empty Tile)
tile 200 (column 8, row 3): 200 -> 0 (0 - Empty Tile)
tile 4095 (column 63, row 63): 58 (3A - Ring) -> 39 (27 - GOAL)"
if [ "$(cat "$OUT")" = "$expected" ]; then ok "  the three lines in tile order"; else
    fail_check "  diff printed:"; sed 's/^/    /' "$OUT"; fi
run "$q" diff a.bin a.bin
expect "diff of a layout with itself" 0 0 stdout-empty
head -c 1000 zero.bin >zero-short.bin
run "$q" diff zero.bin zero-short.bin
expect "diff of a layout and its short copy: equal, with a note" 0 1 stdout-empty
for pair in "missing.bin a.bin" "a.bin missing.bin" "folder a.bin"; do
    # shellcheck disable=SC2086
    run "$q" diff $pair
    expect "diff $pair" 2 1 stdout-empty
done
run "$q" diff missing.bin folder
expect "diff of two unreadable files names both" 2 2 stdout-empty

step "stats: one line per code, counts adding up to 4096"
run "$q" stats a.bin
expect "stats" 0 0
expected=$'0\t4093\t0 - Empty Tile\n37\t1\t25 - Bumper\n58\t1\t3A - Ring\n200\t1\t'
if [ "$(cat "$OUT")" = "$expected" ]; then ok "  the four codes"; else
    fail_check "  stats printed:"; cat -A "$OUT" | sed 's/^/    /'; fi
run "$q" stats exact.bin
sum=$(awk -F'\t' '{ sum += $2 } END { print sum }' "$OUT")
if [ "$STATUS" = 0 ] && [ "$sum" = 4096 ] && cut -f1 "$OUT" | sort -n -c 2>/dev/null &&
    [ "$(cut -f1 "$OUT" | sort -u | wc -l)" = "$(wc -l <"$OUT")" ]; then
    ok "  random layout: $(wc -l <"$OUT") codes in ascending order, counts add up to $sum"
else
    fail_check "  random layout: status $STATUS, counts add up to $sum, or codes out of order"
fi
run "$q" stats missing.bin
expect "stats of a missing file" 2 1 stdout-empty

step "'-' is standard input in every command, once"
# A file named '-' is there too, so that reading it instead would show.
cp zero.bin ./-
"$q" render exact.bin -o exact.png 2>/dev/null
# command|what stdin gives must equal this command on exact.bin
while IFS='|' read -r piped filed status; do
    # shellcheck disable=SC2086 # the commands' words
    run "$q" $piped <exact.bin
    cp "$OUT" dash.out
    # shellcheck disable=SC2086
    "$q" $filed >file.out 2>/dev/null
    if [ "$STATUS" = "$status" ] && [ ! -s "$ERR" ] && cmp -s dash.out file.out &&
        { [ "${piped%% *}" != render ] || cmp -s dash.png exact.png; }; then
        ok "$piped <exact.bin: as $filed, status $status"
    else
        fail_check "$piped <exact.bin: status $STATUS, not as $filed"; show_run
    fi
done <<'CASES'
text -|text exact.bin|0
stats -|stats exact.bin|0
diff - zero.bin|diff exact.bin zero.bin|1
diff zero.bin -|diff zero.bin exact.bin|1
render - -o dash.png|render exact.bin -o exact.png|0
CASES
for args in "diff - -" "render - --diff - -o twice.png"; do
    # shellcheck disable=SC2086
    run "$q" $args <exact.bin
    expect "$args" 2 1 stdout-empty && grep -q "only one input may be '-'" "$ERR" &&
        ok "  $(cat "$ERR")" || fail_check "  $(cat "$ERR")"
done
[ -e twice.png ] && fail_check "render - --diff - made its output"

step "-o - is standard output; binary never to a terminal; never over its own input"
rm -f ./-
for command in "build exact.txt" "render exact.bin"; do
    expected=exact.bin
    [ "${command%% *}" = render ] && expected=exact.png
    for output in - /dev/stdout; do
        # shellcheck disable=SC2086 # the command's words
        run "$q" $command -o "$output"
        if [ "$STATUS" = 0 ] && [ ! -s "$ERR" ] && cmp -s "$OUT" "$expected" && [ ! -e ./- ]; then
            ok "$command -o $output: the bytes of $expected on standard output, no file '-'"
        else
            fail_check "$command -o $output: status $STATUS, $(wc -c <"$OUT") bytes out, file '-': $([ -e ./- ] && echo yes || echo no)"
            show_run; rm -f ./-
        fi
        # A pipe, as a script's | makes it.
        STATUS=0
        # shellcheck disable=SC2086 # the command's words
        "$q" $command -o "$output" 2>"$ERR" | cat >piped.out || STATUS=$?
        cmp -s piped.out "$expected" && [ ! -s "$ERR" ] && ok "  into a pipe too" ||
            fail_check "  $command -o $output | cat: $(cat "$ERR")"
    done
    # script gives the command a terminal as its standard output.
    STATUS=0
    script -qec "$q $command -o -" /dev/null >terminal.out 2>&1 </dev/null || STATUS=$?
    if [ "$STATUS" = 2 ] && grep -q 'a terminal; binary output is not written to one' terminal.out &&
        [ "$(wc -l <terminal.out)" = 1 ]; then
        ok "$command -o - on a terminal refused: $(tr -d '\r' <terminal.out)"
    else
        fail_check "$command -o - on a terminal: status $STATUS, $(wc -c <terminal.out) bytes shown"
    fi
done
# A link as the output name: the file it leads to is replaced, the link stays.
printf 'an earlier picture' >linked-target.png
ln -sf linked-target.png linked.png
run "$q" render exact.bin -o linked.png
if [ "$STATUS" = 0 ] && [ -L linked.png ] && [ "$(readlink linked.png)" = linked-target.png ] &&
    cmp -s linked-target.png exact.png; then
    ok "render -o LINK: the file it leads to holds the PNG, the link stays"
else
    fail_check "render -o LINK: status $STATUS, link $(readlink linked.png || echo gone)"; show_run
fi
rm -f ./-
cp exact.txt own.txt
ln -f own.txt own-link.txt
before=$(stat -c '%i %s %Y' own.txt)
for case in "own.txt -o own.txt" "own.txt -o ./own.txt" "own.txt --output=own-link.txt" "- -o own.txt"; do
    # shellcheck disable=SC2086
    run "$q" build $case <own.txt
    if expect "build $case" 2 1 stdout-empty && grep -q 'is the input TEXT' "$ERR" &&
        cmp -s own.txt exact.txt && [ "$(stat -c '%i %s %Y' own.txt)" = "$before" ]; then
        ok "  $(cat "$ERR"); the text is as it was"
    else
        fail_check "  the text changed or the message is not clear: $(cat "$ERR")"
    fi
done

step "one option parser: -o FILE, -oFILE, --output FILE, --output=FILE, in build and render"
for command in "build $WORK/exact.txt" "render $WORK/exact.bin"; do
    expected=exact.bin
    [ "${command%% *}" = render ] && expected=exact.png
    mkdir -p options && rm -rf options/* && cd options || exit 1
    for form in "-o|o1" "-o|" "--output|o3" "--output=|"; do
        flag=${form%|*} separate=${form#*|}
        name=out-${flag//-/}${separate:+-separate}
        if [ -n "$separate" ]; then
            # shellcheck disable=SC2086
            run "$q" $command "$flag" "$name" </dev/null
        else
            # shellcheck disable=SC2086
            run "$q" $command "$flag$name" </dev/null
        fi
        if [ "$STATUS" = 0 ] && cmp -s "$name" "../$expected" && [ "$(ls | wc -l)" = 1 ]; then
            ok "$command $flag${separate:+ }$name: that file and no other"
        else
            fail_check "$command $flag${separate:+ }$name: status $STATUS, files: $(ls | tr '\n' ' ')"; show_run
        fi
        rm -f ./*
    done
    # The options that are refused, and what the hint must say.
    while IFS='|' read -r options says; do
        eval "set -- $options"
        # shellcheck disable=SC2086 # the command's words
        run "$q" $command "$@"
        if expect "$command $options" 2 1 stdout-empty && grep -qF -- "$says" "$ERR" && [ -z "$(ls -A)" ]; then
            ok "  $(cat "$ERR"); no file"
        else
            fail_check "  the hint does not say \"$says\" or a file was made: $(cat "$ERR") $(ls -A)"
        fi
    done <<'CASES'
-o=o1.bin|'-o=o1.bin' is unclear
-o a.out -o b.out|'-o' given twice
-o a.out --output b.out|'--output' given twice
-o ''|the output file name is empty
--output=|the output file name is empty
--output ''|the output file name is empty
--output|'--output' needs a file name
CASES
    cd .. || exit 1
done

step "messages name files and arguments on one line, control characters escaped"
printf 'zz\n' >$'bad\x1b[31m.txt'
# arguments, in $'...' words|what the one line must hold
while IFS='|' read -r words holds; do
    eval "set -- $words"
    run "$q" "$@"
    if [ "$STATUS" = 2 ] && [ "$(wc -l <"$ERR")" = 1 ] && grep -qF -- "$holds" "$ERR" &&
        ! grep -q $'\x1b' "$ERR"; then
        ok "$(cat "$ERR")"
    else
        fail_check "q9layout $words: status $STATUS; not one line holding '$holds':"; cat -A "$ERR" | sed 's/^/    /'
    fi
done <<'CASES'
text $'no\nsuch.bin'|no\x0asuch.bin: No such file or directory
diff $'a\tb' exact.bin|a\x09b: No such file or directory
build $'bad\x1b[31m.txt' -o fine.bin|bad\x1b[31m.txt:1:1:
build exact.txt -o $'no/such\n/x.bin'|no/such\x0a/x.bin:
build exact.txt $'--bogus\n'|unknown option '--bogus\x0a'
$'text\n'|unknown command 'text\x0a'
render $'no\rsuch.bin' -o x.png|no\x0dsuch.bin: No such file or directory
render exact.bin -o x.png $'--size\n=2'|unknown option '--size\x0a'
render exact.bin -o x.png --scale $'2\n'|not "2\x0a"
CASES
[ -e fine.bin ] || [ -e x.png ] && fail_check "a refused command left an output"

step "file names are bytes, in render too"
cp exact.bin $'\xff\xfe.bin'
run "$q" render $'\xff\xfe.bin' -o $'\xfd.png'
if [ "$STATUS" = 0 ] && [ ! -s "$ERR" ] && cmp -s $'\xfd.png' exact.png; then
    ok "render of a layout and into a PNG whose names are not UTF-8"
else
    fail_check "render with names that are not UTF-8: status $STATUS, $(cat "$ERR")"
fi
run "$q" text $'\xff\xfe.bin'
expect "text of the same name" 0 0 && cmp -s "$OUT" exact.txt && ok "  the same text"
# The pictures' folder and the programs' own, named by bytes that are not
# UTF-8: the pictures load from there as from any other folder.
bin=$(dirname "$q")
odd=$'pic\xffdir'
mkdir "$odd" && cp "$bin"/*.bmp "$odd"/
run "$q" render exact.bin --pictures "$odd" -o odd.png
if [ "$STATUS" = 0 ] && [ ! -s "$ERR" ] && cmp -s odd.png exact.png; then
    ok "render --pictures from a folder whose name is not UTF-8"
else
    fail_check "render --pictures $(printf %q "$odd"): status $STATUS, $(cat "$ERR")"
fi
programs=$'app\xfe'
mkdir "$programs" && cp "$bin"/*.bmp "$q" "$bin/q9layout-render" "$programs"/ && cp -r "$bin/tiled" "$programs"/
run "$programs/q9layout" render exact.bin -o odd-app.png
if [ "$STATUS" = 0 ] && [ ! -s "$ERR" ] && cmp -s odd-app.png exact.png; then
    ok "render by a copy of the programs in a folder whose name is not UTF-8"
else
    fail_check "render from $(printf %q "$programs"): status $STATUS, $(cat "$ERR")"
fi
run "$programs/q9layout" tiled-extension odd-extensions
expect "tiled-extension by that copy" 0 0 && cmp -s "$bin/tiled/q9layout.js" odd-extensions/q9layout/q9layout.js &&
    ok "  its extension installed"

step "q9layout-text is q9layout text"
# The build's link, and a link of that name elsewhere: the name decides.
ln -s "$q" q9layout-text
for program in "$bin/q9layout-text" ./q9layout-text; do
    run "$program" exact.bin
    expect "$program exact.bin" 0 0 && cmp -s "$OUT" exact.txt && ok "  the text of exact.bin"
    run "$program" --help
    expect "$program --help" 0 0 && head -1 "$OUT" | grep -qx 'usage: q9layout text LAYOUT' &&
        ok "  text's usage"
    run "$program" exact.bin exact.bin
    expect "$program with two layouts" 2 1 stdout-empty && grep -q "^q9layout: text: takes one LAYOUT, got 2" "$ERR" &&
        ok "  $(cat "$ERR")"
done

step "small messages"
# arguments, in $'...' words|the one line on stderr
while IFS='|' read -r words says; do
    eval "set -- $words"
    run "$q" "$@"
    if expect "q9layout $words" 2 1 stdout-empty && [ "$(cat "$ERR")" = "$says" ]; then
        ok "  $says"
    else
        fail_check "  said '$(cat "$ERR")', expected '$says'"
    fi
done <<'CASES'
text ''|q9layout: text: the LAYOUT name is empty; see 'q9layout text --help'
diff exact.bin ''|q9layout: diff: the B name is empty; see 'q9layout diff --help'
build ''  -o x.bin|q9layout: build: the TEXT name is empty; see 'q9layout build --help'
render '' -o x.png|q9layout: render: the LAYOUT name is empty; see 'q9layout render --help'
-|q9layout: '-' is no command; a command comes first, as in 'q9layout text -'; see 'q9layout --help'
''|q9layout: the command is empty; see 'q9layout --help'
CASES
cp exact.txt self.txt
STATUS=0
"$q" build self.txt -o - >>self.txt 2>"$ERR" || STATUS=$?
if [ "$STATUS" = 2 ] && grep -qx 'q9layout: build: standard output is the input TEXT; writing the layout there would replace it, so nothing is written' "$ERR" &&
    cmp -s self.txt exact.txt; then
    ok "build s.txt -o - >>s.txt: $(cat "$ERR")"
else
    fail_check "build s.txt -o - >>s.txt: status $STATUS, $(cat "$ERR")"
fi

step "closed pipes end quietly, full disks do not"
# A non-blocking pipe whose reader is slow: every byte is waited for, not an
# error (EAGAIN).
for args in "render exact.bin -o -|exact.png" "build exact.txt -o -|exact.bin"; do
    # shellcheck disable=SC2086
    run python3 -c 'import fcntl, os, subprocess, sys, time
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETFL, os.O_NONBLOCK)
child = subprocess.Popen(sys.argv[1:], stdout=w)
os.close(w)
time.sleep(0.3)
data = b""
while True:
    part = os.read(r, 1000)
    if not part:
        break
    data += part
    time.sleep(0.001)
sys.stdout.buffer.write(data)
sys.exit(child.wait())' "$q" ${args%|*}
    if expect "${args%|*} into a slow non-blocking pipe" 0 0 && cmp -s "$OUT" "${args#*|}"; then
        ok "  every byte, in order"
    fi
done
tr '\0' '\377' <zero.bin >ff.bin
# The reader is gone before q9layout writes, so every write meets a closed
# pipe: the reader closes its end, says so through a named pipe of its own,
# and only then is q9layout started.
rm -f closed.fifo && mkfifo closed.fifo
closed() {
    { read -r _ <closed.fifo; "$q" "$@" 2>"$ERR"; echo $? >"$WORK/status"; } |
        (exec 0<&-; echo closed >closed.fifo)
}
for args in "text exact.bin|0" "stats exact.bin|0" "diff zero.bin ff.bin|1" "--help|0" \
    "render exact.bin -o -|0" "build exact.txt -o -|0"; do
    # shellcheck disable=SC2086
    closed ${args%|*}
    if [ "$(cat "$WORK/status")" = "${args#*|}" ] && [ ! -s "$ERR" ]; then
        ok "${args%|*} into a closed pipe: status ${args#*|}, nothing on stderr"
    else
        fail_check "${args%|*} into a closed pipe: status $(cat "$WORK/status"), stderr: $(cat "$ERR")"
    fi
done
# 4096 lines of diff are far more than a pipe holds, so head closes it early.
line=$("$q" diff zero.bin ff.bin 2>"$ERR" | head -1)
statuses=("${PIPESTATUS[@]}")
if [ "${statuses[0]}" = 1 ] && [ ! -s "$ERR" ] &&
    [ "$line" = "tile 0 (column 0, row 0): 0 (0 - Empty Tile) -> 255" ]; then
    ok "diff | head -1: '$line', status 1, nothing on stderr"
else
    fail_check "diff | head -1: '$line', status ${statuses[0]}, stderr: $(cat "$ERR")"
fi
line=$("$q" text exact.bin 2>"$ERR" | head -1)
[ "${PIPESTATUS[0]}" = 0 ] && [ ! -s "$ERR" ] && [ "$line" = "$(head -1 exact.txt)" ] &&
    ok "text | head -1" || fail_check "text | head -1: '$line', stderr: $(cat "$ERR")"
if [ -w /dev/full ]; then
    STATUS=0
    "$q" text exact.bin >/dev/full 2>"$ERR" || STATUS=$?
    if [ $STATUS = 2 ] && grep -qx 'q9layout: standard output: No space left on device' "$ERR"; then
        ok "text >/dev/full: status 2, '$(cat "$ERR")'"
    else
        fail_check "text >/dev/full: status $STATUS, stderr: $(cat "$ERR")"
    fi
fi

step "render runs q9layout-render beside the program's real file"
mkdir -p alone/bin helped/bin elsewhere
cp "$q" alone/bin/q9layout
run alone/bin/q9layout render a.bin -o a.png
expect "render without q9layout-render" 2 1 stdout-empty &&
    grep -q "q9layout-render" "$ERR" && ok "  $(cat "$ERR")"
cp "$q" helped/bin/q9layout
# Prints what it was started with, and which signals it ignores, then ends
# with a status of its own.
cat >helped/bin/q9layout-render <<'HELPER'
#!/bin/sh
echo "argv0=$0"
for argument; do echo "arg=[$argument]"; done
grep '^SigIgn:' /proc/$$/status
exit 7
HELPER
chmod +x helped/bin/q9layout-render
ln -s "$WORK/helped/bin/q9layout" elsewhere/q9layout
sh -c "grep '^SigIgn:' /proc/\$\$/status" >plain-ignored
for program in helped/bin/q9layout elsewhere/q9layout; do
    run "$program" render a.bin -o "out file.png" --scale 2 "" --background '#102030'
    expected="argv0=$WORK/helped/bin/q9layout-render
arg=[a.bin]
arg=[-o]
arg=[out file.png]
arg=[--scale]
arg=[2]
arg=[]
arg=[--background]
arg=[#102030]
$(cat plain-ignored)"
    if [ "$STATUS" = 7 ] && [ "$(cat "$OUT")" = "$expected" ]; then
        ok "$program render: the helper's status, the arguments unchanged, no signal ignored"
    else
        fail_check "$program render: status $STATUS; the helper saw:"
        sed 's/^/    /' "$OUT"
    fi
done

step "no GUI library and no display"
libraries=$(ldd "$q")
if grep -qiE 'Qt|X11|xcb|wayland|libGL|EGL|fontconfig' <<<"$libraries"; then
    fail_check "q9layout links GUI libraries:"; echo "$libraries" | sed 's/^/    /'
else
    ok "ldd: $(awk '{print $1}' <<<"$libraries" | tr '\n' ' ')"
fi
loaded=$(env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=libs "$q" stats exact.bin 2>&1 >/dev/null |
    grep -oE 'calling init: [^ ]+' | awk '{print $3}' | sort -u)
if [ -n "$loaded" ] && ! grep -qiE 'Qt|X11|xcb|wayland|libGL' <<<"$loaded"; then
    ok "loaded at run time without a display: $(tr '\n' ' ' <<<"$loaded")"
else
    fail_check "loaded at run time: ${loaded:-nothing seen}"
fi

finish
