// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "drill/drill.h"
#include "lang/captions.h"
#include "lesson/voice.h"
#include "platform/window/access_label.h"
#include "platform/window/background_work.h"
#include "platform/window/controls.h"
#include "platform/window/file_watch.h"
#include "platform/window/open_dialog.h"
#include "speech/drill_voice.h"
#include "speech/speech_state.h"
#include "words/dictionary.h"

#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace nivordo {

/// The main window: the display areas, the buttons, the slider, the menu and the status bar,
/// and the handlers of every event the user can raise.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window and runs FormCreate. `executableFolder` is where the settings file
    /// and the "langs" folder are looked for; every read and save of a file goes through
    /// `saveCalls`; `draw` picks each question's entry. A `listToOpen` (from the command line)
    /// is loaded at the start as if chosen with Load, in place of the list remembered from the
    /// last run. The news that the window announces goes to `assistiveTechnology`. Speak's
    /// voice is made by `makeSpeaker` when Speak is first on; by default, of the speech engine
    /// beside the program (engineSpeakers()). The list's watch keeps time on `listWatchClock`
    /// (taken over); by default, on the system's.
    TForm1(Dialogs& dialogs, std::string executableFolder, const platform::SaveCalls& saveCalls,
           DrawIndex draw = WordDraw(), QWidget* parent = nullptr, std::string listToOpen = {},
           AssistiveTechnology assistiveTechnology = AssistiveTechnology::desktop(),
           SpeakerFactory makeSpeaker = {}, WatchClock* listWatchClock = nullptr);

    /// Makes the window that Help, About... shows, at its first use: the start has no need
    /// of it, and the first frame comes sooner without it.
    void setAboutWindow(std::function<QWidget*()> make) { makeAboutWindow_ = std::move(make); }
    /// The sound library and the voice that Save as audio... writes lessons with: unless a
    /// test gives its own, the sound module beside the program (loadSoundModule()) and
    /// espeak-ng's voice, made at the first lesson.
    void setLessonSound(const SoundLibrary& sounds, Voice voice)
    {
        lessonSounds_ = &sounds;
        lessonVoice_ = std::move(voice);
    }

    // The menu, made first, then the components, in creation order.
    QMenuBar* MainMenu1;
    QMenu* File1;
    MenuItem* Load1;
    MenuItem* Language1;
    QAction* N2;
    MenuItem* Quit1;
    QAction* N3;
    MenuItem* SaveAudio1;
    QMenu* Help1;
    MenuItem* About;
    QMenu* Speech1;
    /// Checked while the drill speaks its cards.
    MenuItem* Speak1;
    MenuItem* SpeechLanguages1;
    QFrame* Shape2;
    QFrame* Bevel2;
    QFrame* Shape1;
    QFrame* Bevel1;
    AccessLabel* Label2;
    AccessLabel* Label1;
    Button* start;
    StatusBar* StatusBar1;
    Button* del;
    TrackBar* TrackBar1;
    Button* reverse;
    IntervalTimer* Timer1;
    /// Follows the loaded list's file, so that another program's changes reach the drill.
    FileWatch* ListWatch;
    /// Tries Delete's save again while another Nivordo's save holds the list.
    IntervalTimer* LockRetry;
    OpenDialog OpenDialog1;
    OpenDialog langdialog;
    /// The lesson that Save as audio... writes, while it is written.
    BackgroundWork* LessonWork = nullptr;

    /// The word store, the drill and the language, for reading: only the handlers change them.
    const WordStore& words() const { return words_; }
    const DrillState& drill() const { return drill_; }
    /// The window's own language, which every later choice changes in place: a window that
    /// keeps this reference follows it.
    const Language& language() const { return language_; }

    // Handlers.
    void FormCreate();
    /// Writes a changed dictionary, then the settings; true when the window may close. A
    /// failure is reported, and then the user may still choose to close.
    bool FormClose();
    void startClick();
    void Timer1Timer();
    void TrackBar1Change();
    void reverseClick();
    void delClick();
    void Load1Click();
    /// The list's file may have changed: another program's change is read into the table.
    void ListWatchChange();
    /// The system refused to watch the list: the user learns that changes come more slowly.
    void ListWatchRefused();
    /// Delete's save that waits for another Nivordo's: tried again, given up after lockWait().
    void LockRetryTimer();
    void Language1Click();
    void Quit1Click();
    void AboutClick();
    /// Writes the list as an audio lesson, off the window's thread, with a progress window.
    void SaveAudio1Click();
    /// Speech, Speak: turns the cards' voice on or off, remembered in the user's state.
    void Speak1Click();
    /// Speech, Speech languages...: each side's language for the list in use.
    void SpeechLanguages1Click();

    void ApplyLanguage(const std::string& name, const std::string& path);

    /// Ends the run as a close does, for a session that ends the program: a deletion not yet
    /// in the file is saved and the settings are written, without a question or a message
    /// box, since nobody may be left to answer one. What fails goes to standard error.
    void endSession();

    /// One of the program's texts in the current language.
    QString text(Text text) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string settingsPath() const;
    /// The "langs" folder beside the program, where the language files are looked for.
    std::string langsFolder() const;
    /// Where start-up looks for the language file `name`.
    std::string languagePath(const std::string& name) const;
    void createComponents(AssistiveTechnology assistiveTechnology, WatchClock* listWatchClock);
    /// Start-up's dictionary: the list remembered from the last run, or Load when it cannot
    /// be read.
    void openRememberedList(const std::string& path);
    /// Start-up's dictionary when the command line names one: Load's steps on that list.
    void loadGivenList();
    /// Load's steps after the dialog: the table emptied, then `path` read and remembered;
    /// nothing more without a path.
    void loadDictionary(const std::optional<std::string>& path);
    /// Follows the file the table holds now, and forgets what was told about the one before.
    void followList();
    /// Tells, without a dialog, when line 1 of the list just read looks like a pair, which the
    /// list's format takes for the separator alone.
    void tellFirstLine();
    /// Tells once, without a dialog, that the list's file can no longer be read.
    void tellListLost(const std::exception& error);
    /// Start-up's language: the one remembered, else the desktop's (or English); with no
    /// language file at all, the built-in English captions without a message.
    void applyStartLanguage();
    void createMenu();
    void bindHandlers();
    /// Runs a handler; an input/output error that escapes it goes to the error report.
    /// Returns false when one did.
    bool guarded(void (TForm1::*handler)());
    void setMenuCaption(QAction* item, Text key);
    void setButtonCaption(Button* button, Text key);
    /// The names, descriptions and titles that the window adds to the captions, in the
    /// current language; the About window is told to take its own.
    void applyAddedTexts();
    /// What the open dialogs offer, made ready before each: the user's lists (made at the
    /// first dialog, not at the start, which has no need of them), the lists loaded before,
    /// and the places named in the current language.
    void prepareDialogs();
    /// The lists loaded before, read from their file once, at their first use.
    void readRecentListsOnce();
    /// Shows the path of the list in use in the status bar, which assistive technology reads
    /// too. Only shown: the word store keeps the path.
    void showDictionary();
    /// What the error report says for an error that ended a handler, in the current language.
    QString errorText(const std::exception& error) const;
    /// errorText() with a full stop, and for an error of a system call a second line with the
    /// file and the system's explanation: "I/O error 28.\n/home/ann/words.txt: No space left on
    /// device". Plain text.
    QString errorMessage(const std::exception& error) const;
    /// Tells assistive technology `news`; what one handler says is spoken as one.
    void say(const QString& news);
    /// The drill's next phase in the display areas, and spoken. A phase that answers the
    /// user's own press of Start (`pressed`) is spoken also while the desktop is still giving
    /// the window back its focus after Delete's question.
    void showPhase(bool pressed);
    /// Whether the user is in this window: no modal dialog open, and it is the active window.
    bool userIsHere() const;
    void refreshAccessKeys();
    /// A word of the table as the display areas show it, decoded by its file's encoding.
    QString shownWord(const std::string& bytes) const;
    /// Delete's save, after Yes or No, of any deletion made in this list: at once while no
    /// other Nivordo's save holds the list, else when LockRetry finds it free; `deleted` (the
    /// word, after Yes) is announced once it is saved. Meanwhile the status bar says that the
    /// save waits, and the window goes on.
    void saveInTurn(const QString& deleted);
    /// Stops waiting for the lock, and takes back what the status bar said of it.
    void stopWaiting();
    /// The save of a deletion not in the file yet (Delete's save failed or still waits) when
    /// the run or the list ends: another Nivordo's save is waited for briefly, then written
    /// anyway.
    std::optional<SaveOutcome> saveLastDeletions();
    /// The close's save, as one step of it.
    void savePendingDeletions();
    /// Tells the user when the word to delete was no longer in the file.
    void tellOutcome(SaveOutcome outcome);
    void saveSettings();
    /// The languages the speech languages' dialog offers: those the service has voices for,
    /// once it has named them, else those this program knows by name; each side's own too,
    /// marked when it has no voice. By name.
    QList<LanguageOption> speechLanguageOptions() const;
    /// After the list or the language changed: the list's languages are worked out again, at
    /// once while Speak is on, else only when they are needed.
    void followListLanguages();
    /// The languages of the list in use, which Speak, the speech languages' dialog and a lesson
    /// speak it in: those remembered for it, else guessed.
    const SideLanguages& listLanguages();
    /// Shows the languages offered in the speech languages' dialog again, while it is open.
    void showSpeechLanguages();
    /// Tells a problem of speech, once, after the handler that met it.
    void tellSpeech(const SpeechProblem& problem);
    /// A language's name in the current language, by its ISO code.
    QString languageName(const std::string& code) const;
    /// A word of a side of the list in use, as it is spoken; the language's name for a list
    /// without one.
    std::string sampleOf(bool left, const std::string& code) const;
    void saveSpeechState();
    /// Load's part of the settings file: the chosen dictionary on its first line.
    void rememberDictionary(const std::string& path);
    /// After a failed close: asks whether to close without what could not be saved.
    bool closeAnyway(bool dictionarySaved);
    /// The end of the lesson written to `path`: told, or its failure reported.
    void lessonEnded(const std::string& path, bool completed, std::exception_ptr failure);
    /// Cancels a lesson being written and waits for its end, its temporary file removed.
    void cancelLesson();
    /// The sound library and voice for a lesson: the test's, else the sound module beside the
    /// program and espeak-ng's voice, loaded at the first lesson. False, with the message
    /// shown, where the module cannot be loaded.
    bool haveLessonSound();

    WordStore words_;
    DrillState drill_;
    Language language_;
    Dialogs& dialogs_;
    std::string executableFolder_;
    const platform::SaveCalls& saveCalls_;
    std::string listToOpen_;
    // The list remembered from the last run, written back while no list has been read: the
    // command line's could not be.
    std::string keptList_;
    std::function<QWidget*()> makeAboutWindow_;
    QWidget* aboutWindow_ = nullptr; // once Help, About... has made it
    bool listLost_ = false;          // told that the list's file can no longer be read
    bool toldNotRemembered_ = false; // told at a close that the list's path cannot be remembered
    bool recentListsRead_ = false;
    /// Delete's save that waits for the lock: since when, and the words to announce.
    struct WaitingSave {
        std::chrono::steady_clock::time_point since;
        QStringList deleted;
    };
    std::optional<WaitingSave> waitingSave_;
    DrawIndex draw_;
    SpeechState speech_;
    DrillVoice voice_;
    bool listLanguagesKnown_ = false; // voice_ has the languages of the list in use
    /// While the speech languages' dialog is open: shows other languages in it.
    std::function<void(const QList<LanguageOption>&)> showSpeechLanguages_;
    const SoundLibrary* lessonSounds_ = nullptr;
    std::optional<Voice> lessonVoice_;
};

} // namespace nivordo
