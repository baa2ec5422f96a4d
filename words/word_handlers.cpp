// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The word list's commands: File, Load... and Delete.
#include "app/unit1.h"
#include "platform/window/dialogs.h"

#include <filesystem>
#include <optional>

namespace nivordo {

// File, Load...: replaces the word table with a dictionary the user chooses.
void TForm1::Load1Click()
{
    // The dialog opens where the list in use lies, with that list chosen.
    if (const std::string current = StatusBar1->panelText(); !current.empty()) {
        OpenDialog1.FileName = current;
        OpenDialog1.InitialDir =
            decodedPath(std::filesystem::path(current).parent_path().string());
    }
    const bool chosen = OpenDialog1.Execute(dialogs_);
    loadDictionary(chosen ? std::optional(OpenDialog1.FileName) : std::nullopt);
}

void TForm1::loadDictionary(const std::optional<std::string>& path)
{
    words.clearTable();
    // A deletion belongs to the list it was made in: no other list, nor this one read
    // again, is written for it.
    del->Tag = 0;
    if (!path)
        return;
    words.readDictionary(*path, true);
    showDictionary(*path);
    rememberDictionary(*path);
}

void TForm1::loadGivenList()
{
    std::error_code error;
    const std::filesystem::path given = std::filesystem::absolute(listToOpen_, error);
    const std::string path = error ? listToOpen_ : given.lexically_normal().string();
    // Offered again by the Load dialog, as a list chosen there would be.
    OpenDialog1.FileName = path;
    loadDictionary(path);
}

// Delete: removes the entry last shown, after a confirmation, and writes the file at once.
void TForm1::delClick()
{
    // Nothing the user saw is left to remove: an empty table, or one Load has replaced.
    if (!mayDelete(drill, words))
        return;
    // The question names the word, as the cards show it: the user may have heard it a while ago.
    const CardParts parts = cardParts(reverse->Tag != 0);
    const WordPair& entry = words.Words[drill.CurWord];
    const QString word = shownCardText(shownWord(entry[parts.question])) + " – " +
                         shownCardText(shownWord(entry[parts.answer]));
    const bool confirmed = dialogs_.askYesNo(QStringLiteral("You realy want to delete this word?"),
                                             QStringLiteral("Delete"), word);
    if (!confirmed) {
        saveDictionaryIfModified();
        return;
    }
    words.removeEntry(drill.CurWord);
    del->Tag = 1;
    // The save may take in another program's changes: the drill goes on from what the file
    // holds then, and also after a failed save. Delete is disabled while it runs: the focus
    // stays on the button that stops it.
    start->setFocus();
    try {
        if (saveDictionaryIfModified())
            say(text(Text::WordDeleted).arg(word));
    } catch (...) {
        start->Click();
        throw;
    }
    start->Click();
}

} // namespace nivordo
