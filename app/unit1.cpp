// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/unit1.h"

#include "app/interrupted_saves.h"
#include "app/settings_file.h"
#include "app/user_dictionaries.h"
#include "lang/desktop_language.h"
#include "lesson/sound_module.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_encoding.h"
#include "platform/window/access_keys.h"
#include "platform/window/dialogs.h"
#include "speech/speech_engine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <functional>
#include <new>
#include <utility>

namespace nivordo {

namespace {

constexpr int kClientWidth = 678;
constexpr int kClientHeight = 208;
// How often a save that waits for another Nivordo's looks at the lock again: each look is one
// call that does not block, so the window stays as quick as ever.
constexpr int kLockRetryMs = 50;
// The answer's red, a little darker than pure red, which reads at only 4:1 on white.
constexpr QColor kAnswerRed(0xe0, 0x00, 0x00);

QFrame* makeShape(QWidget* parent, const QRect& geometry)
{
    auto* shape = new Decoration(parent);
    shape->setGeometry(geometry);
    shape->setAutoFillBackground(true);
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, Qt::white);
    shape->setPalette(palette);
    return shape;
}

QFrame* makeBevel(QWidget* parent, const QRect& geometry)
{
    auto* bevel = new Decoration(parent);
    bevel->setGeometry(geometry);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return bevel;
}

AccessLabel* makeDisplay(QWidget* parent, const QRect& geometry, const QString& caption,
                         const QColor& colour, Qt::Alignment alignment)
{
    auto* label = new AccessLabel(parent);
    label->setGeometry(geometry);
    label->setFont(sansSerif(20, true));
    // The card is white in any theme, as the shapes under it are, so both texts keep their
    // contrast under a dark palette too.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setCaption(caption);
    return label;
}

Button* makeButton(QWidget* parent, const QString& caption, const QRect& geometry)
{
    auto* button = new Button(caption, parent);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TForm1::TForm1(Dialogs& dialogs, std::string executableFolder, const platform::SaveCalls& saveCalls,
               DrawIndex draw, QWidget* parent, std::string listToOpen,
               AssistiveTechnology assistiveTechnology, SpeakerFactory makeSpeaker,
               WatchClock* listWatchClock)
    : QMainWindow(parent), dialogs_(dialogs), executableFolder_(std::move(executableFolder)),
      saveCalls_(saveCalls), listToOpen_(std::move(listToOpen)), draw_(std::move(draw)),
      voice_(makeSpeaker ? std::move(makeSpeaker) : engineSpeakers(executableFolder_),
             [this](const SpeechProblem& problem) {
                 // After the handler, never in the middle of a tick.
                 QMetaObject::invokeMethod(
                     this, [this, problem] { tellSpeech(problem); }, Qt::QueuedConnection);
             })
{
    voice_.changed = [this] { showSpeechLanguages(); };
    setWindowTitle(QStringLiteral("Nivordo"));
    // Title bar: system menu and minimise, no maximise; the size is fixed below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(sansSerif(11));
    // The layout is fixed: a right-to-left desktop language mirrors Qt's dialogs, not this.
    setLayoutDirection(Qt::LeftToRight);
    // The menu and the native window first: neither needs a font yet, so that the font list,
    // made meanwhile on another thread at the start (StartPreparation), is ready for the first
    // text of the components.
    createMenu();
    winId();
    createComponents(std::move(assistiveTechnology), listWatchClock);
    bindHandlers();
    applyAddedTexts();

    setFixedSize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    guarded(&TForm1::FormCreate);
}

void TForm1::createComponents(AssistiveTechnology assistiveTechnology, WatchClock* listWatchClock)
{
    auto* client = new Panel(QAccessible::Client, this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    Shape2 = makeShape(client, {8, 8, 249, 169});
    Bevel2 = makeBevel(client, {8, 8, 249, 169});
    Shape1 = makeShape(client, {272, 8, 249, 169});
    Bevel1 = makeBevel(client, {272, 8, 249, 169});
    Label2 = makeDisplay(client, {280, 16, 233, 153}, QStringLiteral("Добро пожаловать"),
                         kAnswerRed, Qt::AlignLeft);
    Label1 = makeDisplay(client, {16, 16, 233, 153}, QStringLiteral("Welcome"), Qt::black,
                         Qt::AlignRight);
    start = makeButton(client, QStringLiteral("Start"), {544, 16, 121, 25});

    StatusBar1 = new StatusBar(std::move(assistiveTechnology), client);
    StatusBar1->setGeometry(0, 189, kClientWidth, 19);

    del = makeButton(client, QStringLiteral("Delete"), {544, 48, 121, 25});
    del->setEnabled(false);

    TrackBar1 = new TrackBar(client);
    TrackBar1->setGeometry(544, 88, 121, 45);
    TrackBar1->setRange(kPaceScale.front().position, kPaceScale.back().position);
    TrackBar1->setValue(kStartPace);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(2);
    // Read in seconds, on a scale up to the slowest interval.
    TrackBar1->setValueNumber(
        [](int position) { return paceStep(position).milliseconds / 1000.0; });

    reverse = makeButton(client, QStringLiteral("Reverse"), {544, 136, 121, 25});
    // Latched while the direction is reversed: its tag is its checked state.
    reverse->setCheckable(true);

    setTabOrder(start, del);
    setTabOrder(del, TrackBar1);
    setTabOrder(TrackBar1, reverse);
    start->setFocus();

    Timer1 = new IntervalTimer(1000, true, this);
    ListWatch = new FileWatch(this, nullptr, listWatchClock);
    LockRetry = new IntervalTimer(kLockRetryMs, false, this);

    OpenDialog1.Filter = QStringLiteral("Text files (*.txt)");
    OpenDialog1.DefaultExt = QStringLiteral("txt");
    langdialog.InitialDir = QStringLiteral("./langs");
    langdialog.FallbackDir = decodedPath(langsFolder());
}

void TForm1::readRecentListsOnce()
{
    if (std::exchange(recentListsRead_, true))
        return;
    OpenDialog1.History = readRecentLists(recentListsPath(settingsPath()), saveCalls_);
}

void TForm1::prepareDialogs()
{
    readRecentListsOnce();
    if (OpenDialog1.FallbackDir.isEmpty()) {
        // Without a list in use, Load opens in the user's lists.
        OpenDialog1.InitialDir = decodedPath(dictionaryFolder(executableFolder_, saveCalls_));
        OpenDialog1.FallbackDir = OpenDialog1.InitialDir;
    }
    // The word lists (an installed copy's: the user's own copies, and the shipped ones beside
    // them) and the languages, wherever the working folder has moved to.
    const QString userLists = OpenDialog1.FallbackDir;
    const QString shippedLists = decodedPath(executableFolder_) + "/dictionaries";
    if (userLists == shippedLists) {
        OpenDialog1.Places = {{userLists, text(Text::WordLists)}};
    } else {
        OpenDialog1.Places = {{userLists, text(Text::MyWordLists)},
                              {shippedLists, text(Text::ShippedLists)}};
    }
    OpenDialog1.Places << Place{langdialog.FallbackDir, text(Text::Languages)};
    langdialog.Places = OpenDialog1.Places;
    OpenDialog1.RecentLabel = text(Text::RecentLists);
    OpenDialog1.RecentHint = text(Text::RecentListsHint);
}

void TForm1::createMenu()
{
    MainMenu1 = new QMenuBar(this);
    setMenuBar(MainMenu1);

    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    Load1 = new MenuItem(QStringLiteral("Load..."), File1);
    Load1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Language1 = new MenuItem(QStringLiteral("Language..."), File1);
    Language1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Quit1 = new MenuItem(QStringLiteral("Quit"), File1);
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    File1->addAction(Load1);
    File1->addAction(Language1);
    N2 = File1->addSeparator();
    File1->addAction(Quit1);

    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    About = new MenuItem(QStringLiteral("About..."), Help1);
    Help1->addAction(About);

    // Last, so that every other menu and item keeps its place and its access key.
    Speech1 = MainMenu1->addMenu(QStringLiteral("Speech"));
    Speak1 = new MenuItem(QStringLiteral("Speak"), Speech1);
    Speak1->setCheckable(true);
    Speak1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    SpeechLanguages1 = new MenuItem(QStringLiteral("Speech languages..."), Speech1);
    Speech1->addAction(Speak1);
    Speech1->addAction(SpeechLanguages1);
    // The drill spoken into a file, to hear away from the screen.
    N3 = Speech1->addSeparator();
    SaveAudio1 = new MenuItem(QStringLiteral("Save as audio..."), Speech1);
    Speech1->addAction(SaveAudio1);

    // The shortcuts work wherever the focus is in the window, menu open or not.
    addActions({Load1, Language1, Quit1, Speak1});

    // Assistive technology names each menu after its caption, in whatever language.
    for (QMenu* menu : {File1, Help1, Speech1}) {
        connect(menu->menuAction(), &QAction::changed, menu,
                [menu] { menu->setAccessibleName(withoutAccessKeyMarks(menu->title())); });
    }

    for (QAction* item : std::initializer_list<QAction*>{
             File1->menuAction(), Load1, Language1, Quit1, Help1->menuAction(), About,
             Speech1->menuAction(), Speak1, SpeechLanguages1, SaveAudio1})
        item->setProperty("caption", item->text());
    refreshAccessKeys();
}

void TForm1::bindHandlers()
{
    const auto bind = [this](void (TForm1::*handler)()) {
        return [this, handler] { guarded(handler); };
    };
    start->OnClick = bind(&TForm1::startClick);
    Timer1->OnTimer = bind(&TForm1::Timer1Timer);
    TrackBar1->OnChange = bind(&TForm1::TrackBar1Change);
    reverse->OnClick = bind(&TForm1::reverseClick);
    del->OnClick = bind(&TForm1::delClick);
    Load1->OnClick = bind(&TForm1::Load1Click);
    Language1->OnClick = bind(&TForm1::Language1Click);
    Quit1->OnClick = bind(&TForm1::Quit1Click);
    About->OnClick = bind(&TForm1::AboutClick);
    SaveAudio1->OnClick = bind(&TForm1::SaveAudio1Click);
    Speak1->OnClick = bind(&TForm1::Speak1Click);
    SpeechLanguages1->OnClick = bind(&TForm1::SpeechLanguages1Click);
    LockRetry->OnTimer = bind(&TForm1::LockRetryTimer);
    connect(ListWatch, &FileWatch::changed, this, bind(&TForm1::ListWatchChange));
    // Queued: refused at start-up, it is said once the window is up, in the language chosen.
    connect(ListWatch, &FileWatch::refused, this, bind(&TForm1::ListWatchRefused),
            Qt::QueuedConnection);
}

bool TForm1::guarded(void (TForm1::*handler)())
{
    const Announcer::Batch spokenTogether(*StatusBar1->announcer());
    try {
        (this->*handler)();
        return true;
    } catch (const std::exception& error) {
        dialogs_.reportError(errorMessage(error));
        return false;
    }
}

QString TForm1::errorMessage(const std::exception& error) const
{
    QString message = withFullStop(errorText(error));
    const auto* ioError = dynamic_cast<const IoError*>(&error);
    if (ioError && !ioError->explanation().empty())
        message += '\n' + shownPath(ioError->path()) + ": " +
                   QString::fromLocal8Bit(ioError->explanation());
    return message;
}

QString TForm1::errorText(const std::exception& error) const
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return text(Text::OutOfMemory);
    if (const auto* ioError = dynamic_cast<const IoError*>(&error))
        return QString::fromStdString(language_.errorText(*ioError));
    return QString::fromStdString(error.what());
}

QString TForm1::text(Text text) const
{
    return QString::fromStdString(language_.text(text));
}

void TForm1::say(const QString& news)
{
    StatusBar1->announcer()->announce(news);
}

bool TForm1::userIsHere() const
{
    return !QApplication::activeModalWidget() && isActiveWindow();
}

void TForm1::setMenuCaption(QAction* item, Text key)
{
    item->setProperty("caption", text(key));
    refreshAccessKeys();
}

void TForm1::setButtonCaption(Button* button, Text key)
{
    button->setText(text(key));
}

void TForm1::applyAddedTexts()
{
    centralWidget()->setAccessibleName(text(Text::DrillArea));
    Label1->setAccessibleDescription(text(Text::QuestionCard));
    Label2->setAccessibleDescription(text(Text::AnswerCard));
    MainMenu1->setAccessibleName(text(Text::Menu));
    TrackBar1->setAccessibleName(text(Text::Pace));
    TrackBar1->setValueText([this](int position) { return text(paceStep(position).seconds); });
    setMenuCaption(Speech1->menuAction(), Text::SpeechMenu);
    setMenuCaption(Speak1, Text::Speak);
    setMenuCaption(SpeechLanguages1, Text::SpeechLanguages);
    followListLanguages(); // a guess falls back on the interface's language
    showDictionary();
    setMenuCaption(SaveAudio1, Text::SaveAudio);
    OpenDialog1.Title = titleOf(text(Text::Load));
    langdialog.Title = titleOf(text(Text::Language));
    if (aboutWindow_) {
        QEvent changed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(aboutWindow_, &changed);
    }
}

void TForm1::showDictionary()
{
    const std::string& path = words_.listPath();
    StatusBar1->setPanelText(path);
    StatusBar1->setAccessibleName(path.empty() ? text(Text::Dictionary)
                                               : text(Text::DictionaryNamed).arg(shownPath(path)));
}

void TForm1::refreshAccessKeys()
{
    // Speech's menu comes after the others of its level: it takes only a key they left free.
    const QList<QList<QAction*>> levels = {
        {File1->menuAction(), Help1->menuAction(), Speech1->menuAction()},
        {Load1, Language1, Quit1},
        {About},
        {Speak1, SpeechLanguages1, SaveAudio1}};
    for (const QList<QAction*>& level : levels) {
        QStringList captions;
        for (const QAction* item : level)
            captions << item->property("caption").toString();
        const QStringList shown = withAccessKeys(captions);
        for (qsizetype i = 0; i < level.size(); ++i)
            level[i]->setText(shown[i]);
    }
}

std::string TForm1::settingsPath() const
{
    return settingsFilePath(executableFolder_);
}

std::string TForm1::langsFolder() const
{
    return langsFolderOf(executableFolder_);
}

std::string TForm1::languagePath(const std::string& name) const
{
    return langsFolder() + "/" + name;
}

void TForm1::FormCreate()
{
    // First: the save cut short may have been of the settings file itself.
    const std::vector<platform::InterruptedSave> finished =
        platform::finishInterruptedSaves(saveCalls_);
    Timer1->setEnabled(false);
    const Settings settings = readSettings(settingsPath(), saveCalls_);
    // Told in the language of the last run; in English when none is remembered.
    tellInterruptedSaves(
        dialogs_, finished,
        Language{settings.langName, IniFile(languagePath(settings.langName), saveCalls_)});
    platform::removeStaleTemporaries(settingsPath());
    platform::removeStaleTemporaries(settings.dictionaryPath);
    language_.LangName = settings.langName;
    speech_ = readSpeechState(speechStatePath(), saveCalls_);
    if (listToOpen_.empty())
        openRememberedList(settings.dictionaryPath);
    else if (!guarded(&TForm1::loadGivenList)) // reported as Load reports it; the start goes on
        keptList_ = settings.dictionaryPath;   // and, as a failed Load, forgets no list
    applyStartLanguage();
    // The engine is made only for a user who turned Speak on.
    if (speech_.speak) {
        Speak1->setChecked(true);
        listLanguages();
        voice_.setOn(true);
    }
}

void TForm1::openRememberedList(const std::string& path)
{
    try {
        words_.readDictionary(path, false, saveCalls_);
        showDictionary();
        followList();
        followListLanguages();
        tellFirstLine();
    } catch (const IoError& error) {
        // A list that is gone or unreadable explains itself; one refused for a limit of our
        // own would just not be there.
        if (error.isOwnLimit())
            dialogs_.reportError(shownPath(path) + '\n' + errorMessage(error));
        Load1Click(); // a failure in there ends start-up, before the language is applied
    } catch (const std::bad_alloc&) {
        Load1Click(); // too large for the memory left: the user may choose another
    }
}

void TForm1::applyStartLanguage()
{
    language_.LangName =
        startLanguageFile(langsFolder(), language_.LangName, platform::userLocale());
    // No language chosen and none shipped: nothing is missing, the English captions stay.
    if (!language_.LangName.empty())
        ApplyLanguage(language_.LangName, languagePath(language_.LangName));
}

void TForm1::saveInTurn(const QString& deleted)
{
    if (!waitingSave_)
        waitingSave_ = WaitingSave{saveCalls_.now(), {}};
    if (!deleted.isEmpty())
        waitingSave_->deleted << deleted;
    LockRetryTimer();
}

void TForm1::LockRetryTimer()
{
    if (!waitingSave_)
        return;
    // The save may take in another program's changes while the drill runs: the card on
    // display stays, as after a read again.
    const std::optional<WordPair> card = shownEntry(drill_, words_);
    std::optional<SaveOutcome> outcome;
    try {
        outcome = words_.saveDeletions(saveCalls_, DeletionSave::SinceRead, LockTurn::IfFree);
    } catch (...) {
        stopWaiting();
        throw;
    }
    keepCard(drill_, card, words_);
    if (outcome == SaveOutcome::Locked) {
        if (saveCalls_.now() - waitingSave_->since < saveCalls_.lockWait()) {
            const QString news = text(Text::SaveWaits);
            if (StatusBar1->currentMessage() != news)
                StatusBar1->showMessage(news);
            if (!LockRetry->enabled()) {
                LockRetry->setEnabled(true);
                say(news);
            }
            return;
        }
        // Still pending: the next Delete or the close saves it.
        stopWaiting();
        throw IoError(IoError::Kind::SaveLocked);
    }
    const QStringList deleted = waitingSave_->deleted;
    stopWaiting();
    if (outcome)
        tellOutcome(*outcome);
    if (outcome != SaveOutcome::EntryGone) {
        for (const QString& word : deleted)
            say(text(Text::WordDeleted).arg(word));
    }
}

void TForm1::stopWaiting()
{
    waitingSave_.reset();
    LockRetry->setEnabled(false);
    if (StatusBar1->currentMessage() == text(Text::SaveWaits))
        StatusBar1->clearMessage();
}

std::optional<SaveOutcome> TForm1::saveLastDeletions()
{
    stopWaiting();
    return words_.saveDeletions(saveCalls_, DeletionSave::Pending, LockTurn::Last);
}

void TForm1::savePendingDeletions()
{
    if (const std::optional<SaveOutcome> outcome = saveLastDeletions())
        tellOutcome(*outcome);
}

void TForm1::tellOutcome(SaveOutcome outcome)
{
    if (outcome == SaveOutcome::EntryGone)
        dialogs_.showMessage(text(Text::EntryGone));
}

void TForm1::saveSettings()
{
    const std::string& list = words_.listPath().empty() ? keptList_ : words_.listPath();
    writeSettings(settingsPath(), {list, language_.LangName}, saveCalls_);
}

void TForm1::rememberDictionary(const std::string& path)
{
    readRecentListsOnce();
    OpenDialog1.History = withRecentList(std::move(OpenDialog1.History), path);
    try {
        writeRecentLists(recentListsPath(settingsPath()), OpenDialog1.History, saveCalls_);
    } catch (const IoError&) {
        // Only a convenience: the settings file below, in the same folder, reports the cause.
    }
    writeSettingsFirstLine(settingsPath(), path, saveCalls_);
}

bool TForm1::closeAnyway(bool dictionarySaved)
{
    if (!dialogs_.askYesNoDefaultNo(text(Text::CloseAnyway), QStringLiteral("Nivordo")))
        return false;
    // Only the dictionary failed: the settings may still be written.
    if (!dictionarySaved)
        guarded(&TForm1::saveSettings);
    return true;
}

bool TForm1::FormClose()
{
    voice_.silence();
    // The settings keep the list remembered before; said once, also when the close is retried.
    if (!fitsOnALine(words_.listPath()) && !std::exchange(toldNotRemembered_, true))
        dialogs_.showMessage(text(Text::PathNotRemembered));
    // Step by step, to know which failed. A failure keeps the window open, so that closing
    // again retries the whole sequence, unless the user gives up on it.
    const bool dictionarySaved = guarded(&TForm1::savePendingDeletions);
    const bool saved = dictionarySaved && guarded(&TForm1::saveSettings);
    const bool closing = saved || closeAnyway(dictionarySaved);
    // Only now: a close that is refused keeps the lesson going.
    if (closing)
        cancelLesson();
    return closing;
}

void TForm1::endSession()
{
    const auto attempt = [this](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "nivordo: %s\n", qUtf8Printable(errorMessage(error)));
        }
    };
    voice_.silence();
    cancelLesson();
    attempt([this] { saveLastDeletions(); });
    attempt([this] { saveSettings(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->setAccepted(FormClose());
}

void TForm1::Quit1Click()
{
    close();
}

void TForm1::AboutClick()
{
    if (!aboutWindow_ && makeAboutWindow_)
        aboutWindow_ = makeAboutWindow_();
    if (!aboutWindow_)
        return;
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

bool TForm1::haveLessonSound()
{
    if (!lessonSounds_) {
        const SoundModule module = loadSoundModule(executableFolder_);
        if (!module.library) {
            dialogs_.reportError(withFullStop(
                text(Text::LessonSoundMissing).arg(QString::fromStdString(module.failure))));
            return false;
        }
        lessonSounds_ = module.library;
    }
    if (!lessonVoice_)
        lessonVoice_ = espeakVoice(*lessonSounds_);
    return true;
}

} // namespace nivordo
