#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# How often the program reads its list when other programs change it: the real program, started
# with a remembered 10000-entry list, under strace on a private Xvfb; each kind of change is
# made `changes` times, a second apart, and the opens of the list that follow are counted. One
# change should cost one read (an editor's save in several steps included); the idle CPU
# between changes is measured by bench/pace.sh.
#
#   bench/list_follow.sh [build-folder] [changes]      (defaults: build-release 5)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$here/scripts/with-xvfb" bash "$0" "$@"
# shellcheck disable=SC2034 # read by window_bench.sh
build=$(cd "${1:-build-release}" && pwd)
changes=${2:-5}
command -v strace >/dev/null || { echo "strace is missing (scripts/install-deps --bench)" >&2; exit 2; }
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo

prepare_app
list="$app/words.txt"
trace="$work/trace"
strace -f -e trace=openat -o "$trace" "$app/nivordo" 2>/dev/null &
program=$!
# The program ends as at a logout (SIGTERM); strace ends with it.
trap 'pkill -TERM -P "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; rm -rf "$work"' EXIT
reads() {
  local n
  n=$(grep -c "openat(AT_FDCWD, \"$list\"" "$trace" 2>/dev/null) || true
  echo "${n:-0}"
}
# Started once it has read its list.
for _ in $(seq 100); do [ "$(reads)" -ge 1 ] && break; sleep 0.1; done

edit_in_place() { printf 'in%s;place\r\n' "$1" >>"$list"; }
sed_i() { sed -i "s/^word0000$1;/sed$1;/" "$list"; }
# As vim saves by default: the old file renamed to a backup, a new one written, the backup removed.
editor_save() { mv "$list" "$list~"; { cat "$list~"; printf 'vim%s;Vim\r\n' "$1"; } >"$list"; rm "$list~"; }
rsync_copy() { { cat "$list"; printf 'rsync%s;Rsync\r\n' "$1"; } >"$work/copy"; rsync "$work/copy" "$list"; }

kinds=(edit_in_place sed_i editor_save)
command -v rsync >/dev/null && kinds+=(rsync_copy)
echo "list follow, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $changes changes each"
for kind in "${kinds[@]}"; do
  before=$(reads)
  for i in $(seq "$changes"); do
    "$kind" "$i"
    sleep 1
  done
  after=$(reads)
  printf '%-14s %d changes, %d reads of the list: %s\n' "$kind" "$changes" "$((after - before))" \
    "$([ "$((after - before))" -eq "$changes" ] && echo "one per change" || echo "NOT one per change")"
done
