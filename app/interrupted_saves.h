// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace nivordo {

class Dialogs;

/// What start-up does first, before a file is read: finishes the updates in place that a kill
/// or a crash of an earlier run cut short, telling the user of each in a message, and removes
/// the temporary files of killed saves beside the settings file at `settingsPath` and the
/// dictionary it names.
void finishInterruptedSaves(Dialogs& dialogs, const std::string& settingsPath);

} // namespace nivordo
