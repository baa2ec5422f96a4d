// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/file_save.h"

#include <vector>

namespace nivordo {

class Dialogs;
struct Language;

/// Tells the user, one message each in `language`, of the updates in place that start-up
/// finished or could not finish after a kill or a crash of an earlier run cut them short.
void tellInterruptedSaves(Dialogs& dialogs, const std::vector<platform::InterruptedSave>& saves,
                          const Language& language);

} // namespace nivordo
