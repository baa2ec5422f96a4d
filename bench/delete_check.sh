#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Delete against other writers, in the real program on a private Xvfb, driven through the
# accessibility bus and xdotool (bench/delete_check.py):
#   sed   - while Delete's question is open, sed -i removes, corrects or moves the card; then Yes:
#           the list loses nothing but what the question named (rounds: third argument);
#   lock  - `flock list.txt sleep 60` holds the lock while Yes is answered: how long the window
#           takes to answer an AT-SPI query every 20 ms, and whether the save follows when the
#           holder ends after 2 s (and, held for good, the message after 3 s);
#   term  - SIGTERM during that wait (Ctrl+Q with CLOSE=1): how long until the program has
#           ended, and whether the deletion is in the list.
#
#   bench/delete_check.sh [build-folder] [sed|lock|term] [rounds]   (defaults: build-release sed 6)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$here/scripts/with-xvfb" bash "$0" "$@"
build=$(cd "${1:-build-release}" && pwd)
check=${2:-sed}
rounds=${3:-6}
for tool in dbus-daemon xdotool flock /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps --bench)" >&2; exit 2; }
done
# shellcheck source=bench/window_bench.sh
source "$here/bench/window_bench.sh" nivordo

{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
launcher=$!
trap 'kill "$launcher" "$bus_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

app="$work/app"
mkdir -p "$app/langs"
cp "$build/nivordo" "$app/"
cp "$here/langs/english" "$app/langs/english"
/usr/bin/python3 "$here/bench/delete_check.py" "$app" "$check" "$rounds"
