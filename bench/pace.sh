#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Pace benchmark: the drill at slider positions 2, 6 and 10 (pace_bench, the real main window
# under a private Xvfb, about 9 minutes for 60 phases each), then the real program's CPU time
# over 10 idle seconds with the drill stopped.
#
#   bench/pace.sh [build-folder] [--quick]      (default: build-release)
#
# --quick runs 8 phases per position and 3 idle seconds, for a smoke run of about a minute.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
# On a private X server, whatever display the caller has.
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$here/scripts/with-xvfb" bash "$0" "$@"
build=build-release
quick=
for arg in "$@"; do
  case "$arg" in
    --quick) quick=--quick ;;
    -*) echo "usage: $0 [build-folder] [--quick]" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
build=$(cd "$build" && pwd)
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo pace_bench startup_probe

echo "pace, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), Xvfb $DISPLAY"
idle_ms=10000
[ -n "$quick" ] && idle_ms=3000
# After the runs it stops the drill and measures its own idle CPU time too.
timeout 900 "$build/pace_bench" $quick 2> >(grep -v XDG_RUNTIME_DIR >&2)

# The real program, started as a user would with a remembered dictionary; it stays stopped.
prepare_app
line=$("$build/startup_probe" --timeout-ms 20000 --hold-ms 1000 --idle-ms "$idle_ms" -- "$app/nivordo" 2>/dev/null)
awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
  END {
    if (v["idle_cpu_ns"] < 0) { print "idle nivordo: CPU time not readable (/proc/PID/task/*/schedstat)"; exit 1 }
    ms = v["idle_cpu_ns"] / 1e6; goal = 20 * v["idle_ms"] / 10000
    printf "idle nivordo, drill stopped, %d s: %.3f ms CPU (all threads; %.1f ms since launch), %d clock ticks of %d ms; goal < %g ms: %s\n",
      v["idle_ms"] / 1000, ms, v["cpu_ns_after_idle"] / 1e6, v["idle_ticks"], 1000 / v["clk_tck"], goal, (ms < goal) ? "met" : "missed"
  }' <<<"$line"
