#!/bin/bash
# SPDX-License-Identifier: MIT
# q9layout as scripts use it: every command's output and exit status, its
# messages, what build leaves on disk, closed pipes, and render handed on.
# usage: cli.sh path/to/q9layout
set -uo pipefail
source "$(dirname "$0")/lib.sh"
q9_init "$@"
cd "$WORK" || exit 1
q=$Q9LAYOUT

step "help, version and wrong usage"
for args in "--help" "-h" "text --help" "build -h" "diff --help x"; do
    # shellcheck disable=SC2086 # the arguments are words
    run "$q" $args
    expect "q9layout $args" 0 0 &&
        if head -1 "$OUT" | grep -q '^usage: q9layout COMMAND' &&
            grep -qF -- "--scale N] [--background '#RRGGBB'] [--pictures DIR]" "$OUT"; then
            ok "q9layout $args prints the usage, render's options included"
        else
            fail_check "q9layout $args does not print the usage"; show_run
        fi
done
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
        if grep -qE "^q9layout: .*${names}.*; see 'q9layout --help'\$" "$ERR"; then
            ok "  hint: $(cat "$ERR")"
        else
            fail_check "  the hint does not name '$names': $(cat "$ERR")"
        fi
    fi
done <<'CASES'
|no command
frobnicate zero.bin|unknown command 'frobnicate'
--bogus|unknown option '--bogus'
text|text takes one LAYOUT, got 0
text zero.bin zero.bin|text takes one LAYOUT, got 2
text -x zero.bin|unknown option '-x'
text -o out zero.bin|unknown option '-o'
build zero.txt|no -o LAYOUT
build zero.txt -o|-o needs a file name
build -o a.bin -o b.bin zero.txt|-o given twice
build -o a.bin|build takes one TEXT, got 0
diff zero.bin|diff takes two layouts
diff zero.bin zero.bin zero.bin|diff takes two layouts
stats|stats takes one LAYOUT
stats --verbose zero.bin|unknown option '--verbose'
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

step "closed pipes end quietly, full disks do not"
tr '\0' '\377' <zero.bin >ff.bin
# The reader is gone before q9layout writes, so every write meets a closed pipe.
closed() { { sleep 0.3; "$q" "$@" 2>"$ERR"; echo $? >"$WORK/status"; } | (exec 0<&-); }
for args in "text exact.bin|0" "stats exact.bin|0" "diff zero.bin ff.bin|1" "--help|0"; do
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
