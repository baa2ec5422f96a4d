#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Start-up benchmark: launch-to-visible time and peak memory of the program, with a remembered
# 10000-entry dictionary and a language file, against a bare Qt window with the same controls
# (floor_window), alternating run by run under one private Xvfb.
#
#   bench/startup.sh [build-folder] [runs]      (defaults: build-release 9)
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
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo floor_window startup_probe

# The program in a folder of its own, with its settings file, a language and the dictionary.
prepare_app
cp "$app/nivordo.ini" "$work/nivordo.ini.orig"

# One warm-up each (page cache, font cache), then alternate so that drift hits both alike.
probe "$build/floor_window" >/dev/null
probe "$app/nivordo" >/dev/null
: >"$work/floor" ; : >"$work/program"
for ((i = 1; i <= runs; i++)); do
  probe "$build/floor_window" >>"$work/floor"
  probe "$app/nivordo" >>"$work/program"
  cmp -s "$app/nivordo.ini" "$work/nivordo.ini.orig" || { echo "the settings file changed" >&2; exit 1; }
done

floor_ms=$(cut -d' ' -f1 "$work/floor" | median)
prog_ms=$(cut -d' ' -f1 "$work/program" | median)
floor_kib=$(cut -d' ' -f2 "$work/floor" | median)
prog_kib=$(cut -d' ' -f2 "$work/program" | median)
floor_cpu=$(cut -d' ' -f3 "$work/floor" | median)
prog_cpu=$(cut -d' ' -f3 "$work/program" | median)

echo "start-up, $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), Xvfb $DISPLAY"
printf '  %-9s visible ms: %s\n' floor "$(cut -d' ' -f1 "$work/floor" | sort -g | tr '\n' ' ')" \
  nivordo "$(cut -d' ' -f1 "$work/program" | sort -g | tr '\n' ' ')"
awk -v fm="$floor_ms" -v pm="$prog_ms" -v fk="$floor_kib" -v pk="$prog_kib" -v fc="$floor_cpu" -v pc="$prog_cpu" 'BEGIN {
  printf "  median launch-to-visible: nivordo %.1f ms, floor %.1f ms, ratio %.3f (goal <= 1.15: %s)\n",
    pm, fm, pm / fm, (pm / fm <= 1.15) ? "met" : "missed"
  printf "  median peak memory:       nivordo %.1f MiB, floor %.1f MiB, ratio %.3f (goal <= 1.10: %s)\n",
    pk / 1024, fk / 1024, pk / fk, (pk / fk <= 1.10) ? "met" : "missed"
  printf "  median CPU time, launch to exit (less sensitive to a busy machine): nivordo %.1f ms, floor %.1f ms, ratio %.3f\n",
    pc, fc, pc / fc
}'
