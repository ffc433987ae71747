# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by install.sh, cli.sh and the scripts of either kind: checks that
# report and go on, so that one run shows every fault, and the end that sums
# them up. (The e2e scripts end at their first failure instead: e2e.sh's
# fail_test.)
#
#   ok TEXT           a check that held
#   fail_check TEXT   one that did not: the test goes on and ends failed
#   step TEXT         a heading for the checks that follow
#   finish            exits 0 when every check held, else 1

FAILURES=0

ok() { echo "  ok: $*"; }
fail_check() { echo "  FAILED: $*"; FAILURES=$((FAILURES + 1)); }
step() { echo; echo "== $*"; }

finish() {
    echo
    if [ "$FAILURES" -eq 0 ]; then
        echo "all checks passed"
        exit 0
    fi
    echo "$FAILURES check(s) failed"
    exit 1
}
