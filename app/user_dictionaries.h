// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/system_calls.h"

#include <string>

namespace nivordo {

/// Makes `userFolder` holding a copy of every file in `shippedFolder`; the folder appears whole
/// or not at all. When it exists already, only lists shipped for the first time since are
/// copied in, those not named in offeredListsRecord(): a list the user changed is never
/// overwritten, and one the user removed stays removed, also after an upgrade. The record is
/// read and written through `calls`. Returns whether `userFolder` is a folder now; never
/// throws.
bool provideUserDictionaries(const std::string& shippedFolder, const std::string& userFolder,
                             const platform::SaveCalls& calls);

/// The record of the lists offered to the user so far: "offered-lists" beside `userFolder`, one
/// file name a line.
std::string offeredListsRecord(const std::string& userFolder);

/// The folder of word lists that the open dialogs list in their side bar: "dictionaries" beside
/// the executable, or, for a copy that keeps its files in the user's folders, the user's own
/// copies in platform::userDataFolder() + "/dictionaries", made first when missing. Falls back to
/// the shipped folder when the copies cannot be made.
std::string dictionaryFolder(const std::string& executableFolder, const platform::SaveCalls& calls);

} // namespace nivordo
