#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Audio lesson benchmark: `nivordo --audio` writing the shipped English-German list at 1 s as Ogg
# Vorbis, against the floor made of the tools alone: espeak-ng saying all its words into one
# file (each side marked with its language in SSML; espeak-ng 1.51 keeps the German voice once
# it changed to it, which costs the same), then sox writing that sound, padded with silence to
# the lesson's length, as Ogg Vorbis. The two run in turn, RUNS times each, in one
# run of this script; the medians of their wall-clock times and their ratio are printed.
#
#   bench/audio.sh [build-folder] [runs]      (default: build-release, 7)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-release}" && pwd)
runs=${2:-7}
for tool in espeak-ng sox soxi python3; do
  command -v "$tool" >/dev/null || { echo "audio.sh: $tool is missing (scripts/install-deps --bench)" >&2; exit 2; }
done
list="$here/dictionaries/english-german.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The user's folders of this run only: no remembered languages, no settings.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"

# Every entry's two sides, each in its language, as espeak-ng's SSML: one file, one run.
python3 - "$list" >"$work/words.ssml" <<'EOF'
import html, sys
print("<speak>")
with open(sys.argv[1], encoding="utf-8", newline="") as words:
    for line in words.read().splitlines()[1:]:
        if line:
            left, right = line.split(";", 1)
            print(f'<voice xml:lang="en">{html.escape(left)}</voice>'
                  f' <voice xml:lang="de">{html.escape(right)}</voice>')
print("</speak>")
EOF

now() { date +%s%N; }
lesson() {
  "$build/nivordo" --audio "$list" "$work/lesson.ogg" --pace 1
}
floor() {
  espeak-ng -m -v en -w "$work/words.wav" -f "$work/words.ssml"
  sox "$work/words.wav" "$work/floor.ogg" pad 0 "$(python3 -c "print(max(0, $length - $(soxi -D "$work/words.wav")))")"
}

# A first lesson gives the length the floor pads to, and warms the caches for both.
lesson
length=$(soxi -D "$work/lesson.ogg")
floor

nivordo_times=()
floor_times=()
for ((i = 0; i < runs; i++)); do
  start=$(now); lesson; nivordo_times+=($((($(now) - start) / 1000000)))
  start=$(now); floor; floor_times+=($((($(now) - start) / 1000000)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
lesson_ms=$(median "${nivordo_times[@]}")
floor_ms=$(median "${floor_times[@]}")
echo "audio lesson, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
echo "lesson: $(soxi -D "$work/lesson.ogg") s of Ogg Vorbis, $(stat -c %s "$work/lesson.ogg") bytes; floor: $(soxi -D "$work/floor.ogg") s, $(stat -c %s "$work/floor.ogg") bytes"
echo "nivordo --audio: ${nivordo_times[*]} ms, median $lesson_ms ms"
echo "espeak-ng + sox: ${floor_times[*]} ms, median $floor_ms ms"
awk -v a="$lesson_ms" -v b="$floor_ms" 'BEGIN { printf "ratio %.2f (goal <= 1.00: %s)\n", a / b, a <= b ? "met" : "missed" }'
