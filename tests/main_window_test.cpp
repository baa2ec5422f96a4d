// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The main window as a user meets it: layout, the drill, Load, languages and About.
#include "about/about_config.h"
#include "about/unit2.h"
#include "platform/window/start_preparation.h"
#include "resources/application_icon.h"
#include "tests/support/countdown.h"
#include "tests/support/screen_reading.h"
#include "tests/support/window_fixture.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>

using namespace nivordo;
using namespace std::chrono_literals;

namespace {

const QByteArray kOneWord = ";\r\ndog;Hund\r\n";

} // namespace

class MainWindowTest : public QObject, test::WindowFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row, so rows do
    // not build on one another.
    void init() { startWindowTest(); }
    // Runs after a failed test too: a failing QCOMPARE returns from the test function, and Qt Test
    // then still calls cleanup().
    void cleanup() { finishWindowTest(); }

    void layoutAndStartValues();
    void drillAlternatesQuestionAndAnswer_data();
    void drillAlternatesQuestionAndAnswer();
    void reverseBetweenQuestionAndAnswerTakesEffect();
    void stopKeepsDisplayAndEnablesDelete();
    void startTestsTheTimerNotTheCaption();
    void emptyTableShowsEmptyParts();
    void sliderSetsThePace_data();
    void sliderSetsThePace();
    void sliderRestartsTheCountdownOnlyWhenMoved();
    void startStopCaptionsFollowTheFileOnDisk();
    void loadWhileRunningKeepsDrilling();
    void loadCancelledEmptiesTableOnly();
    void loadFailureKeepsStatusAndSettings();
    void loadSkipsEmptyLinesAndRecordsThePath();
    void firstLineThatLooksLikeAPairIsTold_data();
    void firstLineThatLooksLikeAPairIsTold();
    void ampersandIsAnAccessKeyInDisplays();
    void bytesNoUtf8InAUtf8ListShowAsReplacementCharacter();
    void menuAccessKeys_data();
    void menuAccessKeys();
    void missingLanguageFileIsReported();
    void languageDialogOpensAtLangsOfWorkingFolder();
    void dialogsOpenWhereTheFilesAre_data();
    void dialogsOpenWhereTheFilesAre();
    void loadWithoutAListOpensInTheWordLists();
    void aboutWindowAndItsLinks();
    void aboutWindowClosesWithEscape_data();
    void aboutWindowClosesWithEscape();
    void aboutCaptionsNeverTouchTheirValues_data();
    void aboutCaptionsNeverTouchTheirValues();
    void shortcutsRunMenuCommands();
    void controlsAreReadableByAssistiveTechnology();
};

void MainWindowTest::layoutAndStartValues()
{
    TForm1& w = open();
    // Each rectangle is x, y, width, height. A label lies 8 pixels inside its frame on every side:
    // the frame {8, 8, 249, 169} gives {16, 16, 233, 153}. The status bar ends at 189 + 19 = 208,
    // the window height checked below.
    const QList<std::pair<QWidget*, QRect>> layout = {
        {w.Shape2, {8, 8, 249, 169}},     {w.Bevel2, {8, 8, 249, 169}},
        {w.Shape1, {272, 8, 249, 169}},   {w.Bevel1, {272, 8, 249, 169}},
        {w.Label2, {280, 16, 233, 153}},  {w.Label1, {16, 16, 233, 153}},
        {w.start, {544, 16, 121, 25}},    {w.StatusBar1, {0, 189, 678, 19}},
        {w.del, {544, 48, 121, 25}},      {w.TrackBar1, {544, 88, 121, 45}},
        {w.reverse, {544, 136, 121, 25}},
    };
    for (const auto& [widget, rect] : layout)
        QCOMPARE(widget->geometry(), rect);
    QCOMPARE(w.centralWidget()->size(), QSize(678, 208));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w.windowTitle(), QString("Nivordo"));

    // Nothing runs until Start is clicked: the timer is off, the labels hold the greeting and
    // Delete is disabled, as no card has been shown yet.
    QVERIFY(!w.Timer1->enabled());
    QCOMPARE(w.Label1->caption(), QString("Welcome"));
    QCOMPARE(w.Label2->caption(), QString("Добро пожаловать"));
    QCOMPARE(w.start->text(), QString("Start"));
    QVERIFY(!w.del->isEnabled());
    QCOMPARE(w.del->Tag, 0);
    QCOMPARE(w.reverse->Tag, 0);
    // Position 6 is the middle of the range 2 to 10 and stands for a pace of 3000 ms, as
    // sliderSetsThePace() shows.
    QCOMPARE(w.TrackBar1->value(), 6);
    QCOMPARE(w.TrackBar1->minimum(), 2);
    QCOMPARE(w.TrackBar1->maximum(), 10);
    QCOMPARE(w.TrackBar1->pageStep(), 2);
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(folder->file("words.txt")));
    QCOMPARE(w.words().WordCount, 1);

    // QApplication::focusWidget() reports a widget of the active window, so the window has to be
    // on screen before the focus can be checked.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(QApplication::focusWidget(), w.start);
    w.del->setEnabled(true); // a disabled button takes no focus
    // The list ends with the button the focus started on, so four Tab presses also prove that the
    // chain closes and that no other widget takes the focus in between.
    const QList<QWidget*> order = {w.del, w.TrackBar1, w.reverse, w.start};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void MainWindowTest::drillAlternatesQuestionAndAnswer_data()
{
    // The direction is the value of reverse->Tag: 0 asks for the left part of an entry, 1 for the
    // right part.
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addRow("normal") << 0 << "dog"
                            << "Hund";
    QTest::addRow("reversed") << 1 << "Hund"
                              << "dog";
}

void MainWindowTest::drillAlternatesQuestionAndAnswer()
{
    QFETCH(int, direction);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    TForm1& w = open();
    // Tag is set directly, so this test covers the drill alone; clicks on the button are covered
    // by reverseBetweenQuestionAndAnswerTakesEffect().
    w.reverse->Tag = direction;

    // Start shows the first question itself, without waiting for a tick. AskNext is then false,
    // which means that the next tick gives the answer to this card and does not draw a new one.
    w.start->Click();
    QVERIFY(w.Timer1->enabled());
    QCOMPARE(w.Timer1->interval(), 3000);
    QCOMPARE(w.Label1->caption(), question);
    QCOMPARE(w.Label2->caption(), QString());
    QCOMPARE(w.start->text(), QString("Stop"));
    QVERIFY(!w.del->isEnabled());
    QVERIFY(!w.drill().AskNext);

    // The tick handler is called directly, so the test does not wait 3000 ms. This tick adds the
    // answer beside the question and sets AskNext for the following one.
    w.Timer1Timer();
    QCOMPARE(w.Label1->caption(), question);
    QCOMPARE(w.Label2->caption(), answer);
    QVERIFY(w.drill().AskNext);

    // A new question clears the old answer. The list has one entry, so the same question comes
    // back.
    w.Timer1Timer();
    QCOMPARE(w.Label1->caption(), question);
    QCOMPARE(w.Label2->caption(), QString());
}

// The direction is read at every tick, not fixed when the question is asked. With "dog" already
// shown as the question, switching to reversed makes the answer the left part as well, so both
// labels read "dog".
void MainWindowTest::reverseBetweenQuestionAndAnswerTakesEffect()
{
    TForm1& w = open();
    w.start->Click();
    QCOMPARE(w.Label1->caption(), QString("dog"));
    QTest::mouseClick(w.reverse, Qt::LeftButton);
    QCOMPARE(w.reverse->Tag, 1);
    // The button keeps its caption in both directions; the state is in Tag alone.
    QCOMPARE(w.reverse->text(), QString("Reverse"));
    w.Timer1Timer();
    QCOMPARE(w.Label2->caption(), QString("dog"));
    w.reverse->Click();
    QCOMPARE(w.reverse->Tag, 0);
}

void MainWindowTest::stopKeepsDisplayAndEnablesDelete()
{
    TForm1& w = open(";\r\na;1\r\nb;2\r\nc;3\r\n");
    // Fixes the index that the drill takes next, so the card is known: index 2 is the third entry,
    // "c".
    card.choose(2);
    w.start->Click();
    QCOMPARE(w.Label1->caption(), QString("c"));
    // The same button stops the drill. Label1 and CurWord keep the card, so the entry on display
    // and the index that goes with it still agree while Delete is enabled.
    w.start->Click();
    QVERIFY(!w.Timer1->enabled());
    QCOMPARE(w.start->text(), QString("Start"));
    QVERIFY(w.del->isEnabled());
    QCOMPARE(w.Label1->caption(), QString("c"));
    QCOMPARE(w.Label2->caption(), QString());
    QCOMPARE(w.drill().CurWord, 2);
}

void MainWindowTest::startTestsTheTimerNotTheCaption()
{
    TForm1& w = open();
    w.start->Click();
    // Applying a language puts the caption back to "Start" while the timer is still running, so
    // caption and state disagree. The click below has to go by the timer: it stops the drill,
    // where a test of the caption would start it again.
    w.ApplyLanguage(w.language().LangName, folder->file("langs/english"));
    QCOMPARE(w.start->text(), QString("Start"));
    QVERIFY(w.Timer1->enabled());
    w.start->Click();
    QVERIFY(!w.Timer1->enabled());
}

void MainWindowTest::emptyTableShowsEmptyParts()
{
    // A list that holds its separator line alone is valid and has no entries. The drill then stays
    // at slot 0, whose parts are empty, so both labels are blank and neither Start nor a tick
    // fails.
    TForm1& w = open(";\r\n");
    QCOMPARE(w.words().WordCount, 0);
    w.start->Click();
    QCOMPARE(w.drill().CurWord, 0);
    QCOMPARE(w.Label1->caption(), QString());
    w.Timer1Timer();
    QCOMPARE(w.Label2->caption(), QString());
}

void MainWindowTest::sliderSetsThePace_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("interval");
    // The rows follow (12 - position) * 500 ms: position 2 gives 10 * 500 = 5000, position 6 gives
    // 3000 and position 10 gives 1000.
    QTest::addRow("slowest") << 2 << 5000;
    QTest::addRow("start") << 6 << 3000;
    QTest::addRow("fastest") << 10 << 1000;
}

void MainWindowTest::sliderSetsThePace()
{
    QFETCH(int, position);
    QFETCH(int, interval);
    TForm1& w = open();
    // The slider starts at 6, and setValue() with the current value emits no valueChanged. The
    // "start" row therefore goes 6, 7, 6, while the other two leave 6 for their own position.
    w.TrackBar1->setValue(position == 6 ? 7 : 6); // move, so that the position below is a change
    w.TrackBar1->setValue(position);
    QCOMPARE(w.Timer1->interval(), interval); // also while stopped
    QVERIFY(!w.Timer1->enabled());
    // Start must use the pace set while stopped and not put back a default.
    w.start->Click();
    QCOMPARE(w.Timer1->interval(), interval);
}

void MainWindowTest::sliderRestartsTheCountdownOnlyWhenMoved()
{
    TForm1& w = open();
    test::Countdown countdown(*w.Timer1); // on a clock that moves only when the test moves it
    w.start->Click();
    QCOMPARE(countdown.remaining(), 3000);
    // 60 ms of the 3000 pass, which leaves 2940. A countdown restarted by mistake would show 3000
    // again.
    countdown.now += 60ms;
    QCOMPARE(countdown.remaining(), 2940);
    w.TrackBar1->setValue(6);
    // triggerAction() emits actionTriggered even for SliderNoAction, although the value stays the
    // same. A restart tied to that signal, and not to a changed value, would show up here.
    w.TrackBar1->triggerAction(QAbstractSlider::SliderNoAction);
    QCOMPARE(countdown.remaining(), 2940);

    // One step goes from 6 to 7, and (12 - 7) * 500 gives 2500 ms. The countdown begins again with
    // the full new interval; the time already spent on the old one is dropped.
    w.TrackBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(w.TrackBar1->value(), 7);
    QCOMPARE(w.Timer1->interval(), 2500);
    QCOMPARE(countdown.remaining(), 2500);
}

void MainWindowTest::startStopCaptionsFollowTheFileOnDisk()
{
    // The arguments are the list, the name of the language file and its text. The section in
    // brackets carries the same name as the file.
    TForm1& w = open(kOneWord, "german", "[german]\r\nStart=Los\r\nStop=Halt\r\n");
    QCOMPARE(w.start->text(), QString("Los"));
    w.start->Click();
    QCOMPARE(w.start->text(), QString("Halt"));
    // The file changes on disk and no language is applied again. Each click reads its caption from
    // the file, so the next two clicks already show the new words.
    folder->write("langs/german", "[german]\r\nStart=Weiter\r\nStop=Anhalten\r\n");
    w.start->Click();
    QCOMPARE(w.start->text(), QString("Weiter"));
    w.start->Click();
    QCOMPARE(w.start->text(), QString("Anhalten"));
}

void MainWindowTest::loadWhileRunningKeepsDrilling()
{
    TForm1& w = open();
    // The new list has another separator and more entries than the first, so leftovers of the old
    // table would show in the checks below.
    const std::string other = folder->write("other.txt", "|\r\nsun|Sonne\r\nmoon|Mond\r\n");
    w.start->Click();
    QCOMPARE(w.drill().CurWord, 0);
    dialogs->answerFile(QString::fromStdString(other));
    w.Load1->Click();
    QVERIFY(w.Timer1->enabled());
    QCOMPARE(w.words().WordCount, 2);
    QCOMPARE(w.words().Separator, '|');
    QCOMPARE(w.Label1->caption(), QString("dog")); // the display is not touched
    // The question from the old list is still open when the table is replaced. The tick that
    // answers it reads slot 0 of the new table, so "dog" stands beside "Sonne" until the next
    // question.
    w.Timer1Timer();
    QCOMPARE(w.Label2->caption(), QString("Sonne")); // slot CurWord of the new table
    card.choose(1);
    w.Timer1Timer();
    QCOMPARE(w.Label1->caption(), QString("moon"));
}

void MainWindowTest::loadCancelledEmptiesTableOnly()
{
    TForm1& w = open();
    // Taken before the dialog opens, to compare with the settings file after the cancelled Load.
    const QByteArray settings = folder->read<QByteArray>("nivordo.ini");
    dialogs->answerFile(std::nullopt);
    w.Load1->Click();
    // Cancelling still leaves an empty table. Slot 0 has to be blank too, and not just the count
    // zero, because the drill reads slot 0 of an empty table, as the Start below does.
    QCOMPARE(w.words().WordCount, 0);
    QCOMPARE(w.words().Words[0], (WordPair{}));
    // The path on display and the one in the settings still name the earlier list, so these two no
    // longer describe the table in memory.
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(folder->file("words.txt")));
    QCOMPARE(folder->read<QByteArray>("nivordo.ini"), settings);
    w.start->Click();
    QCOMPARE(w.Label1->caption(), QString());
}

void MainWindowTest::loadFailureKeepsStatusAndSettings()
{
    TForm1& w = open();
    const QByteArray settings = folder->read<QByteArray>("nivordo.ini");
    dialogs->answerFile(QString::fromStdString(folder->file("missing.txt")));
    // The failed Load reports through an error dialog, which needs its own answer after the one
    // for the file dialog.
    dialogs->answerError();
    w.Load1->Click();
    // The log keeps the first line of the message; the full text is in errors. The cause is built
    // with strerror(), because its wording depends on the system and its locale.
    QCOMPARE(dialogs->log.last(), QString("error: File not found."));
    // The second line names the file and the system's cause.
    QCOMPARE(dialogs->errors.last(),
             QString::fromStdString("File not found.\n" + folder->file("missing.txt") + ": ") +
                 QString::fromLocal8Bit(std::strerror(ENOENT)));
    // As after a cancelled Load, the table is empty while the status bar and the settings keep the
    // old path.
    QCOMPARE(w.words().WordCount, 0);
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(folder->file("words.txt")));
    QCOMPARE(folder->read<QByteArray>("nivordo.ini"), settings);
}

void MainWindowTest::loadSkipsEmptyLinesAndRecordsThePath()
{
    TForm1& w = open();
    // Two of the lines are empty. Load skips them, so "b;2" becomes entry 1 and the count is 2.
    const std::string file = folder->write("lists/new.txt", ";\r\na;1\r\n\r\nb;2\r\n\r\n");
    dialogs->answerFile(QString::fromStdString(folder->file("lists/new"))); // typed without .txt
    w.Load1->Click();
    QCOMPARE(w.words().WordCount, 2);
    // A WordPair holds the right part first: the line "b;2" is stored as {"2", "b"}. Code that
    // needs one side should use kLeftPart or kRightPart.
    QCOMPARE(w.words().Words[1], (WordPair{"2", "b"}));
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(file));
    // The settings file holds the path with the extension added, not the name as typed, followed
    // by CR LF and nothing else.
    QCOMPARE(folder->read<QByteArray>("nivordo.ini"), QByteArray::fromStdString(file) + "\r\n");
}

void MainWindowTest::firstLineThatLooksLikeAPairIsTold_data()
{
    QTest::addColumn<bool>("atStart"); // read at start-up, else by Load
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArrayList>("table");
    QTest::addColumn<QString>("told");
    // In the window's language, also when read at start-up, before the language is applied.
    const QString taken = QStringLiteral("Zeile 1: \"%1\" trennt");
    for (const bool atStart : {true, false}) {
        const char* when = atStart ? "start" : "load";
        QTest::addRow("%s, a pair on line 1", when)
            << atStart << QByteArray("dog;der Hund\r\ncat;die Katze\r\n")
            << QByteArrayList{"cat;|ie Katze"} << taken.arg("d");
        QTest::addRow("%s, the separator alone", when)
            << atStart << QByteArray(";\r\ncat;die Katze\r\n") << QByteArrayList{"cat|die Katze"}
            << QString();
    }
}

// The format stays as it is: line 1 gives the separator alone, and the status bar says so.
void MainWindowTest::firstLineThatLooksLikeAPairIsTold()
{
    QFETCH(bool, atStart);
    QFETCH(QByteArray, list);
    QFETCH(QByteArrayList, table);
    QFETCH(QString, told);
    QStringList spoken; // the notifications shown to assistive technology
    // The listener is in place before open(), because a message told at start-up would otherwise
    // be missed. It records the name of a notification that is shown and passes over other events
    // and events without an accessible object.
    assistiveTechnology = test::alwaysListening([&spoken](QAccessibleEvent* event) {
        QAccessibleInterface* object = event->accessibleInterface();
        if (event->type() == QAccessible::ObjectShow && object &&
            object->role() == QAccessible::Notification)
            spoken << object->text(QAccessible::Name);
    });
    TForm1& w = open(atStart ? list : QByteArray(";\r\ndog;Hund\r\n"), "mine",
                     "[mine]\r\nSeparatorTaken=Zeile 1: \"%1\" trennt\r\n");
    // For the Load rows the window starts with a harmless list. The same path is then rewritten
    // and loaded, so the message can come from Load alone.
    if (!atStart) {
        folder->write("words.txt", list);
        dialogs->answerFile(QString::fromStdString(folder->file("words.txt")));
        w.Load1->Click();
    }
    QCoreApplication::processEvents(); // told once the handler, or the start, is over
    QCOMPARE(test::tableOf(w), table);
    QCOMPARE(w.StatusBar1->currentMessage(), told);
    // Comparing the whole list also catches a message that is announced twice.
    QCOMPARE(spoken, told.isEmpty() ? QStringList() : QStringList{told});
    QCOMPARE(folder->read<QByteArray>("words.txt"), list);
    // In the path's place, also when told before the window shows; the path comes back after.
    w.show();
    // isVisible() is false for any child of a window that is not shown, so the checks on the path
    // label mean something from here on.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto* path = w.StatusBar1->findChild<QLabel*>();
    QCOMPARE(path->isVisible(), told.isEmpty());
    // QStatusBar hides its normal widgets while a temporary message is shown and brings them back
    // when it is cleared.
    w.StatusBar1->clearMessage();
    QVERIFY(path->isVisible());
}

void MainWindowTest::ampersandIsAnAccessKeyInDisplays()
{
    // One "&" marks the next character as the access key and is not shown itself, while "&&"
    // stands for a real "&". So "R&D" reads "RD" with the D underlined, and "F&&E" reads "F&E"
    // with no underline. The accessible name carries the plain text without the markup.
    TForm1& w = open(";\r\nR&D;F&&E\r\n");
    w.start->Click();
    w.Timer1Timer();
    QCOMPARE(w.Label1->accessibleName(), QString("RD"));
    QVERIFY(w.Label1->text().contains("R<u>D</u>"));
    QCOMPARE(w.Label2->accessibleName(), QString("F&E"));
    QVERIFY(!w.Label2->text().contains("<u>"));
}

void MainWindowTest::bytesNoUtf8InAUtf8ListShowAsReplacementCharacter()
{
    // The byte-order mark makes the list UTF-8 (and byte 239 its separator).
    TForm1& w = open("\xEF\xBB\xBF\r\n\xff\x41\xEFStra\xc3\x9f"
                     "e\r\n");
    w.start->Click();
    w.Timer1Timer();
    QCOMPARE(w.Label1->caption(), QString("\uFFFDA"));
    QCOMPARE(w.Label2->caption(), QString("Straße"));
    QCOMPARE(w.Label2->text(), QString("Straße")); // no "&": shown as plain text
    QCOMPARE(w.Label2->textFormat(), Qt::PlainText);
    // The table keeps the bytes as read and decoding happens for display, so the invalid byte is
    // not lost from memory.
    QCOMPARE(w.words().Words[0][kLeftPart], std::string("\xff\x41"));
}

void MainWindowTest::menuAccessKeys_data()
{
    QTest::addColumn<QByteArray>("langText");
    QTest::addColumn<QStringList>("shown"); // File, Help, Load, Language, Quit, About
    // The language file has no captions here, so the built-in English ones are used. Load has
    // taken L, which leaves "a" as the key for Language.
    QTest::addRow("built-in") << QByteArray("[lang]\r\n")
                              << QStringList{"&File",        "&Help", "&Load...",
                                             "L&anguage...", "&Quit", "&About..."};
    // The key is the first free Latin letter: "Über..." passes over the Ü and gets b. Beenden has
    // b as well, so the six captions together need not have distinct keys.
    QTest::addRow("translated")
        << QByteArray("[lang]\r\nFile=Datei\r\nHelp=Hilfe\r\nLoad...=Laden...\r\n"
                      "Language...=Sprache...\r\nQuit=Beenden\r\nAbout...=Über...\r\n")
        << QStringList{"&Datei", "&Hilfe", "&Laden...", "&Sprache...", "&Beenden", "Ü&ber..."};
    // Captions without Latin letters get no key. Load therefore leaves L free and Language gets
    // it, unlike in the first row. Captions missing from the file stay English.
    QTest::addRow("no Latin letters")
        << QByteArray("[lang]\r\nFile=Файл\r\nHelp=Справка\r\nLoad...=Открыть...\r\n")
        << QStringList{"Файл", "Справка", "Открыть...", "&Language...", "&Quit", "&About..."};
}

void MainWindowTest::menuAccessKeys()
{
    QFETCH(QByteArray, langText);
    QFETCH(QStringList, shown);
    TForm1& w = open(kOneWord, "lang", langText);
    // The order has to match the one given for the "shown" column. File and Help are menus, so
    // their captions are read from their menu actions.
    const QStringList actual = {w.File1->menuAction()->text(),
                                w.Help1->menuAction()->text(),
                                w.Load1->text(),
                                w.Language1->text(),
                                w.Quit1->text(),
                                w.About->text()};
    QCOMPARE(actual, shown);
}

void MainWindowTest::missingLanguageFileIsReported()
{
    TForm1& w = open(kOneWord, "german", "[german]\r\nStart=Los\r\n");
    QCOMPARE(w.start->text(), QString("Los"));
    // The chosen file does not exist. Its name still becomes the current language, and the
    // captions fall back to the built-in English ones instead of keeping "Los" from the language
    // before.
    const std::string missing = folder->file("elsewhere/french");
    dialogs->answerFile(QString::fromStdString(missing));
    dialogs->answerMessage();
    w.Language1->Click();
    // The path follows "No exists" without a space; the comparison is exact.
    QCOMPARE(dialogs->log.last(), "message: No exists" + QString::fromStdString(missing));
    QCOMPARE(w.language().LangName, std::string("french"));
    QCOMPARE(w.start->text(), QString("Start"));
    QCOMPARE(w.Load1->text(), QString("&Load..."));
}

void MainWindowTest::languageDialogOpensAtLangsOfWorkingFolder()
{
    TForm1& w = open();
    // The section name is the whole file name, extension included, and so is the LangName checked
    // below.
    const std::string chosen =
        folder->write("mine/Deutsch.ini", "[Deutsch.ini]\r\nReverse=Umkehren\r\n");
    // The dialog's folder is worked out from the working folder, so this has to come before the
    // click.
    QDir::setCurrent(QString::fromStdString(folder->path().string()));
    dialogs->answerFile(QString::fromStdString(chosen));
    w.Language1->Click();
    QCOMPARE(dialogs->requests.last().folder, QString::fromStdString(folder->file("langs")));
    QCOMPARE(dialogs->requests.last().filter, QString());
    QCOMPARE(w.language().LangName, std::string("Deutsch.ini"));
    QCOMPARE(w.reverse->text(), QString("Umkehren"));
    // Choosing a language moves the working folder to the folder of the chosen file. A relative
    // path used after this resolves there.
    QCOMPARE(QDir::currentPath(), QString::fromStdString(folder->file("mine")));
}

void MainWindowTest::dialogsOpenWhereTheFilesAre_data()
{
    QTest::addColumn<bool>("language"); // File, Language... rather than File, Load...
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("opensIn");
    QTest::addColumn<QString>("selected");
    QTest::addRow("language, langs in the working folder") << true << "work"
                                                           << "work/langs"
                                                           << "";
    // After a Load from another folder: the program's own languages, no name typed in.
    QTest::addRow("language, no langs in the working folder") << true << "elsewhere"
                                                              << "langs"
                                                              << "";
    // Load: where the list in use lies, that list chosen, wherever the working folder is.
    QTest::addRow("load") << false << "elsewhere"
                          << ""
                          << "words.txt";
}

void MainWindowTest::dialogsOpenWhereTheFilesAre()
{
    QFETCH(bool, language);
    QFETCH(QString, workingFolder);
    QFETCH(QString, opensIn);
    QFETCH(QString, selected);
    TForm1& w = open();
    folder->write("dictionaries/english-german.txt", kOneWord);
    folder->write("work/langs/english", "[english]\r\n");
    // This list has the same name as the one in use but lies in the working folder. In the "load"
    // row the dialog must select the one in the top folder, so a lookup by name alone would fail.
    folder->write("elsewhere/words.txt", kOneWord);
    QDir::setCurrent(QString::fromStdString(folder->file(workingFolder.toStdString())));
    // Cancelling is enough here: the folder, the selection and the places are recorded when the
    // dialog is asked for.
    dialogs->answerFile(std::nullopt);
    (language ? w.Language1 : w.Load1)->Click();

    QCOMPARE(dialogs->requests.size(), 1);
    const OpenFileRequest& request = dialogs->requests[0];
    // In the "load" row opensIn is empty and means the top folder; cleanPath() keeps a trailing
    // slash from making the two paths differ.
    QCOMPARE(request.folder,
             QDir::cleanPath(QString::fromStdString(folder->file(opensIn.toStdString()))));
    QCOMPARE(request.selectedFile,
             selected.isEmpty() ? QString()
                                : QString::fromStdString(folder->file(selected.toStdString())));
    // A copy run from its folder: its word lists and languages, each under a plain name.
    QCOMPARE(request.places,
             (QList<Place>{{QString::fromStdString(folder->file("dictionaries")), "Word lists"},
                           {QString::fromStdString(folder->file("langs")), "Languages"}}));
}

// Without a list in use, Load opens in the word lists, not in the working folder.
void MainWindowTest::loadWithoutAListOpensInTheWordLists()
{
    // Both folders must exist before launch(), because the first start opens the file dialog on
    // its own, without a click.
    folder->write("dictionaries/english-german.txt", kOneWord);
    folder->write("langs/english", "[english]\r\n");
    QDir::setCurrent(QString::fromStdString(folder->path().string()));
    dialogs->answerFile(std::nullopt); // the first start asks for a list
    launch(folder->path());
    QCOMPARE(dialogs->requests.size(), 1);
    QCOMPARE(dialogs->requests[0].folder, QString::fromStdString(folder->file("dictionaries")));
}

void MainWindowTest::aboutWindowAndItsLinks()
{
    TForm1& w = open();
    const StartPreparation preparation(applicationIconImages); // as the program sets its icon
    w.show();
    TForm2 about(
        *dialogs,
        {"https://example.org/", "me@example.org", "https://example.org/forum", "Idea", "Code"},
        w.language());
    int made = 0;
    // The window gets its About window through this function and not at construction. The counter
    // shows that the function is first called by the first click and that the second click uses
    // the window already obtained.
    w.setAboutWindow([&about, &made] {
        ++made;
        return &about;
    });
    QVERIFY(!about.isVisible());
    QCOMPARE(made, 0); // not at the start
    w.About->Click();
    QVERIFY(about.isVisible());
    // About does not block the main window, which stays enabled so that the drill can go on beside
    // it.
    QVERIFY(!about.isModal());
    QVERIFY(w.isEnabled());
    // The package's version, x.y.z, as debian/changelog gives it.
    QCOMPARE(about.Label1->text(), QString("Nivordo v" NIVORDO_VERSION));
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(NIVORDO_VERSION).hasMatch());
    // The application's icon, top left.
    QCOMPARE(about.Image1->pos(), QPoint(16, 16));
    QVERIFY(!about.Image1->pixmap().isNull());
    QCOMPARE(about.Label4->text(), QString("Idea"));
    QCOMPARE(about.Label5->text(), QString("Code"));

    about.Label9Click();
    about.Label10Click();
    emit about.Label11->linkActivated("https://example.org/forum");
    QCOMPARE(dialogs->addresses, (QStringList{"https://example.org/", "mailto:me@example.org",
                                              "https://example.org/forum"}));
    // close() must hide the window and not delete it: it is a local object here, and the main
    // window shows the same one again.
    about.close();
    QVERIFY(!about.isVisible());
    w.About->Click();
    QVERIFY(about.isVisible());
    QCOMPARE(made, 1); // the same window again
}

void MainWindowTest::aboutWindowClosesWithEscape_data()
{
    QTest::addColumn<QString>("focus"); // the control that has the focus when Esc is pressed
    QTest::addRow("window") << "";
    QTest::addRow("description") << "StaticText1";
    QTest::addRow("link") << "Label9";
}

void MainWindowTest::aboutWindowClosesWithEscape()
{
    QFETCH(QString, focus);
    TForm1& w = open();
    TForm2 about(*dialogs, AboutSettings::fromBuild(), w.language());
    w.setAboutWindow([&about] { return &about; });
    w.show();
    w.About->Click();
    // The focus and the key press below need About to be the active window, which may come some
    // time after it is shown.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    // Turns the row's text into a widget of this About window. at() throws for a name that is not
    // in the map, so a mistyped row fails and does not pass unnoticed.
    const std::map<QString, QWidget*> controls = {
        {"", &about}, {"StaticText1", about.StaticText1}, {"Label9", about.Label9}};
    QWidget* target = controls.at(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    // Esc closes About alone; the main window stays, and the next click can show About again.
    QVERIFY(!about.isVisible());
    QVERIFY(w.isVisible());
    w.About->Click();
    QVERIFY(about.isVisible());
}

void MainWindowTest::aboutCaptionsNeverTouchTheirValues_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("stretch");
    // The rows vary size and width apart: stretch 150 widens the letters at the same pixel size,
    // which puts pressure on the gap between the columns, while the larger sizes strain the row
    // heights too.
    QTest::addRow("designed") << 11 << 100;
    QTest::addRow("wide font") << 11 << 150;
    QTest::addRow("large") << 18 << 100;
    QTest::addRow("very large") << 32 << 100;
}

void MainWindowTest::aboutCaptionsNeverTouchTheirValues()
{
    QFETCH(int, pixelSize);
    QFETCH(int, stretch);
    const Language english;
    TForm2 about(*dialogs, AboutSettings::fromBuild(), english);
    QFont font = sansSerif(pixelSize);
    font.setStretch(stretch);
    // The font is set after construction, so positions worked out for the constructor's font would
    // not pass: the layout has to follow the new one.
    about.setFont(font);

    // The rows must be listed from top to bottom, because the loop compares each with the bottom
    // of the one before.
    const QList<std::pair<QLabel*, QLabel*>> rows = {{about.Label2, about.Label4},
                                                     {about.Label3, about.Label5},
                                                     {about.Label6, about.Label9},
                                                     {about.Label7, about.Label10},
                                                     {about.Label8, about.Label11}};
    int below = 0; // the bottom of the row above
    for (const auto& [caption, value] : rows) {
        QVERIFY(caption->font().bold());
        QCOMPARE(caption->font().pixelSize(), pixelSize);
        // Measured with the caption's own font, since bold text runs wider than the window's
        // normal font. The text must end at least 4 pixels before the value: a caption at x 10
        // with an advance of 60 needs its value at 74 or further right.
        const int textEnd =
            caption->x() + QFontMetrics(caption->font()).horizontalAdvance(caption->text());
        QVERIFY2(textEnd + 4 <= value->x(), qPrintable(caption->text()));
        QVERIFY(caption->width() >= caption->sizeHint().width());
        for (const QLabel* label : {caption, value}) {
            QVERIFY(label->height() >= label->sizeHint().height());
            QVERIFY(label->y() >= below);
        }
        QCOMPARE(value->y(), caption->y());
        // QRect::bottom() is the last pixel inside the rectangle, so 1 is added: a caption at y 10
        // with height 20 has its bottom at 29, and the next row may begin at 30.
        below = caption->geometry().bottom() + 1;
        // Inside the panel, and the panel inside the window: nothing is cut off.
        const int valueEnd = value->x() + value->sizeHint().width();
        // right() is the last pixel inside as well, while valueEnd is the first one after the
        // text. With a right edge of 199 the text may end at 200.
        QVERIFY2(valueEnd <= about.Panel1->contentsRect().right() + 1, qPrintable(value->text()));
        QVERIFY(value->geometry().bottom() <= about.Panel1->contentsRect().bottom());
    }
    QVERIFY(about.rect().contains(about.Panel1->geometry()));
}

void MainWindowTest::shortcutsRunMenuCommands()
{
    TForm1& w = open();
    w.show();
    // Qt matches shortcuts against the active window, so a key sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    dialogs->answerFile(std::nullopt);
    // The key goes to the slider here and to the button below: the shortcuts work whichever of
    // these has the focus. Each cancelled dialog adds one entry to the log.
    QTest::keyClick(w.TrackBar1, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs->log.size(), 1);
    dialogs->answerFile(std::nullopt);
    QTest::keyClick(w.start, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(dialogs->log.size(), 2);
    QCOMPARE(w.Load1->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(w.Language1->shortcut(), QKeySequence("Ctrl+L"));
    QCOMPARE(w.Quit1->shortcut(), QKeySequence("Ctrl+Q"));
}

void MainWindowTest::controlsAreReadableByAssistiveTechnology()
{
    TForm1& w = open(";\r\nR&D;Forschung\r\n");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.start->Click();
    const auto nameOf = [](QObject* object) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? std::pair{accessible->role(), accessible->text(QAccessible::Name)}
                          : std::pair{QAccessible::NoRole, QString("<none>")};
    };
    QCOMPARE(nameOf(w.Label1), std::pair(QAccessible::StaticText, QString("RD")));
    // The answer is not shown yet, so its label keeps the role and has an empty name; the answer
    // is not read out early.
    QCOMPARE(nameOf(w.Label2), std::pair(QAccessible::StaticText, QString()));
    QCOMPARE(nameOf(w.start), std::pair(QAccessible::Button, QString("Stop")));
    QCOMPARE(nameOf(w.del), std::pair(QAccessible::Button, QString("Delete")));
    QCOMPARE(nameOf(w.reverse), std::pair(QAccessible::CheckBox, QString("Reverse")));
    QCOMPARE(nameOf(w.TrackBar1), std::pair(QAccessible::Slider, QString("Pace")));
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(w.TrackBar1);
    // The slider reports its pace and not its position: position 6 is 3000 ms, hence 3.0.
    QCOMPARE(slider->valueInterface()->currentValue().toDouble(), 3.0); // seconds
    const QList<QLabel*> panels = w.StatusBar1->findChildren<QLabel*>();
    QCOMPARE(panels.size(), 1);
    QCOMPARE(nameOf(panels[0]).second, QString::fromStdString(folder->file("words.txt")));
}

// Supplies main(), which creates the application object and runs the test slots. The .moc file is
// included because a class with Q_OBJECT is declared in a .cpp file, and its meta-object code
// needs that declaration.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
