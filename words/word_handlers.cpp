// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The word list's commands: File, Load... and Delete.
#include "app/unit1.h"
#include "platform/window/dialogs.h"

namespace nivordo {

// File, Load...: replaces the word table with a dictionary the user chooses.
void TForm1::Load1Click()
{
    const bool chosen = OpenDialog1.Execute(dialogs_);
    words.clearTable();
    // A deletion belongs to the list it was made in: no other list, nor this one read
    // again, is written for it.
    del->Tag = 0;
    if (!chosen)
        return;
    words.readDictionary(OpenDialog1.FileName, true);
    StatusBar1->setPanelText(OpenDialog1.FileName);
    rememberDictionary(OpenDialog1.FileName);
}

// Delete: removes the entry last shown, after a confirmation, and writes the file at once.
void TForm1::delClick()
{
    // Nothing the user saw is left to remove: an empty table, or one Load has replaced.
    if (!mayDelete(drill, words))
        return;
    const bool confirmed = dialogs_.askYesNo(QStringLiteral("You realy want to delete this word?"),
                                             QStringLiteral("Delete"));
    if (confirmed) {
        words.removeEntry(drill.CurWord);
        del->Tag = 1;
    }
    // The save may take in another program's changes: the drill goes on from what the file
    // holds then, and also after a failed save.
    try {
        saveDictionaryIfModified();
    } catch (...) {
        if (confirmed)
            start->Click();
        throw;
    }
    if (confirmed)
        start->Click();
}

} // namespace nivordo
