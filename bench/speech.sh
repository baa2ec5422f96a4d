#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Speech benchmark, in two steps:
#
#   1. Start-up with Speak off against the program as it was before speech (a build of an
#      earlier commit): launch-to-visible time, CPU time and peak memory, the two alternating
#      run by run under one private Xvfb, each in a folder of its own with the same remembered
#      10000-entry dictionary and the same fresh user folders.
#   2. Card to voice with Speak on: scripts/speech-check runs the program with its logging
#      voice; every card it shows (AT-SPI) is matched to the utterance the voice was given and
#      to the sound recorded from the null sink. Median and worst over all its drills.
#
#   bench/speech.sh BUILD EARLIER-BUILD [runs] [checks]     (defaults: 21 runs, 1 check)
#
# BUILD holds nivordo and startup_probe (scripts/install-deps --bench); EARLIER-BUILD an
# earlier nivordo, built the same way (for instance: git archive COMMIT | tar -x -C SRC, then
# cmake -S SRC -B EARLIER-BUILD -DCMAKE_BUILD_TYPE=Release). Step 2 needs
# scripts/install-deps --speech.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$here/scripts/with-xvfb" bash "$0" "$@"
[ $# -ge 2 ] || { echo "usage: $0 BUILD EARLIER-BUILD [runs] [checks]" >&2; exit 2; }
build=$(cd "$1" && pwd)
earlier=$(cd "$2" && pwd)
runs=${3:-21}
checks=${4:-1}
[ -x "$earlier/nivordo" ] || { echo "missing $earlier/nivordo" >&2; exit 2; }
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo startup_probe

# Both programs see the same user folders, fresh before the warm-up: Speak off, as on a first
# start.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
mkdir -p "$HOME"
prepare_app "$earlier/nivordo"
earlier_app=$app
prepare_app

probe "$earlier_app/nivordo" >/dev/null
probe "$app/nivordo" >/dev/null
: >"$work/earlier.runs"
: >"$work/program.runs"
# Alternating, and which goes first alternates too, so that neither always follows the other.
for ((i = 1; i <= runs; i++)); do
  if ((i % 2)); then
    probe "$earlier_app/nivordo" >>"$work/earlier.runs"
    probe "$app/nivordo" >>"$work/program.runs"
  else
    probe "$app/nivordo" >>"$work/program.runs"
    probe "$earlier_app/nivordo" >>"$work/earlier.runs"
  fi
done

column_median() { cut -d' ' -f"$2" "$work/$1.runs" | median; }
echo "start-up with Speak off, $runs runs each, alternating, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-8s visible ms: %s\n' earlier "$(cut -d' ' -f1 "$work/earlier.runs" | sort -g | tr '\n' ' ')" \
  nivordo "$(cut -d' ' -f1 "$work/program.runs" | sort -g | tr '\n' ' ')"
awk -v ev="$(column_median earlier 1)" -v pv="$(column_median program 1)" \
  -v ec="$(column_median earlier 3)" -v pc="$(column_median program 3)" \
  -v ek="$(column_median earlier 2)" -v pk="$(column_median program 2)" 'BEGIN {
  printf "  median launch-to-visible: nivordo %.1f ms, earlier %.1f ms, ratio %.3f (goal <= 1.02: %s)\n",
    pv, ev, pv / ev, (pv / ev <= 1.02) ? "met" : "missed"
  printf "  median CPU time, launch to exit: nivordo %.1f ms, earlier %.1f ms, ratio %.3f\n", pc, ec, pc / ec
  printf "  median peak memory: nivordo %.1f MiB, earlier %.1f MiB, ratio %.3f\n", pk / 1024, ek / 1024, pk / ek
}'

# Step 2: the outside check, whose every matched card prints its delays.
: >"$work/voice.delays"
: >"$work/sound.delays"
for ((i = 1; i <= checks; i++)); do
  "$here/scripts/speech-check" "$build/nivordo" >"$work/check.out" 2>&1 || {
    echo "speech-check failed:" >&2; tail -20 "$work/check.out" >&2; exit 1; }
  sed -nE 's/^ .*\) after ([-0-9.]+) ms, .*/\1/p' "$work/check.out" >>"$work/voice.delays"
  sed -nE 's/^ .*, sound after ([-0-9.]+) ms.*/\1/p' "$work/check.out" >>"$work/sound.delays"
done
echo "card to voice with Speak on, $checks check(s), $(wc -l <"$work/voice.delays") cards, load average $(cut -d' ' -f1-3 /proc/loadavg)"
[ -s "$work/voice.delays" ] || { echo "  no card was matched to its utterance" >&2; exit 1; }
summary() {
  local m worst
  m=$(median <"$work/$1.delays")
  worst=$(sort -g "$work/$1.delays" | tail -n 1)
  awk -v what="$2" -v goal="$3" -v m="$m" -v worst="$worst" 'BEGIN {
    printf "  card to %s: median %.1f ms, worst %.1f ms", what, m, worst
    if (goal) printf " (goal: median <= 150, worst <= 300: %s)", (m <= 150 && worst <= 300) ? "met" : "missed"
    printf "\n" }'
}
summary voice "the voice's log (the utterance reaches the voice)" 1
summary sound "recorded sound (espeak-ng and the sound server after it)" ""
