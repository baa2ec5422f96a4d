// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
//
// File, Save as audio...: the dialog it asks, the lesson written off the window's thread on a
// stand-in voice while the drill goes on, Cancel, the close while it is written, the messages
// of a lesson not written, and the menu's access keys, which stay what they were with every
// shipped language.
#include "lesson/lesson_failure.h"
#include "lesson/lesson_plan.h"
#include "lesson/sound_files.h"
#include "lesson/sound_module.h"
#include "tests/support/tone_voice.h"
#include "tests/support/window_fixture.h"

#include <QAccessibleEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <sndfile.h>

using namespace nivordo;

namespace {

// A voice that says nothing until the test opens its gate: the lesson stays unfinished for as
// long as the test needs, without any clock. A test that ends early opens it on its way out.
class Gate {
public:
    ~Gate() { open(); }
    void open()
    {
        {
            const std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->opened.notify_all();
    }
    Voice voiceAfter(const Voice& voice) const
    {
        return {voice.sampleRate, [state = state_, say = voice.say](const Utterance& utterance,
                                                                    const Cancelled& cancelled) {
                    std::unique_lock lock(state->mutex);
                    state->opened.wait(lock, [&state] { return state->open; });
                    lock.unlock();
                    return say(utterance, cancelled);
                }};
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A voice that says nothing until the lesson is cancelled, and tells when it is first asked:
// a lesson that only a cancel can end.
class HeldVoice {
public:
    Voice voice() const
    {
        return {test::ToneVoice::kRate,
                [asked = asked_, once = once_](const Utterance&, const Cancelled& cancelled) {
                    std::call_once(*once, [&asked] { asked->set_value(); });
                    cancelled.wait(false);
                    return Samples();
                }};
    }
    void waitUntilAsked() const { asked_->get_future().wait(); }

private:
    std::shared_ptr<std::promise<void>> asked_ = std::make_shared<std::promise<void>>();
    std::shared_ptr<std::once_flag> once_ = std::make_shared<std::once_flag>();
};

// A tone voice that notes the language each text was said in.
class NotingVoice {
public:
    Voice voice() const
    {
        return {test::ToneVoice::kRate,
                [state = state_, say = test::ToneVoice().voice().say](const Utterance& utterance,
                                                                      const Cancelled& cancelled) {
                    {
                        const std::lock_guard lock(state->mutex);
                        state->languages[utterance.text] = utterance.language;
                    }
                    return say(utterance, cancelled);
                }};
    }
    std::map<std::string, std::string> languages() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->languages;
    }

private:
    struct State {
        std::mutex mutex;
        std::map<std::string, std::string> languages;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

std::int64_t framesOf(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

} // namespace

class LessonWindowTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    QStringList announced;
    test::ToneVoice tone;

    TForm1& openWith(const QByteArray& dictionary)
    {
        assistiveTechnology = test::alwaysListening([this](QAccessibleEvent* event) {
            // What a screen reader speaks without moving the focus: a notification shown.
            if (event->type() == QAccessible::ObjectShow &&
                event->accessibleInterface()->role() == QAccessible::Notification)
                announced << event->accessibleInterface()->text(QAccessible::Name);
        });
        TForm1& w = open(dictionary);
        w.setLessonSound(sndfileLibrary(), tone.voice());
        return w;
    }

    // Waits for the lesson's end: its progress window gone.
    static bool ended(TForm1& w)
    {
        return QTest::qWaitFor([&w] { return !w.LessonWork; }, 10000);
    }

private slots:
    void init()
    {
        startWindowTest();
        announced.clear();
    }
    void cleanup() { finishWindowTest(); }

    void writesTheDrillAsALesson();
    void theDrillGoesOnWhileTheLessonIsWritten();
    void cancelLeavesNothing();
    void speaksInTheDrillsLanguages();
    void closingCancelsTheLesson_data();
    void closingCancelsTheLesson();
    void lessonNotWrittenSaysWhy_data();
    void lessonNotWrittenSaysWhy();
    void missingSoundModuleSaysSoBeforeAsking();
    void existingItemsKeepTheirAccessKeys_data();
    void existingItemsKeepTheirAccessKeys();
};

void LessonWindowTest::writesTheDrillAsALesson()
{
    TForm1& w = openWith(";\r\ndog;Hund\r\ncat;Katze\r\nmouse;Maus\r\n");
    w.TrackBar1->setValue(8); // 2 s
    announced.clear();        // the slider's new interval
    const std::string path = folder->file("animals.wav");
    dialogs->answerSaveFile(QString::fromStdString(path));
    w.SaveAudio1->trigger();
    QVERIFY(ended(w));

    QCOMPARE(dialogs->saveRequests.size(), 1);
    const SaveFileRequest& asked = dialogs->saveRequests.constFirst();
    QCOMPARE(asked.title, QStringLiteral("Save as audio"));
    QCOMPARE(asked.filters.constFirst(), QStringLiteral("Ogg Vorbis (*.ogg)"));
    QCOMPARE(asked.file, QString::fromStdString(folder->file("words.ogg")));
    // Three cards of short words: six stretches of 2 s at the tone's 8000 Hz.
    QCOMPARE(framesOf(path), 6 * 2 * test::ToneVoice::kRate);
    QCOMPARE(*tone.said, 6);
    QCOMPARE(announced, QStringList{QStringLiteral("Lesson written to ") + path.c_str()});
}

void LessonWindowTest::theDrillGoesOnWhileTheLessonIsWritten()
{
    TForm1& w = openWith(";\r\ndog;Hund\r\ncat;Katze\r\n");
    Gate gate;
    w.setLessonSound(sndfileLibrary(), gate.voiceAfter(tone.voice()));
    dialogs->answerSaveFile(QString::fromStdString(folder->file("lesson.ogg")));
    w.SaveAudio1->trigger();
    QVERIFY(w.LessonWork);
    QProgressDialog* progress = w.LessonWork->window();
    QVERIFY(progress->isVisible());
    QVERIFY(progress->windowModality() == Qt::NonModal);
    QCOMPARE(progress->labelText(), QStringLiteral("0 of 2 entries written"));

    // The window's own thread is free: the drill starts and shows its card.
    card.choose(1);
    w.start->click();
    QCOMPARE(w.Label1->caption(), QStringLiteral("cat"));
    w.Timer1Timer();
    QCOMPARE(w.Label2->caption(), QStringLiteral("Katze"));
    QVERIFY2(w.LessonWork, "the lesson ended with its voice held");

    gate.open();
    QVERIFY(ended(w));
    QVERIFY(folder->has("lesson.ogg"));
}

void LessonWindowTest::cancelLeavesNothing()
{
    TForm1& w = openWith(";\r\ndog;Hund\r\ncat;Katze\r\nmouse;Maus\r\n");
    folder->write("lesson.ogg", "an older lesson");
    Gate gate;
    w.setLessonSound(sndfileLibrary(), gate.voiceAfter(tone.voice()));
    dialogs->answerSaveFile(QString::fromStdString(folder->file("lesson.ogg")));
    w.SaveAudio1->trigger();
    QVERIFY(w.LessonWork);
    auto* cancel = w.LessonWork->window()->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    gate.open();
    QVERIFY(ended(w));
    QCOMPARE(folder->read("lesson.ogg"), std::string("an older lesson"));
    for (const std::string& name : test::namesIn(folder->path()))
        QVERIFY2(!name.starts_with(".lesson.ogg."), name.c_str());
    QCOMPARE(announced, QStringList{QStringLiteral("Lesson cancelled: nothing was written")});
}

// The lesson speaks each side in the drill's language: here those chosen for a list whose
// name cannot be remembered with them, for its line break.
void LessonWindowTest::speaksInTheDrillsLanguages()
{
    const std::string list = folder->write("two\nlines.txt", ";\r\ndog;Hund\r\n");
    folder->write("langs/english", "[english]\r\n");
    folder->write("nivordo.ini", "\r\nenglish\r\n");
    TForm1& w = launch(folder->path(), list);
    dialogs->answerSpeechLanguages(SpeechLanguagesChoice{"fr", "it"});
    w.SpeechLanguages1->Click();
    const NotingVoice noting;
    w.setLessonSound(sndfileLibrary(), noting.voice());
    dialogs->answerSaveFile(QString::fromStdString(folder->file("lesson.wav")));
    w.SaveAudio1->trigger();
    QVERIFY(ended(w));
    QCOMPARE(noting.languages(),
             (std::map<std::string, std::string>{{"dog", "fr"}, {"Hund", "it"}}));
}

void LessonWindowTest::closingCancelsTheLesson_data()
{
    QTest::addColumn<bool>("sessionEnds");
    QTest::addRow("the window closed") << false;
    QTest::addRow("the session ended") << true;
}

// The close does not wait for a voice that never ends: the lesson is cancelled, and nothing of
// it is left.
void LessonWindowTest::closingCancelsTheLesson()
{
    QFETCH(bool, sessionEnds);
    TForm1& w = openWith(";\r\ndog;Hund\r\ncat;Katze\r\n");
    folder->write("lesson.ogg", "an older lesson");
    const HeldVoice held;
    w.setLessonSound(sndfileLibrary(), held.voice());
    dialogs->answerSaveFile(QString::fromStdString(folder->file("lesson.ogg")));
    w.SaveAudio1->trigger();
    QVERIFY(w.LessonWork);
    held.waitUntilAsked();
    if (sessionEnds)
        w.endSession();
    else
        QVERIFY(w.close());
    QVERIFY(!w.LessonWork);
    QCOMPARE(folder->read("lesson.ogg"), std::string("an older lesson"));
    for (const std::string& name : test::namesIn(folder->path()))
        QVERIFY2(!name.starts_with(".lesson.ogg."), name.c_str());
    QVERIFY(announced.isEmpty());
}

void LessonWindowTest::lessonNotWrittenSaysWhy_data()
{
    QTest::addColumn<QByteArray>("dictionary");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addRow("empty list") << QByteArray(";\r\n") << "lesson.ogg"
                                << "No lesson written to %1: the list has no words.";
    QTest::addRow("missing folder") << QByteArray(";\r\ndog;Hund\r\n") << "gone/lesson.ogg"
                                    << "No lesson written to %1: No such file or directory.";
    QTest::addRow("unknown kind") << QByteArray(";\r\ndog;Hund\r\n") << "lesson.mid"
                                  << "No lesson written to %1: unknown kind of sound file; the "
                                     "name may end in ";
}

void LessonWindowTest::lessonNotWrittenSaysWhy()
{
    QFETCH(QByteArray, dictionary);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TForm1& w = openWith(dictionary);
    const std::string path = folder->file(name.toStdString());
    dialogs->answerSaveFile(QString::fromStdString(path));
    dialogs->answerError();
    w.SaveAudio1->trigger();
    QVERIFY(ended(w));
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY2(dialogs->errors.constFirst().startsWith(message.arg(path.c_str())),
             qPrintable(dialogs->errors.constFirst()));
    QVERIFY(!std::filesystem::exists(path));
    QCOMPARE(test::namesIn(folder->path()),
             (std::vector<std::string>{"langs", "nivordo.ini", "words.txt"}));
    QVERIFY(announced.isEmpty());
}

// Without a test's sound library, the window loads the module beside the program: there is
// none beside this one, so it says so and asks for no file.
void LessonWindowTest::missingSoundModuleSaysSoBeforeAsking()
{
    TForm1& w = open(";\r\ndog;Hund\r\n");
    dialogs->answerError();
    w.SaveAudio1->trigger();
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY2(dialogs->errors.constFirst().startsWith(
                 QStringLiteral("No lesson can be written: the sound module cannot be loaded (")),
             qPrintable(dialogs->errors.constFirst()));
    QVERIFY2(dialogs->errors.constFirst().contains(QLatin1String(kSoundModule)),
             qPrintable(dialogs->errors.constFirst()));
    QVERIFY(dialogs->saveRequests.isEmpty());
    QVERIFY(!w.LessonWork);
}

// The File menu's items as each shipped language showed them before the lesson came: an "&"
// the language gives, else the first letter or digit the items before left free.
const std::map<std::string, std::array<const char*, 3>> kFileMenuKeys = {
    {"dutch", {"&Laden...", "&Taal...", "&Afsluiten"}},
    {"english", {"&Load...", "L&anguage...", "&Quit"}},
    {"esperanto", {"Ŝ&argi...", "&Lingvo...", "&Eliri"}},
    {"french", {"&Charger...", "&Langue...", "&Quitter"}},
    {"german", {"&Laden...", "&Sprache...", "&Beenden"}},
    {"italian", {"&Carica...", "&Lingua...", "&Esci"}},
    {"polish", {"&Wczytaj...", "&Język...", "&Zakończ"}},
    {"portuguese", {"&Carregar...", "&Idioma...", "&Sair"}},
    {"russian", {"&Загрузить...", "&Язык...", "&Выход"}},
    {"spanish", {"&Cargar...", "&Idioma...", "&Salir"}},
    {"ukrainian", {"&Завантажити...", "&Мова...", "&Вихід"}},
};

void LessonWindowTest::existingItemsKeepTheirAccessKeys_data()
{
    QTest::addColumn<QString>("language");
    for (const auto& entry : std::filesystem::directory_iterator(NIVORDO_SOURCE_DIR "/langs"))
        QTest::newRow(entry.path().filename().c_str())
            << QString::fromStdString(entry.path().filename().string());
}

// The lesson's command ends the Speech menu; the File menu's items keep their access keys.
void LessonWindowTest::existingItemsKeepTheirAccessKeys()
{
    QFETCH(QString, language);
    const auto expected = kFileMenuKeys.find(language.toStdString());
    QVERIFY2(expected != kFileMenuKeys.end(), "a shipped language without a row here");
    const std::string langText =
        test::readBytes(NIVORDO_SOURCE_DIR "/langs/" + language.toStdString());
    TForm1& w = open(";\r\ndog;Hund\r\n", language.toUtf8(), QByteArray::fromStdString(langText));
    QCOMPARE(w.Speech1->actions().last(), static_cast<QAction*>(w.SaveAudio1));
    QVERIFY(!w.File1->actions().contains(w.SaveAudio1));
    QCOMPARE(w.Load1->text(), QString::fromUtf8(expected->second[0]));
    QCOMPARE(w.Language1->text(), QString::fromUtf8(expected->second[1]));
    QCOMPARE(w.Quit1->text(), QString::fromUtf8(expected->second[2]));
    QVERIFY2(w.SaveAudio1->text().contains('&'), qPrintable(w.SaveAudio1->text()));
}

QTEST_MAIN(LessonWindowTest)
#include "lesson_window_test.moc"
