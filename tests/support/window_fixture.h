// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "app/unit1.h"
#include "tests/support/chosen_draw.h"
#include "tests/support/recording_speaker.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/store_entries.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_watch_clock.h"

#include <QTest>
#include <functional>
#include <memory>

namespace nivordo::test {

/// The window's valid entries as "left|right", whatever the dictionary's separator.
inline QByteArrayList tableOf(const TForm1& w)
{
    QByteArrayList entries;
    for (const auto& [left, right] : entriesOf(w.words()))
        entries << QByteArray::fromStdString(left + "|" + right);
    return entries;
}

/// What a previous run leaves in the executable's folder `folder`: `dictionary` as words.txt,
/// the language file langs/<lang>, and the settings file naming both.
inline void rememberRun(const TempDir& folder, const QByteArray& dictionary, const QByteArray& lang,
                        const QByteArray& langText)
{
    const std::string words = folder.write("words.txt", dictionary);
    folder.write("langs/" + lang.toStdString(), langText);
    folder.write("nivordo.ini", QByteArray::fromStdString(words) + "\r\n" + lang + "\r\n");
}

/// Assistive technology that always listens and hands each event to `notice`: offscreen, the
/// desktop's never does.
inline AssistiveTechnology alwaysListening(std::function<void(QAccessibleEvent* event)> notice)
{
    return {[] { return true; }, std::move(notice)};
}

/// The main window on a temporary folder that stands in for the executable's, with scripted
/// dialogs, a chosen draw (entry 0 until a test calls `card.choose`), the desktop's assistive
/// technology and the real calls of a save until a test sets `assistiveTechnology` or
/// `saveCalls` before it opens the window. Speak's voice is a stand-in that records into
/// `speech`, and the user's state (Speak, the lists' languages) is kept in a folder of the
/// test's own, `stateFolder`. The list's watch keeps time on `watchClock`, which moves only
/// when the test moves it. A test class
/// derives from it (after QObject) and calls startWindowTest() in init() and finishWindowTest()
/// in cleanup().
class WindowFixture {
protected:
    std::unique_ptr<TempDir> folder; // the executable's
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    ChosenDraw card; // the entry each question shows
    AssistiveTechnology assistiveTechnology = AssistiveTechnology::desktop(); // hears the news
    const platform::SaveCalls* saveCalls = &platform::SaveCalls::real();      // the window's saves
    std::shared_ptr<RecordingSpeaker::Record> speech; // what Speak's voice was asked
    std::unique_ptr<TempDir> stateFolder;             // XDG_STATE_HOME
    TestWatchClock* watchClock = nullptr;             // the open window's list watch's

    // A window that starts with `dictionary` remembered and the language file `langs/<lang>`.
    TForm1& open(const QByteArray& dictionary = ";\r\ndog;Hund\r\n",
                 const QByteArray& lang = "english", const QByteArray& langText = "[english]\r\n")
    {
        rememberRun(*folder, dictionary, lang, langText);
        return launch(folder->path());
    }

    // A window on whatever `executableFolder` holds, with the chosen draw; `listToOpen` as the
    // command line names it.
    TForm1& launch(const std::string& executableFolder, const std::string& listToOpen = {})
    {
        auto* clock = new TestWatchClock;
        form = std::make_unique<TForm1>(*dialogs, executableFolder, *saveCalls, card.draw(),
                                        nullptr, listToOpen, assistiveTechnology,
                                        RecordingSpeaker::factory(speech), clock);
        watchClock = clock;
        return *form;
    }

    void startWindowTest()
    {
        folder = std::make_unique<TempDir>();
        dialogs = std::make_unique<ScriptedDialogs>();
        card.choose(0);
        assistiveTechnology = AssistiveTechnology::desktop();
        saveCalls = &platform::SaveCalls::real();
        speech = std::make_shared<RecordingSpeaker::Record>();
        stateFolder = std::make_unique<TempDir>();
        stateHome_ =
            std::make_unique<ScopedEnvironment>("XDG_STATE_HOME", stateFolder->path().string());
    }

    // Closes the window; every scripted answer must have been used, and no dialog unexpected.
    void finishWindowTest()
    {
        form.reset();
        watchClock = nullptr;
        stateHome_.reset();
        QCOMPARE(dialogs->problems(), QStringList());
    }

private:
    std::unique_ptr<ScopedEnvironment> stateHome_;
};

} // namespace nivordo::test
