#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# scripts/throwaway-root leaves the machine as it was: what the command writes under /usr, /var
# and /tmp is gone afterwards, and a process it leaves running ends with it; what it writes in
# the project's folder stays, and its exit status is the command's. Needs root (skipped else).
# usage: tests/throwaway_root_test.sh SOURCE_DIR
set -uo pipefail
[ "$(id -u)" -eq 0 ] || { echo "throwaway_root_test: needs root, skipped"; exit 77; }
guard=$(realpath "$1")/scripts/throwaway-root
project=$(mktemp -d)
trap 'rm -rf "$project"' EXIT
marker=nivordo-throwaway-test-$$-$RANDOM

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

status=0
(cd "$project" && "$guard" sh -c "
    touch /usr/share/$marker /var/lib/$marker /tmp/$marker &&
    [ -e /usr/share/$marker ] && echo kept >written-here &&
    { bash -c 'exec -a $marker sleep 300' & } && exit 3") || status=$?

[ "$status" -eq 3 ] || fail "the command's exit status 3 came back as $status"
[ "$(cat "$project/written-here" 2>/dev/null)" = kept ] || fail "the project's folder lost what was written there"
for file in /usr/share/$marker /var/lib/$marker /tmp/$marker; do
  [ ! -e "$file" ] || { fail "$file was left on the machine"; rm -f "$file"; }
done
! pgrep -f "$marker" >/dev/null || fail "a process of the copy is still running"
[ "$failures" -eq 0 ]
