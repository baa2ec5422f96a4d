#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# End-to-end check of the real program on its own X server (scripts/with-xvfb), driven from the
# keyboard with xdotool as a user would: start with a remembered dictionary, Space to start and
# stop the drill, Tab to Delete, Enter to press it, Enter to confirm, Ctrl+Q to quit. Then the
# dictionary on disk must have lost exactly one entry and the settings file must hold its two
# lines. A second run loads another list with Ctrl+O and is then ended by SIGTERM, as a logout
# ends it: the settings file must again hold both lines, the new list's path and the language.
# A third opens a list named on the command line in a folder whose name is not UTF-8.
#
# Usage: e2e_keyboard.sh PATH/TO/nivordo
set -euo pipefail

program=${1:?usage: $0 PATH/TO/nivordo}
# A private X server, whatever display the caller has: keys must reach our window only.
[ -n "${NIVORDO_XVFB_DISPLAY:-}" ] || exec "$(dirname "$0")/../scripts/with-xvfb" bash "$0" "$@"

fail() {
  echo "e2e_keyboard: FAIL: $*" >&2
  if [ -s "${work:-}/app.log" ]; then
    echo "--- program output ---" >&2
    cat "$work/app.log" >&2
  fi
  exit 1
}
step() { echo "e2e_keyboard: $*"; }

for tool in xdotool timeout; do
  command -v "$tool" >/dev/null || fail "$tool is missing (install it with: scripts/install-deps --test)"
done
[ -x "$program" ] || fail "no executable at $program"

work=$(mktemp -d)
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$app_pid" ]; then wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

step "Xvfb on $DISPLAY"

# --- The program in a folder of its own: settings file and langs/ beside the executable. ---
app="$work/app"
mkdir -p "$app/langs"
cp "$program" "$app/nivordo"
entries=("alpha;one" "beta;two" "gamma;three" "delta;four" "epsilon;five")
{
  printf ';\r\n'
  printf '%s\r\n' "${entries[@]}"
} >"$app/words.txt"
printf '[e2e]\r\nStart=Go\r\nStop=Halt\r\nDelete=Remove\r\n' >"$app/langs/e2e"
printf '%s\r\n%s\r\n' "$app/words.txt" "e2e" >"$app/nivordo.ini"

# Qt's own settings would go here, were they not kept beside the program as its own are.
export XDG_CONFIG_HOME="$work/config"

# The window tests' headless platform must not leak in: this one needs the real X server.
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
(cd "$app" && exec ./nivordo) >"$work/app.log" 2>&1 &
app_pid=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Nivordo$' | head -n 1) ||
  fail "the main window did not appear within 10 s"
[ -n "$window" ] || fail "the main window did not appear"
step "window $window"

# There is no window manager: give the window the keyboard ourselves, as a click would.
focus() { timeout 5 xdotool windowfocus --sync "$1" || fail "could not focus window $1"; }
focus "$window"

# Space on Start starts the drill, Space again stops it; Tab goes to Delete, Enter presses it.
xdotool key --delay 100 space space Tab Return

# The confirmation box, captioned "Delete": Enter answers Yes, its default.
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Delete$' | head -n 1) ||
  fail "the Delete confirmation did not appear within 10 s"
focus "$box"
xdotool key Return
box_gone() { ! xdotool search --onlyvisible --name '^Delete$' >/dev/null 2>&1; }
wait_for 50 box_gone || fail "the Delete confirmation did not close"

# Ctrl+Q quits from the main window.
focus "$window"
xdotool key ctrl+q

exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 100 exited || fail "the program did not end within 10 s of Ctrl+Q"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
step "program ended"

# --- What is on disk. ---
mapfile -t lines < <(sed 's/\r$//' "$app/words.txt")
[ "$(head -c 3 "$app/words.txt" | od -An -c | tr -d ' ')" = ';\r\n' ] ||
  fail "line 1 of the dictionary is not the separator alone: $(head -n 1 "$app/words.txt" | od -c)"
[ "$(grep -c $'\r$' "$app/words.txt")" -eq "${#lines[@]}" ] ||
  fail "not every line of the dictionary ends with CR LF"
left=("${lines[@]:1}")
[ "${#left[@]}" -eq $((${#entries[@]} - 1)) ] ||
  fail "expected $((${#entries[@]} - 1)) entries after one deletion, found ${#left[@]}: ${left[*]}"
# The rest are the original entries, intact and in their order, with exactly one left out.
j=0
skipped=0
for entry in "${entries[@]}"; do
  if [ "$j" -lt "${#left[@]}" ] && [ "${left[$j]}" = "$entry" ]; then
    j=$((j + 1))
  else
    skipped=$((skipped + 1))
  fi
done
if [ "$j" -ne "${#left[@]}" ] || [ "$skipped" -ne 1 ]; then
  fail "the entries left are not the original ones minus one: ${left[*]}"
fi

expected_settings=$(printf '%s\r\n%s\r\n' "$app/words.txt" "e2e" | od -An -c)
actual_settings=$(od -An -c "$app/nivordo.ini")
[ "$actual_settings" = "$expected_settings" ] ||
  fail "the settings file is not the path and the language name in CR LF lines: $actual_settings"

step "one entry deleted (${left[*]}), settings file written"

# --- A second run, ended by the session after a Load. ---
printf ';\r\nsun;Sonne\r\n' >"$app/other.txt"
(cd "$app" && exec ./nivordo) >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Nivordo$' | head -n 1) ||
  fail "the main window did not appear again within 10 s"
focus "$window"
xdotool key ctrl+o
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Load$' | head -n 1) ||
  fail "the Load dialog did not appear within 10 s"
focus "$dialog"
xdotool type --delay 20 "$app/other.txt"
xdotool key Return
loaded() { [ "$(head -n 1 "$app/nivordo.ini")" = "$app/other.txt"$'\r' ]; }
wait_for 100 loaded || fail "Load did not record the other list within 10 s"
[ "$(wc -l <"$app/nivordo.ini")" -eq 1 ] || fail "Load wrote more than the settings' first line"

kill -TERM "$app_pid"
wait_for 100 exited || fail "the program did not end within 10 s of SIGTERM"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 143 ] || fail "the program ended with status $status after SIGTERM, not 143"
expected_settings=$(printf '%s\r\n%s\r\n' "$app/other.txt" "e2e" | od -An -c)
actual_settings=$(od -An -c "$app/nivordo.ini")
[ "$actual_settings" = "$expected_settings" ] ||
  fail "after SIGTERM the settings file is not the loaded list and the language: $actual_settings"

# The Load dialog's state (the folders visited) stays beside the program too.
[ -s "$app/QtProject.conf" ] && [ ! -e "$XDG_CONFIG_HOME/QtProject.conf" ] ||
  fail "Qt's file dialog kept its state outside the program's folder: $(ls -R "$work")"

step "settings file written at SIGTERM, the dialog's state beside it"

# --- A third run on a list named on the command line, in a folder whose name is not UTF-8. ---
weird="$work/weird"$'\xff'
mkdir "$weird"
printf ';\r\nmoon;Mond\r\n' >"$weird/list.txt"
# A runtime folder of its own: Qt's note about a missing one is no output of the program's.
mkdir -m 700 "$work/runtime"
(cd "$app" && XDG_RUNTIME_DIR="$work/runtime" exec ./nivordo "$weird/list.txt") >"$work/app.log" 2>&1 &
app_pid=$!
timeout 10 xdotool search --sync --onlyvisible --name '^Nivordo$' >/dev/null ||
  fail "the main window did not appear for the list in $(printf '%q' "$weird")"
# Load records a list only once it has read it.
opened() { [ "$(head -n 1 "$app/nivordo.ini")" = "$weird/list.txt"$'\r' ]; }
wait_for 100 opened || fail "the list in $(printf '%q' "$weird") was not opened: $(od -c "$app/nivordo.ini")"
kill -TERM "$app_pid"
wait_for 100 exited || fail "the program did not end within 10 s of SIGTERM"
wait "$app_pid" || true
app_pid=
[ ! -s "$work/app.log" ] || fail "the program wrote to its output: $(cat "$work/app.log")"

step "PASS: one entry deleted, settings file written at the close and at SIGTERM, the dialog's state beside them, a path of any bytes opened"
