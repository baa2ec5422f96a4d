# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Sourced by the window benchmarks, which run themselves through scripts/with-xvfb, with the
# names of their tools as arguments: checks the tools in $build, makes $work (removed on exit),
# has Qt draw through the private X server, and offers prepare_app.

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
