// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The word list's commands: File, Load... and Delete.
#include "app/unit1.h"
#include "platform/runtime/io_error.h"
#include "platform/window/dialogs.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace nivordo {

namespace {

// How long the status bar shows that the list was updated, before the path comes back.
constexpr int kNewsMs = 8000;

} // namespace

// File, Load...: replaces the word table with a dictionary the user chooses.
void TForm1::Load1Click()
{
    prepareDialogs();
    // The dialog opens where the list in use lies, with that list chosen.
    if (const std::string current = words_.listPath(); !current.empty()) {
        OpenDialog1.FileName = current;
        OpenDialog1.InitialDir = decodedPath(std::filesystem::path(current).parent_path().string());
    }
    // A deletion not in the file yet, its save waiting for another Nivordo's or given up on,
    // belongs to this list: written now, or reported, before the table is emptied.
    guarded(&TForm1::savePendingDeletions);
    const bool chosen = OpenDialog1.Execute(dialogs_);
    loadDictionary(chosen ? std::optional(OpenDialog1.FileName) : std::nullopt);
}

void TForm1::loadDictionary(const std::optional<std::string>& path)
{
    voice_.silence();
    words_.clearTable();
    drill_.GoneCard.reset();
    followList();
    // The store forgot the deletions: one belongs to the list it was made in, and no other
    // list, nor this one read again, is written for it.
    del->Tag = words_.deletedSinceRead();
    if (!path)
        return;
    words_.readDictionary(*path, true, saveCalls_);
    showDictionary();
    followList();
    followListLanguages();
    rememberDictionary(*path);
    tellFirstLine();
}

void TForm1::tellFirstLine()
{
    if (!words_.firstLineLooksLikePair())
        return;
    // Queued: a list read at start-up is told once the window is up, in the language chosen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Its pair is not in the table, and every other line is split at that character.
            const QString news =
                text(Text::SeparatorTaken).arg(shownWord(std::string(1, words_.Separator)));
            StatusBar1->showMessage(news, kNewsMs);
            say(news);
        },
        Qt::QueuedConnection);
}

void TForm1::followList()
{
    listLost_ = false;
    StatusBar1->clearMessage();
    ListWatch->follow(words_.heldFile());
}

void TForm1::ListWatchRefused()
{
    const QString news = text(Text::ChangesPolled);
    StatusBar1->showMessage(news, kNewsMs);
    say(news);
}

void TForm1::ListWatchChange()
{
    if (words_.heldFile().empty())
        return;
    const std::optional<WordPair> card = shownEntry(drill_, words_);
    bool replaced = false;
    try {
        replaced = words_.readAgain(saveCalls_);
    } catch (const IoError& error) {
        tellListLost(error);
        return;
    }
    // Back, or still there: what the status bar said of a lost file no longer holds.
    if (std::exchange(listLost_, false))
        StatusBar1->clearMessage();
    if (!replaced)
        return;
    // The drill runs on: the card on display stays, the next question draws from this table.
    keepCard(drill_, card, words_);
    del->Tag = words_.deletedSinceRead();
    const QString news = text(Text::ListUpdated).arg(words_.WordCount);
    StatusBar1->showMessage(news, kNewsMs);
    say(news);
}

void TForm1::tellListLost(const std::exception& error)
{
    if (std::exchange(listLost_, true))
        return;
    // No dialog: the drill may be running, and the table it uses is still whole.
    const QString news = text(Text::ListUnreadable).arg(errorText(error));
    StatusBar1->showMessage(news);
    say(news);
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
    if (!mayDelete(drill_, words_)) {
        // The card on display was removed from the file by another program.
        if (drill_.GoneCard)
            dialogs_.showMessage(text(Text::EntryGone));
        return;
    }
    // The question names the word, as the cards show it: the user may have heard it a while ago.
    // A copy: another program's change may be read into the table while the question is open.
    const CardParts parts = cardParts(reverse->Tag != 0);
    const WordPair entry = words_.Words[drill_.CurWord];
    const QString word = shownCardText(shownWord(entry[parts.question])) + " – " +
                         shownCardText(shownWord(entry[parts.answer]));
    voice_.silence(); // the question is not spoken over
    const bool confirmed = dialogs_.askYesNo(QStringLiteral("You realy want to delete this word?"),
                                             QStringLiteral("Delete"), word);
    // Decided on the table as it is now: the card may have moved, or be gone or changed.
    const DeleteDecision decision = decideDeletion(words_, {entry, drill_.CurWord}, confirmed);
    if (!decision.index) {
        if (decision.gone)
            dialogs_.showMessage(text(Text::EntryGone));
        saveInTurn({});
        return;
    }
    words_.removeEntry(*decision.index);
    del->Tag = words_.deletedSinceRead();
    // The count of words that an update of the list told is no longer true.
    if (!listLost_)
        StatusBar1->clearMessage();
    // The save may take in another program's changes: the drill goes on from what the file
    // holds then, and also after a failed save. Delete is disabled while it runs: the focus
    // stays on the button that stops it.
    start->setFocus();
    try {
        saveInTurn(word);
    } catch (...) {
        start->Click();
        throw;
    }
    start->Click();
}

} // namespace nivordo
