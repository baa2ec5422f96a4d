// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The word list's commands: File, Load... and Delete.
#include "app/unit1.h"
#include "platform/dialogs.h"

namespace nivordo {

// File, Load...: replaces the word table with a dictionary the user chooses.
void TForm1::Load1Click()
{
    const bool chosen = OpenDialog1.Execute(dialogs_);
    words.clearTable();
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
    if (dialogs_.askYesNo(QStringLiteral("You realy want to delete this word?"),
                          QStringLiteral("Delete"))) {
        words.removeEntry(drill.CurWord);
        del->Tag = 1;
        start->Click();
    }
    saveDictionaryIfModified();
}

} // namespace nivordo
