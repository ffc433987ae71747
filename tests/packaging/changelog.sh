#!/bin/bash
# SPDX-License-Identifier: MIT
# The build's changelog reader: CHANGELOG.md becomes the metainfo's releases,
# each with its date and its items, escaped for XML; a CHANGELOG.md it cannot
# read stops the build and writes nothing.
# usage: changelog.sh path/to/Changelog.cmake
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
script=$(realpath "${1:?usage: $0 path/to/Changelog.cmake}")
work=$(mktemp -d /tmp/q9changelog.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf '<component>\n  <id>@Q9_APPSTREAM_ID@</id>\n  <releases>\n    @Q9_RELEASES@\n  </releases>\n</component>\n' >metainfo.in

# make VERSION: runs the maker on CHANGELOG.md in this folder.
make() {
    rm -f metainfo.xml
    cmake -DCHANGELOG=CHANGELOG.md -DVERSION="$1" -DAPPSTREAM_ID=org.example.q9test \
        -DMETAINFO_IN=metainfo.in -DMETAINFO=metainfo.xml -P "$script" >out 2>&1
}

step "three versions, with dates across leap days and centuries"
cat >CHANGELOG.md <<'MD'
# Changes

Text before the first version is the file's own.

## 2.0.0 (2100-03-01)

- Brackets [like these]; semicolons; `backquotes` dropped; & < > escaped in
  the metainfo.
- An item over more than one line, its lines joined by one space each, every
  word kept in its order.

## 1.1.0 (2024-02-29)

- One item.

## 1.0.0 (2000-01-01)

- The first.
MD
if make 2.0.0; then
    ok "the maker ran"
else
    fail_check "the maker failed: $(cat out)"
fi
if grep -qF '<li>Brackets [like these]; semicolons; backquotes dropped; &amp; &lt; &gt; escaped in the metainfo.</li>' metainfo.xml &&
    grep -qF '<li>An item over more than one line, its lines joined by one space each, every word kept in its order.</li>' metainfo.xml &&
    grep -qF '<release version="2.0.0" date="2100-03-01">' metainfo.xml &&
    grep -qF '<release version="1.1.0" date="2024-02-29">' metainfo.xml &&
    grep -qF '<release version="1.0.0" date="2000-01-01">' metainfo.xml &&
    [ "$(grep -c '<release ' metainfo.xml)" = 3 ] &&
    grep -qF '<id>org.example.q9test</id>' metainfo.xml &&
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' metainfo.xml; then
    ok "metainfo: well-formed, three releases with their dates, items escaped, the id filled in"
else
    fail_check "the metainfo is not as expected:"
    sed 's/^/    /' metainfo.xml
fi

step "a CHANGELOG.md the maker cannot read stops it, and nothing is written"
# case|the file after '# Changes'|project version|what the maker says
cases=(
    'a heading without a date|## 1.0.0\n\n- Item.|1.0.0|a version heading is'
    'a date that is no date|## 1.0.0 (2026-13-01)\n\n- Item.|1.0.0|version 1.0.0 has no valid date'
    'the newest version is not the project'"'"'s|## 1.0.0 (2026-01-01)\n\n- Item.|1.1.0|the newest version is 1.0.0, the project'"'"'s is 1.1.0'
    'a version twice|## 1.0.0 (2026-01-02)\n\n- Item.\n\n## 1.0.0 (2026-01-01)\n\n- Item.|1.0.0|version 1.0.0 a second time'
    'a version without items|## 1.0.0 (2026-01-01)\n|1.0.0|version 1.0.0 has no items'
    'a line that is no item|## 1.0.0 (2026-01-01)\n\nA paragraph.|1.0.0|only items'
    'no version at all|Nothing yet.|1.0.0|names no version'
)
for row in "${cases[@]}"; do
    IFS='|' read -r name body version message <<<"$row"
    printf '# Changes\n\n%b\n' "$body" >CHANGELOG.md
    if make "$version"; then
        fail_check "$name: the maker went through"
    elif ! grep -qF "$message" out; then
        fail_check "$name: expected '$message', the maker said: $(tr '\n' ' ' <out)"
    elif [ -e metainfo.xml ]; then
        fail_check "$name: the maker failed but wrote its output"
    else
        ok "$name: '$message'"
    fi
done
finish
