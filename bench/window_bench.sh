# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Sourced by the window benchmarks, which run themselves through scripts/with-xvfb, with the
# names of their tools as arguments: checks the tools in $build, makes $work (removed on exit),
# has Qt draw through the private X server, and offers prepare_app, probe and median.

for tool in "$@"; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool: cmake --build $build --target $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# xcb, not offscreen: every repaint goes through the real X connection, as on a desktop.
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"

# The program in a folder of its own, as a user starts it with a remembered 10000-entry
# dictionary and a language file, so no dialog comes up. Sets $app; a program other than
# $build's, given as the first argument, goes into a folder of its own, $work/app-<its build>.
prepare_app() {
  local program=${1:-$build/nivordo}
  app="$work/app"
  [ $# -eq 0 ] || app="$work/app-$(basename "$(dirname "$program")")"
  mkdir -p "$app/langs"
  cp "$program" "$app/"
  cp "$here/langs/english" "$app/langs/english"
  awk 'BEGIN { printf ";\r\n"; for (i = 0; i < 10000; i++) printf "word%05d;Wort %05d\r\n", i, i }' >"$app/words.txt"
  printf '%s\r\n%s\r\n' "$app/words.txt" english >"$app/nivordo.ini"
}

# One start through startup_probe, closed 300 ms after its first frame: prints "visible_ms
# maxrss_kib cpu_ms", or fails.
probe() { # prints "visible_ms maxrss_kib cpu_ms" or fails
  local line
  line=$("$build/startup_probe" --timeout-ms 20000 --hold-ms 300 -- "$@" 2>>"$work/stderr.log") || {
    echo "run failed: $line" >&2; tail -5 "$work/stderr.log" >&2; return 1; }
  awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } print v["visible_ms"], v["maxrss_kib"], v["cpu_ms"] }' <<<"$line"
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
