# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Sourced by the window benchmarks, with the names of their tools as arguments: checks the
# tools in $build, makes $work (removed on exit), starts a private X server on the first free
# display from :57, or from $XVFB_FIRST_DISPLAY (stopped on exit), sets $display, exports DISPLAY for xcb, and offers
# prepare_app.

for tool in "$@"; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool: cmake --build $build --target $tool" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd says when the server is ready.
display=${XVFB_FIRST_DISPLAY:-57}
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
exec {ready}<> <(:)
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -displayfd "$ready" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$ready" _ || { echo "Xvfb did not start on :$display" >&2; cat "$work/xvfb.log" >&2; exit 1; }
# xcb, not offscreen: every repaint goes through the real X connection, as on a desktop.
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"

# The program in a folder of its own, as a user starts it with a remembered 10000-entry
# dictionary and a language file, so no dialog comes up. Sets $app.
prepare_app() {
  app="$work/app"
  mkdir -p "$app/langs"
  cp "$build/nivordo" "$app/"
  cp "$here/langs/english" "$app/langs/english"
  awk 'BEGIN { printf ";\r\n"; for (i = 0; i < 10000; i++) printf "word%05d;Wort %05d\r\n", i, i }' >"$app/words.txt"
  printf '%s\r\n%s\r\n' "$app/words.txt" english >"$app/nivordo.ini"
}
