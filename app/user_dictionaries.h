// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace nivordo {

/// Makes `userFolder` holding a copy of every file in `shippedFolder`, unless `userFolder`
/// exists already: then it is left as it is, so that words and lists the user deleted stay
/// deleted, also after an upgrade. The folder appears whole or not at all. Costs one stat when
/// the folder exists. Returns whether `userFolder` is a folder now; never throws.
bool provideUserDictionaries(const std::string& shippedFolder, const std::string& userFolder);

/// The folder of word lists that the open dialogs list in their side bar: "dictionaries" beside
/// the executable, or, for a copy that keeps its files in the user's folders, the user's own
/// copies in userDataFolder() + "/dictionaries", made first when missing. Falls back to the
/// shipped folder when the copies cannot be made.
std::string dictionaryFolder(const std::string& executableFolder);

} // namespace nivordo
