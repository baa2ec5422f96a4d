#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# How often the program reads its list when other programs change it: the real program, started
# with a remembered 10000-entry list, under strace on a private Xvfb; each kind of change is
# made `changes` times, a second apart, and the opens of the list that follow are counted. One
# change should cost one read (an editor's save in several steps included). Then two storms of
# `storm` seconds each, a writer that never pauses: a rename over the list every 100 ms, and
# appends as fast as the shell makes them; a storm should be read within 2 s of its start and
# then about once a second or less, never twice in one second. The idle CPU between changes is
# measured by bench/pace.sh.
#
#   bench/list_follow.sh [build-folder] [changes] [storm]      (defaults: build-release 5 20)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$here/scripts/with-xvfb" bash "$0" "$@"
# shellcheck disable=SC2034 # read by window_bench.sh
build=$(cd "${1:-build-release}" && pwd)
changes=${2:-5}
storm=${3:-20}
command -v strace >/dev/null || { echo "strace is missing (scripts/install-deps --bench)" >&2; exit 2; }
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo

prepare_app
list="$app/words.txt"
trace="$work/trace"
strace -f -ttt -e trace=openat -o "$trace" "$app/nivordo" 2>/dev/null &
program=$!
# The program ends as at a logout (SIGTERM); strace ends with it.
trap 'pkill -TERM -P "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; rm -rf "$work"' EXIT
reads() {
  local n
  n=$(grep -c "openat(AT_FDCWD, \"$list\"" "$trace" 2>/dev/null) || true
  echo "${n:-0}"
}
# The times of the reads (seconds since the epoch), one a line.
read_times() { grep "openat(AT_FDCWD, \"$list\"" "$trace" | awk '{ print $2 }'; }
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

# A rename over the list every 100 ms, each time with a line more.
# Each sets $made, the number of changes it made.
rename_storm() {
  made=0
  while [ "$(date +%s%N)" -lt "$1" ]; do
    made=$((made + 1))
    { cat "$list"; printf 'storm%s;Sturm\r\n' "$made"; } >"$work/next"
    mv "$work/next" "$list"
    sleep 0.1
  done
}
append_storm() {
  made=0
  while [ "$(date +%s%N)" -lt "$1" ]; do
    made=$((made + 1))
    printf 'app%s;end\r\n' "$made" >>"$list"
  done
}
for kind in rename_storm append_storm; do
  sleep 2
  before=$(reads)
  start=$(date +%s.%N)
  "$kind" "$(($(date +%s%N) + storm * 1000000000))"
  stop=$(date +%s.%N)
  sleep 3 # the last change read
  read_times | tail -n +"$((before + 1))" | awk -v kind="$kind" -v made="$made" -v start="$start" -v stop="$stop" -v storm="$storm" '
    { t[n++] = $1 }
    END {
      during = 0; gap = 0; shortest = 1e9
      for (i = 0; i < n; i++) {
        if (t[i] <= stop) during++
        if (i > 0 && t[i] - t[i - 1] < shortest) shortest = t[i] - t[i - 1]
        if (i > 0 && t[i] <= stop && t[i] - t[i - 1] > gap) gap = t[i] - t[i - 1]
      }
      printf "%-14s %d s, %d changes: %d reads during it (%.2f a second), first after %.2f s, longest gap %.2f s, shortest %.2f s, last %.2f s after it\n",
        kind, storm, made, during, during / storm, (n ? t[0] - start : -1), gap, (n > 1 ? shortest : 0),
        (n ? t[n - 1] - stop : -1)
    }'
done
