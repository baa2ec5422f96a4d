#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Start-up with hostile files: how long until the program's first window is on screen when the
# remembered dictionary, the settings file or the language file is one no real user has (huge,
# a single 16 MB word, a pipe, a device, a 10 MB line). Goal: within 1 s each.
#
#   bench/hostile_startup.sh [build-folder] [runs]      (defaults: build-release 3)
#
# The first window is the main window, or the dialog or message that start-up shows before it
# (the Load dialog for a dictionary it refuses, "No exists" for a language it cannot use):
# either way the program has not frozen. Times are launch to first frame (startup_probe).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$here/scripts/with-xvfb" bash "$0" "$@"
build=$(cd "${1:-build-release}" && pwd)
runs=${2:-3}
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo startup_probe
prepare_app
good_ini="$work/good.ini"
cp "$app/nivordo.ini" "$good_ini"
cp "$app/words.txt" "$work/good-words.txt"

# Each case names what comes first, then makes the hostile file in the program's folder.
restore() {
  rm -rf "$app/words.txt" "$app/nivordo.ini" "$app/langs/english"
  cp "$work/good-words.txt" "$app/words.txt"
  cp "$good_ini" "$app/nivordo.ini"
  cp "$here/langs/english" "$app/langs/english"
}
big_line() { head -c "$1" /dev/zero | tr '\0' "$2"; }

cases=(
  "baseline|main window|:"
  "dictionary: one word of 16 MiB, the most allowed|main window|{ printf ';\r\n'; big_line 16777200 w; printf ';x\r\n'; } >\"\$app/words.txt\""
  "dictionary: 100 MB, refused as too large|Load dialog|{ printf ';\r\n'; big_line 100000000 w; printf '\r\n'; } >\"\$app/words.txt\""
  "dictionary: a pipe|Load dialog|rm \"\$app/words.txt\"; mkfifo \"\$app/words.txt\""
  "dictionary: link to /dev/zero|Load dialog|rm \"\$app/words.txt\"; ln -s /dev/zero \"\$app/words.txt\""
  "settings: 10 MB second line|Load dialog|{ printf '%s\r\n' \"\$app/words.txt\"; big_line 10000000 g; printf '\r\n'; } >\"\$app/nivordo.ini\""
  "settings: 1 MB language name|No exists|{ printf '%s\r\n' \"\$app/words.txt\"; big_line 1000000 g; printf '\r\n'; } >\"\$app/nivordo.ini\""
  "settings: link to /dev/zero|Load dialog|rm \"\$app/nivordo.ini\"; ln -s /dev/zero \"\$app/nivordo.ini\""
  "language: 100 MB file|main window|{ printf '[english]\r\n'; big_line 100000000 x; printf '\r\n'; } >\"\$app/langs/english\""
  "language: 1 MB of long lines|main window|{ printf '[english]\r\n'; for i in \$(seq 1 100); do big_line 10000 x; printf '=y\r\n'; done; } >\"\$app/langs/english\""
  "language: a pipe|main window|rm \"\$app/langs/english\"; mkfifo \"\$app/langs/english\""
)


echo "hostile start-up, $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), Xvfb :$display"
printf '  %-50s %-12s %10s %10s  %s\n' "case" "first window" "median ms" "max ms" "goal 1000 ms"
missed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name first make <<<"$entry"
  times=()
  for ((i = 1; i <= runs; i++)); do
    restore
    eval "$make"
    line=$("$build/startup_probe" --timeout-ms 10000 --hold-ms 100 -- "$app/nivordo" 2>>"$work/stderr.log" || true)
    time=$(sed -n 's/.*visible_ms=\([-0-9.]*\).*/\1/p' <<<"$line")
    times+=("${time:--1}") # no window at all: missed
  done
  med=$(printf '%s\n' "${times[@]}" | median)
  max=$(printf '%s\n' "${times[@]}" | sort -g | tail -1)
  verdict=$(awk -v m="$max" 'BEGIN { print (m >= 0 && m <= 1000) ? "met" : "missed" }')
  [ "$verdict" = met ] || missed=$((missed + 1))
  printf '  %-50s %-12s %10.1f %10.1f  %s\n' "$name" "$first" "$med" "$max" "$verdict"
done
restore
[ "$missed" -eq 0 ]
