// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Speak in the main window, on a stand-in voice: what is spoken and when, what stops it, each
// side's language per list, what is remembered, and what a screen reader is told.
#include "platform/window/access_keys.h"
#include "tests/support/countdown.h"
#include "tests/support/window_fixture.h"

#include <QAccessible>
#include <QTest>
#include <chrono>
#include <filesystem>

using namespace nivordo;
using namespace std::chrono_literals;
using Call = test::RecordingSpeaker::Call;

namespace {

const QByteArray kOneWord = ";\r\ndog;Hund\r\n";
const QByteArray kTwoWords = ";\r\ndog;Hund\r\ncat (pet);Katze\r\n";

// Assistive technology that listens, and keeps in `heard` what a screen reader speaks without
// moving the focus: each notification shown.
AssistiveTechnology listening(QStringList& heard)
{
    return test::alwaysListening([&heard](QAccessibleEvent* event) {
        QAccessibleInterface* object = event->accessibleInterface();
        if (event->type() == QAccessible::ObjectShow && object &&
            object->role() == QAccessible::Notification)
            heard << object->text(QAccessible::Name);
    });
}

} // namespace

class SpeechWindowTest : public QObject, test::WindowFixture {
    Q_OBJECT

    std::string speechState() const { return stateFolder->file("nivordo/speech"); }

    // The list `name` with `bytes`, loaded through the command line as `nivordo FILE` does.
    TForm1& openList(const std::string& name, const QByteArray& bytes)
    {
        const std::string list = folder->write(name, bytes);
        folder->write("langs/english", "[english]\r\n");
        folder->write("nivordo.ini", "\r\nenglish\r\n");
        return launch(folder->path(), list);
    }

    // `steps` ticks of the drill on a held clock, each at the moment its countdown ends: for
    // each, when it came, what the cards show after it and how often the countdown restarted.
    QStringList drill(TForm1& w, test::Countdown& countdown, int steps)
    {
        int restarts = 0;
        const QMetaObject::Connection counting = connect(
            w.Timer1, &IntervalTimer::countdownRestarted, this, [&restarts] { ++restarts; });
        QStringList ticks;
        const auto record = [&] {
            ticks << QStringLiteral("%1 %2|%3 restarts %4 next %5")
                         .arg(countdown.now.count())
                         .arg(w.Label1->caption(), w.Label2->caption())
                         .arg(restarts)
                         .arg(countdown.remaining());
        };
        w.start->Click();
        record();
        for (int i = 0; i < steps; ++i) {
            countdown.now += std::chrono::milliseconds(countdown.remaining());
            w.Timer1Timer();
            record();
        }
        w.start->Click();
        disconnect(counting);
        return ticks;
    }

    // What the first card of a drill made the voice say.
    std::vector<std::string> firstCardSaid(TForm1& w)
    {
        speech->calls.clear();
        w.start->Click();
        w.start->Click();
        return speech->said();
    }

    // Each side's language as the speech languages' dialog shows it; cancelled.
    SpeechLanguagesChoice languagesShown(TForm1& w)
    {
        dialogs->answerSpeechLanguages(std::nullopt);
        w.SpeechLanguages1->Click();
        return dialogs->speechRequests.last().current;
    }

private slots:
    void init() { startWindowTest(); }
    void cleanup() { finishWindowTest(); }

    void speakIsOffAndMakesNoVoiceByDefault();
    void speakIsRememberedInTheUsersStateNotTheSettings();
    void ctrlTTogglesSpeak();
    void ticksComeAtTheSameMomentsWithSpeakOnAndOff();
    void eachCardIsSpokenInItsSidesLanguage();
    void stopDeleteLoadAndCloseCutSpeech();
    void languagesAreChosenTriedAndRememberedPerList();
    void cyrillicWordsOfAnUnnamedListAreRussian();
    void languagesFollowALoadWhileSpeakIsOff();
    void languagesDialogOpensAtOnceAndTakesTheVoicesWhenNamed();
    void screenReaderIsNotToldTheCardsThatSpeakSays();
    void aMissingServiceIsToldOnceAndTheCardsGoToTheScreenReader();
    void aLanguageWithoutVoiceIsToldInTheChosenLanguage();
    void noExistingAccessKeyChanges_data();
    void noExistingAccessKeyChanges();
};

void SpeechWindowTest::speakIsOffAndMakesNoVoiceByDefault()
{
    TForm1& w = open(kOneWord);
    QVERIFY(w.Speak1->isCheckable());
    QVERIFY(!w.Speak1->isChecked());
    w.start->Click();
    w.Timer1Timer();
    w.start->Click();
    QCOMPARE(speech->made, 0);
    QVERIFY(speech->calls.empty());
    QVERIFY(!std::filesystem::exists(speechState()));
}

void SpeechWindowTest::speakIsRememberedInTheUsersStateNotTheSettings()
{
    TForm1& w = open(kOneWord);
    const std::string settings = folder->read("nivordo.ini");
    w.Speak1->Click();
    QVERIFY(w.Speak1->isChecked());
    QCOMPARE(speech->made, 1);
    QCOMPARE(firstCardSaid(w), (std::vector<std::string>{"en:dog"}));
    // A screen reader reads it as a checked item of the Speech menu.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(w.Speech1)->child(0);
    QVERIFY(item);
    QCOMPARE(item->text(QAccessible::Name), QString("Speak"));
    QVERIFY(item->state().checkable);
    QVERIFY(item->state().checked);
    QCOMPARE(test::readBytes(speechState()), std::string("speak on\n"));
    QCOMPARE(folder->read("nivordo.ini"), settings);

    form.reset(); // the close writes the settings; Speak stays out of them
    QVERIFY(folder->read("nivordo.ini").find("speak") == std::string::npos);
    TForm1& again = launch(folder->path());
    QVERIFY(again.Speak1->isChecked());
    QCOMPARE(speech->made, 2); // made at the start, for a user who had turned it on
    QCOMPARE(firstCardSaid(again), (std::vector<std::string>{"en:dog"}));
    again.Speak1->Click();
    QVERIFY(!again.Speak1->isChecked());
    QCOMPARE(test::readBytes(speechState()), std::string("speak off\n"));
}

void SpeechWindowTest::ctrlTTogglesSpeak()
{
    TForm1& w = open(kOneWord);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.Speak1->shortcut(), QKeySequence("Ctrl+T"));
    QTest::keyClick(w.TrackBar1, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(w.Speak1->isChecked());
    QTest::keyClick(w.start, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!w.Speak1->isChecked());
}

void SpeechWindowTest::ticksComeAtTheSameMomentsWithSpeakOnAndOff()
{
    const auto run = [this](bool speak) {
        TForm1& w = open(kTwoWords);
        test::Countdown countdown(*w.Timer1);
        speech->clock = [&countdown] { return countdown.now; };
        if (speak)
            w.Speak1->Click();
        card.choose(1);
        const QStringList ticks = drill(w, countdown, 6);
        form.reset();
        return ticks;
    };
    const QStringList silent = run(false);
    QVERIFY(speech->calls.empty());
    const QStringList spoken = run(true);
    QCOMPARE(spoken, silent);

    // Each card is spoken at its own tick's moment, the one before cut first.
    QCOMPARE(silent.size(), 7);
    std::vector<Call> expected;
    for (int i = 0; i < 7; ++i) {
        const std::chrono::milliseconds at(silent[i].section(' ', 0, 0).toLongLong());
        expected.push_back({"stop", {}, {}, at});
        expected.push_back(i % 2 == 0 ? Call{"say", "cat", "en", at}
                                      : Call{"say", "Katze", "en", at});
    }
    expected.push_back(
        {"stop", {}, {}, std::chrono::milliseconds(silent.last().section(' ', 0, 0).toLongLong())});
    QCOMPARE(speech->calls, expected);
}

void SpeechWindowTest::eachCardIsSpokenInItsSidesLanguage()
{
    TForm1& w = openList("english-german.txt", ";\r\nthe &dog;der Hund (m)\r\n");
    w.Speak1->Click();
    w.start->Click();
    w.Timer1Timer();
    w.reverseClick();
    w.Timer1Timer(); // reversed: the right side asks
    w.Timer1Timer();
    QCOMPARE(speech->said(),
             (std::vector<std::string>{"en:the dog", "de:der Hund", "de:der Hund", "en:the dog"}));
}

void SpeechWindowTest::stopDeleteLoadAndCloseCutSpeech()
{
    TForm1& w = open(kTwoWords);
    w.Speak1->Click();
    const auto cut = [this] {
        const bool stopped = !speech->calls.empty() && speech->calls.back().what == "stop";
        speech->calls.clear();
        return stopped;
    };
    w.start->Click();
    QVERIFY(!cut()); // the first question is spoken
    w.start->Click();
    QVERIFY(cut()); // Stop

    dialogs->answerYesNo(false);
    w.del->Click();
    QCOMPARE(speech->calls.front().what, std::string("stop")); // before the question
    w.start->Click();                                          // Delete starts the drill again
    speech->calls.clear();

    dialogs->answerFile(std::nullopt);
    w.Load1->Click();
    QVERIFY(cut()); // Load

    w.close();
    QVERIFY(cut()); // the close
}

void SpeechWindowTest::languagesAreChosenTriedAndRememberedPerList()
{
    TForm1& w = openList("english-german.txt", kTwoWords);
    const std::string named = w.words().listPath();
    const std::string other = folder->write("other.txt", kOneWord);
    dialogs->answerSpeechLanguages(SpeechLanguagesChoice{"fr", "ru"}, {true, false});
    w.SpeechLanguages1->Click();

    const SpeechLanguagesRequest& asked = dialogs->speechRequests.last();
    QCOMPARE(asked.title, QString("Speech languages"));
    QCOMPARE(asked.current, (SpeechLanguagesChoice{"en", "de"}));
    QCOMPARE(asked.languages.size(), 5); // the stand-in's voices
    QCOMPARE(asked.languages.first().name, QString("English"));
    // Try speaks a word of its side, also with Speak off.
    QCOMPARE(speech->said(), (std::vector<std::string>{"en:dog", "de:Hund"}));
    QCOMPARE(languagesShown(w), (SpeechLanguagesChoice{"fr", "ru"}));
    QCOMPARE(test::readBytes(speechState()), "speak off\nlist fr ru " + named + "\n");

    // They follow the list through Load and the next start; another list has its own.
    dialogs->answerFile(QString::fromStdString(other));
    w.Load1->Click();
    QCOMPARE(languagesShown(w), (SpeechLanguagesChoice{"en", "en"}));
    dialogs->answerFile(QString::fromStdString(named));
    w.Load1->Click();
    QCOMPARE(languagesShown(w), (SpeechLanguagesChoice{"fr", "ru"}));
    form.reset();
    QCOMPARE(languagesShown(launch(folder->path())), (SpeechLanguagesChoice{"fr", "ru"}));
}

void SpeechWindowTest::cyrillicWordsOfAnUnnamedListAreRussian()
{
    TForm1& w = open(";\r\ndog;собака\r\ncat;кошка\r\n");
    w.Speak1->Click();
    w.start->Click();
    w.Timer1Timer();
    QCOMPARE(speech->said(), (std::vector<std::string>{"en:dog", "ru:собака"}));
}

void SpeechWindowTest::languagesFollowALoadWhileSpeakIsOff()
{
    TForm1& w = openList("english-german.txt", kOneWord);
    w.Speak1->Click();
    QCOMPARE(firstCardSaid(w), (std::vector<std::string>{"en:dog"}));
    w.Speak1->Click();
    const std::string cyrillic = folder->write("words.txt", ";\r\nсобака;dog\r\n");
    dialogs->answerFile(QString::fromStdString(cyrillic));
    w.Load1->Click();
    w.Speak1->Click();
    QCOMPARE(firstCardSaid(w), (std::vector<std::string>{"ru:собака"}));
}

void SpeechWindowTest::languagesDialogOpensAtOnceAndTakesTheVoicesWhenNamed()
{
    speech->state = SpeakerState::Starting;
    speech->voices = {}; // named once it is ready
    TForm1& w = open(kOneWord);
    bool queuedRan = false;
    QMetaObject::invokeMethod(
        &w, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
    bool ranBeforeTheDialog = true;
    dialogs->answerSpeechLanguages(std::nullopt, {}, [&] {
        ranBeforeTheDialog = queuedRan;
        speech->voices = {"en", "de"};
        speech->settle(SpeakerState::Ready);
    });
    w.SpeechLanguages1->Click();
    // No other event ran before the dialog: nothing could come between the click and it.
    QVERIFY(!ranBeforeTheDialog);
    QCOMPARE(dialogs->speechRequests.last().languages.size(), qsizetype(knownLanguages().size()));
    QCOMPARE(dialogs->speechUpdates.size(), 1);
    QStringList named;
    for (const LanguageOption& option : dialogs->speechUpdates.first())
        named << option.code;
    QCOMPARE(named, (QStringList{"en", "de"})); // English, German
    // Once it is closed, it is given nothing more.
    speech->settle(SpeakerState::Ready);
    QCOMPARE(dialogs->speechUpdates.size(), 1);
}

void SpeechWindowTest::screenReaderIsNotToldTheCardsThatSpeakSays()
{
    QStringList heard;
    assistiveTechnology = listening(heard);
    TForm1& w = open(kOneWord);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.start->Click();
    w.start->Click();
    w.Speak1->Click();
    w.start->Click();
    w.Timer1Timer();
    QCOMPARE(heard,
             (QStringList{"Drill started. dog", "Drill stopped.", "Speech on.", "Drill started."}));
    QCOMPARE(speech->said(), (std::vector<std::string>{"en:dog", "en:Hund"}));
}

void SpeechWindowTest::aMissingServiceIsToldOnceAndTheCardsGoToTheScreenReader()
{
    QStringList heard;
    assistiveTechnology = listening(heard);
    speech->state = SpeakerState::Starting;
    TForm1& w = open(kOneWord);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Speak1->Click();
    dialogs->answerMessage();
    speech->settle(SpeakerState::ServiceMissing);
    QTRY_COMPARE(dialogs->log.size(), 1);
    QCOMPARE(dialogs->log.first(),
             QString("message: ") +
                 QString::fromStdString(entryOf(Text::SpeechServiceMissing).english));
    w.start->Click();
    w.Timer1Timer();
    w.Speak1->Click();
    w.Speak1->Click();
    QTest::qWait(10); // nothing more is queued to be told
    QCOMPARE(dialogs->log.size(), 1);
    QCOMPARE(heard.mid(1, 2), (QStringList{"Drill started. dog", "Hund"}));
}

void SpeechWindowTest::aLanguageWithoutVoiceIsToldInTheChosenLanguage()
{
    speech->voices = {"en"};
    TForm1& w =
        open(kOneWord, "german",
             "[german]\r\nLanguageDe=Deutsch\r\nSpeechVoiceMissing=Keine Stimme für %1.\r\n");
    folder->write("english-german.txt", kOneWord);
    dialogs->answerFile(QString::fromStdString(folder->file("english-german.txt")));
    w.Load1->Click();
    w.Speak1->Click();
    dialogs->answerMessage();
    w.start->Click();
    w.Timer1Timer();
    w.Timer1Timer();
    w.Timer1Timer();
    QTRY_COMPARE(dialogs->log.size(), 2);
    QCOMPARE(dialogs->log.last(), QString("message: Keine Stimme für Deutsch."));
    QCOMPARE(speech->said(), (std::vector<std::string>{"en:dog", "en:dog"}));
}

void SpeechWindowTest::noExistingAccessKeyChanges_data()
{
    QTest::addColumn<QString>("lang");
    for (const auto& file : std::filesystem::directory_iterator(NIVORDO_SOURCE_DIR "/langs"))
        QTest::newRow(file.path().filename().c_str())
            << QString::fromStdString(file.path().filename());
}

void SpeechWindowTest::noExistingAccessKeyChanges()
{
    QFETCH(QString, lang);
    const std::string name = lang.toStdString();
    TForm1& w =
        open(kOneWord, lang.toUtf8(),
             QByteArray::fromStdString(test::readBytes(NIVORDO_SOURCE_DIR "/langs/" + name)));
    // The keys the rule gives the items that were there before Speech came.
    const auto caption = [&w](Text key) { return QString::fromStdString(w.language().text(key)); };
    const QStringList top = withAccessKeys({caption(Text::File), caption(Text::Help)});
    const QStringList file =
        withAccessKeys({caption(Text::Load), caption(Text::Language), caption(Text::Quit)});
    QCOMPARE((QStringList{w.File1->menuAction()->text(), w.Help1->menuAction()->text()}), top);
    QCOMPARE((QStringList{w.Load1->text(), w.Language1->text(), w.Quit1->text()}), file);
    QCOMPARE(w.About->text(), withAccessKeys({caption(Text::AboutItem)}).first());
    // And Speech's have one of their own.
    for (const QAction* item :
         QList<QAction*>{w.Speech1->menuAction(), w.Speak1, w.SpeechLanguages1})
        QVERIFY2(!parseAccessText(item->text()).keys.isEmpty(), qPrintable(item->text()));
}

QTEST_MAIN(SpeechWindowTest)
#include "speech_window_test.moc"
