// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

namespace nivordo {

namespace platform {
class SaveCalls;
}
class Dialogs;

/// What start-up does first, before a file is read: finishes the updates in place that a kill
/// or a crash of an earlier run cut short, telling the user of each in a message.
void finishInterruptedSaves(Dialogs& dialogs, const platform::SaveCalls& calls);

} // namespace nivordo
