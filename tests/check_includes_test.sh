#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
#
# Proves that scripts/check-includes can fail: each breach below, made in a copy of the tree,
# must be rejected under its rule, and the copy without a breach must pass.
# usage: tests/check_includes_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
guard=$source_dir/scripts/check-includes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh copy of the tree's sources and of the build's records of what it compiles.
fresh_copy() {
  rm -rf "$work/src" "$work/build"
  mkdir -p "$work/src" "$work/build"
  (cd "$source_dir" && tar -cf - --exclude='./build*' --exclude=./.git .) | tar -xf - -C "$work/src"
  cp "$build_dir/compile_commands.json" "$build_dir/CMakeCache.txt" "$work/build/"
}

# Adds a compile command for FILE (root-relative) into TARGET, as a build that compiles it would.
compile_also() {
  local configured
  configured=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$work/build/CMakeCache.txt")
  python3 - "$work/build/compile_commands.json" "$configured" "$1" "$2" <<'PY'
import json, sys
db_path, root, file, target = sys.argv[1:]
db = json.load(open(db_path))
db.append({"directory": root, "file": f"{root}/{file}",
           "command": f"c++ -o CMakeFiles/{target}.dir/{file}.o -c {root}/{file}"})
json.dump(db, open(db_path, "w"))
PY
}

guard_says() {
  "$guard" --root "$work/src" "$work/build" 2>&1
}

fresh_copy
guard_says >/dev/null || fail "the tree without a breach is rejected: $(guard_says)"

# rule expected | file | line added to it
while IFS='|' read -r rule file line; do
  fresh_copy
  printf '%s\n' "$line" >>"$work/src/$file"
  said=$(guard_says) && fail "accepted: $line in $file" && continue
  grep -qF -- "$rule" <<<"$said" || fail "$line in $file: wanted \"$rule\", got: $said"
done <<'TABLE'
a core file includes Qt|words/dictionary.cpp|#include <QString>
nivordo_core includes a file of nivordo_ui|lang/captions.cpp|#include "app/unit1.h"
nivordo_core includes a file of nivordo_ui|words/dictionary.h|#include "../app/interrupted_saves.h"
platform/runtime/ builds on|platform/runtime/text_reader.cpp|#include <words/dictionary.h>
words/ builds on|words/dictionary.cpp|#include "drill/drill.h"
lang/ builds on|lang/captions.cpp|#include <words/dictionary.h>
drill/ builds on|drill/drill.h|#include "app/settings_file.h"
speech/ builds on|speech/spoken_text.cpp|#include "drill/drill.h"
a core file includes Qt|speech/side_languages.cpp|#include <QLocale>
a handler includes more than|speech/speech_handlers.cpp|#include "words/dictionary.h"
platform/ includes a subsystem|platform/window/controls.cpp|#include "drill/drill.h"
platform/runtime/ includes platform/window/|platform/runtime/io_error.cpp|#include <platform/window/dialogs.h>
about/ includes more than platform/|about/unit2.cpp|#include "words/dictionary.h"
a handler includes more than|drill/drill_handlers.cpp|#include "app/settings_file.h"
a handler includes more than|words/word_handlers.cpp|#include <lang/captions.h>
lesson/ builds on|lesson/lesson_plan.cpp|#include "app/settings_file.h"
lesson/ builds on|lesson/voice.h|#include <app/user_dictionaries.h>
a handler includes more than|lesson/lesson_handlers.cpp|#include "speech/speech_state.h"
nivordo_speech includes more than speech/speaker.h|speech/engine_speaker.cpp|#include "app/unit1.h"
nivordo_speech includes more than speech/speaker.h|speech/engine_speaker.cpp|#include <words/dictionary.h>
nivordo_speech includes more than speech/speaker.h|speech/engine_speaker.cpp|#include "speech_engine.h"
nivordo_sound_files includes more than lesson/sound_files.h and lesson/sound_library.h|lesson/sound_files.cpp|#include "lesson/lesson_failure.h"
nivordo_sound_files includes more than|lesson/sound_files.cpp|#include <platform/runtime/system_calls.h>
TABLE

# A file that the build compiles but git does not know yet is checked too.
fresh_copy
printf '#include <QWidget>\n' >"$work/src/platform/runtime/untracked.cpp"
compile_also platform/runtime/untracked.cpp nivordo_core
said=$(guard_says) || true
grep -qF "a core file includes Qt: platform/runtime/untracked.cpp" <<<"$said" ||
  fail "an untracked core file that includes Qt passes"

# A program file compiled again into a test.
fresh_copy
compile_also words/dictionary.cpp dictionary_test
said=$(guard_says) || true
grep -qF "compiled twice: words/dictionary.cpp" <<<"$said" || fail "a file compiled twice passes"

if ((failures)); then
  echo "$failures failed" >&2
  exit 1
fi
echo "check-includes rejects every breach"
