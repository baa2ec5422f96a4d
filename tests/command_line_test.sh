#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# The command line's answers on a terminal without a display: no X or Wayland display, and no
# Qt platform plugin to be found, so that a program that loaded one would abort.
# usage: tests/command_line_test.sh PROGRAM VERSION
set -uo pipefail
program=$1
version=$2

failures=0
# Runs the program with the words after $1 (the exit status expected) and $2 (a line its output
# must hold exactly).
expect() {
  local status=$1 line=$2
  shift 2
  local output actual=0
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= QT_PLUGIN_PATH=/nonexistent \
             QT_QPA_PLATFORM_PLUGIN_PATH=/nonexistent "$program" "$@" 2>&1) || actual=$?
  if [ "$actual" -ne "$status" ] || ! grep -qxF -- "$line" <<<"$output"; then
    echo "FAIL: nivordo $* ended with $actual (not $status) or did not say \"$line\":" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
}

usage="Usage: $program [options] [file | --audio LIST OUT]"
expect 0 "$usage" --help
expect 0 "$usage" -h
expect 0 "  file              A word list to open instead of the last one." --help
expect 0 "  --pace <seconds>  With --audio: the interval, from 1 to 5 seconds (3 unless" --help
expect 0 "nivordo $version" --version
expect 0 "nivordo $version" -v
# The file is not read: the answer comes first.
expect 0 "nivordo $version" /missing.txt --version
expect 2 "$usage" one.txt two.txt
# The lesson's options without --audio: the window would not take them.
expect 2 "$usage" --pace 2 one.txt
expect 2 "$usage" --reverse
# An audio lesson is written without a display too: here its list is missing.
expect 2 "$usage" --audio one.txt
expect 1 "nivordo: No lesson written to out.ogg: the list /missing.txt cannot be read (No such file or directory)." \
  --audio /missing.txt out.ogg
expect 2 "nivordo: --pace takes seconds from 1 to 5, not \"0\"." --audio /missing.txt out.ogg --pace 0
# A copy without the sound module beside it says that it cannot write a lesson.
alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$program" "$alone/nivordo"
program="$alone/nivordo"
said=$(env -u DISPLAY "$program" --audio /missing.txt out.ogg 2>&1) && status=0 || status=$?
if [ "$status" -ne 1 ] ||
   ! grep -qF "nivordo: No lesson can be written: the sound module cannot be loaded (Cannot load library $alone/nivordo-sound.so: " <<<"$said"; then
  echo "FAIL: without its sound module, nivordo --audio ended with $status and said: $said" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
