# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Sourced by the window benchmarks: checks their tools, makes $work (removed on exit) and starts
# a private X server on the first free display from :57, stopped on exit too. Needs $build and
# the names of the tools as arguments; sets $display and exports DISPLAY for xcb.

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
display=57
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
exec {ready}<> <(:)
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -displayfd "$ready" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$ready" _ || { echo "Xvfb did not start on :$display" >&2; cat "$work/xvfb.log" >&2; exit 1; }
# xcb, not offscreen: every repaint goes through the real X connection, as on a desktop.
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
