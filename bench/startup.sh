#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Start-up benchmark: launch-to-visible time and peak memory of the program, with a remembered
# 10000-entry dictionary and a language file, against a bare Qt window with the same controls
# (floor_window), alternating run by run under one private Xvfb.
#
#   bench/startup.sh [build-folder] [runs] [earlier-build]      (defaults: build-release 9)
#
# With an earlier build (of an earlier commit, built the same way), its program runs too, in
# the same alternation, so that before and after are measured in one run under one load.
#
# "Visible" is the first frame drawn into the mapped window, seen by startup_probe through the
# X server's DAMAGE extension; memory is the peak resident set (ru_maxrss) over the whole run,
# which is closed by WM_DELETE_WINDOW a moment after it became visible.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
# On a private X server, whatever display the caller has.
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$here/scripts/with-xvfb" bash "$0" "$@"
build=$(cd "${1:-build-release}" && pwd)
runs=${2:-9}
earlier=${3:+$(cd "$3" && pwd)}
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo floor_window startup_probe

# The program in a folder of its own, with its settings file, a language and the dictionary.
programs=()
if [ -n "$earlier" ]; then
  [ -x "$earlier/nivordo" ] || { echo "missing $earlier/nivordo" >&2; exit 2; }
  prepare_app "$earlier/nivordo"
  programs+=("$app")
fi
prepare_app
programs+=("$app")

# One warm-up each (page cache, font cache), then alternate so that drift hits all alike.
probe "$build/floor_window" >/dev/null
for folder in "${programs[@]}"; do
  probe "$folder/nivordo" >/dev/null
  cp "$folder/nivordo.ini" "$folder/nivordo.ini.orig"
  : >"$folder/runs"
done
: >"$work/floor"
for ((i = 1; i <= runs; i++)); do
  probe "$build/floor_window" >>"$work/floor"
  for folder in "${programs[@]}"; do
    probe "$folder/nivordo" >>"$folder/runs"
    cmp -s "$folder/nivordo.ini" "$folder/nivordo.ini.orig" || { echo "the settings file changed" >&2; exit 1; }
  done
done

column() { cut -d' ' -f"$1" "$2"; }

echo "start-up, $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), Xvfb $DISPLAY"
printf '  %-9s visible ms: %s\n' floor "$(column 1 "$work/floor" | sort -g | tr '\n' ' ')"
for folder in "${programs[@]}"; do
  name=nivordo
  [ "$folder" = "$app" ] || name="earlier ($earlier)"
  printf '  %-9s visible ms: %s\n' "$name" "$(column 1 "$folder/runs" | sort -g | tr '\n' ' ')"
  awk -v name="$name" -v fm="$(column 1 "$work/floor" | median)" -v pm="$(column 1 "$folder/runs" | median)" \
      -v fk="$(column 2 "$work/floor" | median)" -v pk="$(column 2 "$folder/runs" | median)" \
      -v fc="$(column 3 "$work/floor" | median)" -v pc="$(column 3 "$folder/runs" | median)" 'BEGIN {
    printf "  %s:\n", name
    printf "    median launch-to-visible: %.1f ms, floor %.1f ms, ratio %.3f (goal <= 1.05: %s)\n",
      pm, fm, pm / fm, (pm / fm <= 1.05) ? "met" : "missed"
    printf "    median peak memory:       %.1f MiB, floor %.1f MiB, ratio %.3f (goal <= 1.10: %s)\n",
      pk / 1024, fk / 1024, pk / fk, (pk / fk <= 1.10) ? "met" : "missed"
    printf "    median CPU time, launch to exit (less sensitive to a busy machine): %.1f ms, floor %.1f ms, ratio %.3f\n",
      pc, fc, pc / fc
  }'
done
