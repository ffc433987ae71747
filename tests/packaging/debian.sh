#!/bin/bash
# SPDX-License-Identifier: MIT
# debian/ against the rest of the tree, with no build: one maintainer in
# every field that names one, the upstream version of debian/changelog the
# project's, the copyright file the licence of LICENSE, control as dpkg reads
# it, and a script for each test that autopkgtest is to run.
# usage: debian.sh SOURCE-DIR
set -uo pipefail
source "$(dirname "$0")/../support/install.sh"
source=$(realpath "${1:?usage: $0 SOURCE-DIR}")
WORK=$(mktemp -d /tmp/q9debian.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
debian=$source/debian

step "the maintainer, named once in debian/control and the same wherever named"
maintainer=$(sed -n 's/^Maintainer: //p' "$debian/control")
if [[ $maintainer =~ ^[^\<]+\ \<[^\>@]+@[^\>]+\>$ ]]; then
    ok "debian/control: Maintainer: $maintainer"
else
    fail_check "debian/control's Maintainer '$maintainer' is not Name <address>"
fi
# where|what it names
for row in "debian/changelog, every entry|$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$debian/changelog" | sort -u)" \
           "debian/copyright, Upstream-Contact|$(sed -n 's/^Upstream-Contact: //p' "$debian/copyright")" \
           "debian/upstream/metadata, Contact|$(sed -n 's/^Contact: //p' "$debian/upstream/metadata")"; do
    IFS='|' read -r where named <<<"$row"
    if [ "$named" = "$maintainer" ]; then ok "$where: the same"; else fail_check "$where: '$named'"; fi
done

step "debian/changelog"
version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
project=$(sed -n 's/^project(q9editor VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
if [[ $version == "$project"-* ]] && [ "${version%-*}" = "$(changelog_versions "$source/CHANGELOG.md" | head -1)" ]; then
    ok "version $version: non-native, of the project's $project, CHANGELOG.md's newest"
else
    fail_check "version $version, the project is $project, CHANGELOG.md's newest $(changelog_versions "$source/CHANGELOG.md" | head -1)"
fi

step "debian/copyright"
check_copyright "$debian/copyright" debian/copyright "$source"

step "debian/control and debian/tests/control"
if out=$(cd "$source" && perl -MDpkg::Control::Info -e \
        'print join(" ", map { $_->{Package} } Dpkg::Control::Info->new("debian/control")->get_packages())' 2>&1) &&
    [ -n "$out" ]; then
    ok "dpkg reads debian/control: the binary packages $out"
else
    fail_check "dpkg cannot read debian/control: $out"
fi
# Each test named there is a script autopkgtest can run.
for test in $(sed -n 's/^Tests: //p' "$debian/tests/control"); do
    if [ -f "$debian/tests/$test" ] && [ -x "$debian/tests/$test" ] && bash -n "$debian/tests/$test"; then
        ok "debian/tests/$test: an executable script"
    else
        fail_check "debian/tests/$test is missing, not executable or no valid script"
    fi
done
finish
