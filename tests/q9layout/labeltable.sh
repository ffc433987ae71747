#!/bin/bash
# SPDX-License-Identifier: MIT
# The build's table of labels from a window design: entries in list order,
# XML's escapes undone, semicolons kept (CMake's lists split on them), an empty
# text as Designer writes it, only the named list taken, and a design it cannot
# translate stops the build.
# usage: labeltable.sh path/to/ObjectLabelTable.cmake
set -uo pipefail
source "$(dirname "$0")/../support/cli.sh"
script=${1:?usage: $0 path/to/ObjectLabelTable.cmake}
WORK=$(mktemp -d /tmp/q9layout-labeltable.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
OUT=$WORK/stdout ERR=$WORK/stderr
cd "$WORK" || exit 1

# design NAME ITEM-TEXT...: a design with a list Other, then the list NAME
# holding the texts, as Designer writes them.
design() {
    local name=$1 text
    shift
    echo '<ui version="4.0"><widget class="QMainWindow" name="TForm1">'
    echo ' <widget class="QComboBox" name="Other"><item><property name="text"><string>other</string></property></item></widget>'
    echo " <widget class=\"QComboBox\" name=\"$name\">"
    echo '  <property name="editable"><bool>true</bool></property>'
    for text; do
        printf '  <item>\n   <property name="text">\n    <string>%s</string>\n   </property>\n  </item>\n' "$text"
    done
    echo ' </widget>'
    echo ' <widget class="QLabel" name="After"><property name="text"><string>after</string></property></widget>'
    echo '</widget></ui>'
}

step "a list with every kind of text"
design Lookup '0 - Empty Tile' "29 - &apos;UP&apos; Block" '4A - Ghost -&gt; Solid' \
    'A &amp; B; C' '&lt;&quot;x&quot;&gt;' 'back\slash' '&amp;lt;' '' |
    sed 's|<string></string>|<string/>|' >design.ui
run cmake -DUI=design.ui -DWIDGET=Lookup -DOUTPUT=table.inc -P "$script"
expect "the table is made" 0 0
expected='"0 - Empty Tile",
"29 - '"'"'UP'"'"' Block",
"4A - Ghost -> Solid",
"A & B; C",
"<\"x\">",
"back\\slash",
"&lt;",
"",'
grep -q '<string/>' design.ui || fail_check "the design has no <string/> to read"
if [ "$(tail -n +2 table.inc)" = "$expected" ]; then
    ok "eight entries in order, as C++ literals of the texts the window shows"
else
    fail_check "the table differs (< expected, > made):"
    diff <(echo "$expected") <(tail -n +2 table.inc) | sed 's/^/    /'
fi
# The literals must compile to the texts themselves.
{ echo '#include <cstdio>'; echo 'const char *t[] = {'; cat table.inc; echo '};'
  echo 'int main() { for (const char *s : t) std::printf("[%s]\n", s); }'; } >print.cpp
if c++ -o print print.cpp && [ "$(./print)" = "[0 - Empty Tile]
[29 - 'UP' Block]
[4A - Ghost -> Solid]
[A & B; C]
[<\"x\">]
[back\\slash]
[&lt;]
[]" ]; then
    ok "compiled, the literals are the texts"
else
    fail_check "the literals compile to: $(./print 2>&1)"
fi

step "an unchanged table is not rewritten"
touch -d '2001-01-01' table.inc
run cmake -DUI=design.ui -DWIDGET=Lookup -DOUTPUT=table.inc -P "$script"
if [ "$STATUS" = 0 ] && [ "$(stat -c %Y table.inc)" = "$(date -d 2001-01-01 +%s)" ]; then
    ok "table.inc kept its time"
else
    fail_check "table.inc was rewritten or the run failed (status $STATUS)"
fi

step "designs it cannot use stop the build"
design Lookup 'caf&#233;' >reference.ui
design Lookup >empty.ui
design Lookup 'one' 'two' | sed '0,/^  <item>$/s||  <item/>\n  <item>|' >untexted.ui
while IFS='|' read -r ui widget says; do
    rm -f bad.inc
    run cmake -DUI="$ui" -DWIDGET="$widget" -DOUTPUT=bad.inc -P "$script"
    if [ "$STATUS" != 0 ] && [ ! -e bad.inc ] && grep -q "$says" "$ERR"; then
        ok "$ui, $widget: stops, '$says'"
    else
        fail_check "$ui, $widget: status $STATUS, table made: $([ -e bad.inc ] && echo yes || echo no)"
        show_run
    fi
done <<'CASES'
reference.ui|Lookup|an escape other than XML's own
empty.ui|Lookup|has no entries
design.ui|Missing|has no QComboBox named Missing
untexted.ui|Lookup|3 entries, 2 of them with a text
CASES

finish
