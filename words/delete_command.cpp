// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Delete: removes the entry last shown, after a confirmation, and writes the file at once.
#include "app/unit1.h"
#include "platform/dialogs.h"

namespace nivordo {

void TForm1::delClick()
{
    // Nothing the user saw is left to remove: an empty table, or one Load has replaced.
    if (!mayDelete(drill, words))
        return;
    if (dialogs_.askYesNo(QStringLiteral("You realy want to delete this word?"),
                          QStringLiteral("Delete"))) {
        words.removeEntry(drill.CurWord);
        del->Tag = 1;
        start->Click();
    }
    saveDictionaryIfModified();
}

} // namespace nivordo
