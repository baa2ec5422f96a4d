// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The stand-in controls and dialogs behave as the window's handlers expect.
#include "platform/runtime/io_error.h"
#include "platform/window/access_keys.h"
#include "platform/window/controls.h"
#include "platform/window/dialogs.h"
#include "platform/window/open_dialog.h"
#include "platform/window/qt_dialogs.h"
#include "platform/window/session_signals.h"
#include "tests/support/countdown.h"
#include "tests/support/modal_answer.h"
#include "tests/support/private_qt_settings.h"
#include "tests/support/scripted_dialogs.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

using namespace nivordo;
using namespace std::chrono_literals;

// Drives the window layer's text helpers, controls, timer, session signals and dialogs through Qt
// Test, which calls the private slots as tests and feeds a slot the rows of its matching _data
// slot. OpenDialog is tested against ScriptedDialogs, which is given its answers beforehand and
// whose recorded requests are read afterwards. QtDialogs opens real Qt dialogs, so the checks sit
// in a callback handed to answerNextModal before the blocking call that opens the dialog. The
// working folder belongs to the whole process and is not put back, so a test that depends on it
// sets its own first.
class PlatformTest : public QObject {
    Q_OBJECT

private:
    // The real file dialog writes Qt's shared settings.
    test::PrivateQtSettings qtSettings;

private slots:
    // Qt Test runs this slot before the others and skips them all if it fails, so no dialog is
    // opened unless the private settings are in use.
    void initTestCase() { QVERIFY(qtSettings.inUse()); }
    void accessKeys_data();
    void accessKeys();
    void labelMarkup_data();
    void labelMarkup();
    void fullStop_data();
    void fullStop();
    void shortenedKeepsBothEnds();
    void markupShowsAsText_data();
    void markupShowsAsText();
    void speechLanguagesDialogTakesNewLanguagesKeepingEachChoice();
    void sessionSignalsArriveThroughTheEventLoop();
    void buttonClickedFromCodeRunsWhileDisabled();
    void menuItemClickedFromCodeRunsOnlyWhileEnabled();
    void timerRestartsOnlyOnRealChange();
    void timerNeverTicksOnBeingEnabled();
    void trackBarReportsEveryUserScroll();
    void trackBarReportsCodeChangesOnlyWhenMoved();
    void openDialogAddsDefaultExtension_data();
    void openDialogAddsDefaultExtension();
    void openDialogRemembersFileAndMovesWorkingFolder();
    void openDialogCancelKeepsEverything();
    void openDialogStartsInAFolderThatExists_data();
    void openDialogStartsInAFolderThatExists();
    void openDialogInARemovedWorkingFolderStartsAtHome();
    void fileDialogShowsFolderNameAndPlaces_data();
    void fileDialogShowsFolderNameAndPlaces();
    void openDialogPassesTheFilesChosenBefore();
    void fileDialogOffersTheFilesChosenBefore();
    void fileDialogNamesItsPlacesAndListsRecentFiles();
};

// A row holds the captions of one menu level and the same captions with their marks. The rows fit
// one rule: going through the captions in order, each takes its first Latin letter or digit that
// no other caption holds.
void PlatformTest::accessKeys_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shown");
    QTest::addRow("top level") << QStringList{"File", "Help"} << QStringList{"&File", "&Help"};
    // "Load..." takes L, so "Language..." moves on to its second letter and becomes
    // "L&anguage...".
    QTest::addRow("file menu, L taken") << QStringList{"Load...", "Language...", "Quit"}
                                        << QStringList{"&Load...", "L&anguage...", "&Quit"};
    // A lower-case l already claims the capital L of the next caption.
    QTest::addRow("case does not matter")
        << QStringList{"load", "Language"} << QStringList{"&load", "L&anguage"};
    // Cyrillic letters are not used as keys, so both captions come back unchanged.
    QTest::addRow("no Latin letter")
        << QStringList{"Файл", "Справка"} << QStringList{"Файл", "Справка"};
    // The Cyrillic word is passed over and the mark lands on the Latin F after it.
    QTest::addRow("mixed scripts")
        << QStringList{"Файл F", "Справка"} << QStringList{"Файл &F", "Справка"};
    // Both captions start with 1; the first keeps it and the second falls back to n.
    QTest::addRow("digits count") << QStringList{"1st", "1nd"} << QStringList{"&1st", "1&nd"};
    // A mark already in a caption stays where it is and reserves its letter, so "Options" skips O
    // and takes p.
    QTest::addRow("marked key is taken")
        << QStringList{"&Open", "Options"} << QStringList{"&Open", "O&ptions"};
    // The first caption takes a and the second b, which leaves the third nothing; it stays
    // unmarked and does not share a key.
    QTest::addRow("all letters taken")
        << QStringList{"ab", "ba", "ab"} << QStringList{"&ab", "&ba", "ab"};
    // The doubled ampersand neither counts as an existing mark nor gets changed, so S is still
    // free to be marked.
    QTest::addRow("doubled ampersand is text")
        << QStringList{"Salt && Pepper"} << QStringList{"&Salt && Pepper"};
}

void PlatformTest::accessKeys()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shown);
    // The whole list is compared at once because the mark of one caption depends on the others.
    QCOMPARE(withAccessKeys(captions), shown);
}

// A row gives one caption and its two forms: rich text with the key underlined, and plain text
// without marks.
void PlatformTest::labelMarkup_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("plain");
    // Rich text normally folds and trims blanks; pre-wrap keeps them, which the last row relies
    // on.
    const QString open = "<span style=\"white-space:pre-wrap\">";
    const QString close = "</span>";
    // The single ampersand disappears from both forms and only turns the D after it into the
    // underlined key.
    QTest::addRow("access key") << "R&D" << open + "R<u>D</u>" + close << "RD";
    // A doubled ampersand means one real ampersand, written as an entity in the markup and bare in
    // the plain text.
    QTest::addRow("doubled") << "a&&b" << open + "a&amp;b" + close << "a&b";
    // With no character after it there is nothing to mark, so the ampersand is kept as text.
    QTest::addRow("trailing") << "a&" << open + "a&amp;" + close << "a&";
    // Angle brackets in a caption are escaped in the markup, while the plain form leaves them as
    // they are.
    QTest::addRow("markup is text")
        << "<b>x</b>" << open + "&lt;b&gt;x&lt;/b&gt;" + close << "<b>x</b>";
    QTest::addRow("blanks kept") << " dog " << open + " dog " + close << " dog ";
}

void PlatformTest::labelMarkup()
{
    QFETCH(QString, caption);
    QFETCH(QString, markup);
    QFETCH(QString, plain);
    // Both helpers get the same caption, so they cannot come to disagree about which ampersands
    // are marks.
    QCOMPARE(accessKeyMarkup(caption), markup);
    QCOMPARE(withoutAccessKeyMarks(caption), plain);
}

// The rows fit one rule: a stop is added when the last character's code is above that of the full
// stop, and an empty message stays empty.
void PlatformTest::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addRow("letter") << "File not found"
                            << "File not found.";
    QTest::addRow("digit") << "I/O error 28"
                           << "I/O error 28.";
    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("full stop") << "Done."
                               << "Done.";
    // The exclamation mark (0x21) lies below the full stop (0x2E), so the message is left as it
    // is.
    QTest::addRow("sorts below") << "Oops!"
                                 << "Oops!";
    // The comma (0x2C) also lies below the full stop; together with the slash it pins the border
    // from both sides.
    QTest::addRow("comma") << "a,"
                           << "a,";
    // The slash (0x2F) is the very next code after the full stop, so it is the lowest character
    // that still gets a stop.
    QTest::addRow("slash") << "a/"
                           << "a/.";
}

void PlatformTest::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(message), shown);
}

void PlatformTest::shortenedKeepsBothEnds()
{
    QCOMPARE(shortened("short", 10), QString("short"));
    // A text exactly as long as the limit is not cut.
    QCOMPARE(shortened("0123456789", 10), QString("0123456789"));
    // Eleven characters with a limit of ten: four from the front, the ellipsis and five from the
    // back make ten, and "45" drops out. The ellipsis counts towards the limit, and the odd place
    // goes to the end.
    QCOMPARE(shortened("0123456789A", 10), QString("0123…6789A"));
    // Without a second argument the limit is 200 characters, ellipsis included.
    QCOMPARE(shortened(QString(1'000'000, 'x') + "end").size(), 200);
    QVERIFY(shortened(QString(1'000'000, 'x') + "end").endsWith("xend"));
}

// Read as rich text, these would turn into bold letters, an image and a pair of angle brackets.
void PlatformTest::markupShowsAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("bold") << "/home/u/<b>x</b>.txt";
    QTest::addRow("image") << "<img src=\"/usr/share/nivordo/icon.png\">";
    QTest::addRow("entity") << "&lt;german&gt;";
}

// Paths, file names and language names are text: the status bar and every message box show
// their markup as written, at its full width, and never render it.
void PlatformTest::markupShowsAsText()
{
    QFETCH(QString, text);
    // A failed check returns from this lambda only. The failure is recorded, but the calling test
    // goes on to its next step.
    const auto showsAsWritten = [&text](const QLabel* label) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->text().contains(text));
        // The label must ask for at least the width of the text on one line, so a label that wraps
        // or shortens it would fail here.
        QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text));
    };

    StatusBar bar(AssistiveTechnology::desktop(), nullptr);
    bar.setPanelText(text.toStdString());
    const QList<QLabel*> panels = bar.findChildren<QLabel*>();
    // Exactly one label, so panels[0] below can only be the panel just filled.
    QCOMPARE(panels.size(), 1);
    showsAsWritten(panels[0]);

    QtDialogs dialogs;
    // Each call blocks while its box is open. Wrapping the calls in functions lets the loop set up
    // the answer before it opens the box.
    const std::function<void()> boxes[] = {
        [&] { dialogs.showMessage("No exists" + text); },
        [&] { dialogs.reportError(text + "\nToo many words."); },
        [&] { dialogs.askYesNo(text, "Delete", text); },
        [&] { dialogs.askYesNoDefaultNo(text, "Nivordo"); },
    };
    for (const auto& box : boxes) {
        // Stays 0 if the callback never runs or stops because the label is missing; without this
        // count, a box that never opened would pass unnoticed.
        int seen = 0;
        test::answerNextModal([&](QWidget* modal) {
            // The labels are found by the object names that Qt's message box gives them. The
            // second one is looked up with an if because not every box has a text below its main
            // one.
            const auto* label = modal->findChild<QLabel*>("qt_msgbox_label");
            QVERIFY(label);
            showsAsWritten(label);
            // The word under Delete's question, too, wrapped as it needs.
            if (const auto* details = modal->findChild<QLabel*>("qt_msgbox_informativelabel")) {
                QCOMPARE(details->textFormat(), Qt::PlainText);
                QCOMPARE(details->text(), text);
            }
            ++seen;
        });
        box();
        QCOMPARE(seen, 1);
    }
}

// The voices of a service that was still starting come while the dialog is open.
void PlatformTest::speechLanguagesDialogTakesNewLanguagesKeepingEachChoice()
{
    QtDialogs dialogs;
    SpeechLanguagesRequest request;
    request.languages = {{"de", "German"}, {"en", "English"}, {"eo", "Esperanto"}};
    request.current = {"en", "de"};
    // Declared outside the request because the callback below fills it by reference and the modal
    // callback calls it while the dialog is open.
    std::function<void(const QList<LanguageOption>&)> show;
    // The dialog hands over its own update function here. The test keeps it and later calls it in
    // place of the speech service.
    request.followLanguages = [&show](std::function<void(const QList<LanguageOption>&)> given) {
        show = std::move(given);
    };
    // Reads the language codes, which the combo box keeps as item data behind the visible names.
    const auto codes = [](const QComboBox* side) {
        QStringList all;
        for (int i = 0; i < side->count(); ++i)
            all << side->itemData(i).toString();
        return all;
    };
    QList<QStringList> offered;
    test::answerNextModal([&](QWidget* modal) {
        const QList<QComboBox*> sides = modal->findChildren<QComboBox*>();
        QCOMPARE(sides.size(), 2);
        // The update function must have been handed over by the time the dialog is open, or later
        // voices could not reach it.
        QVERIFY(show);
        // Moves the second side from "de" to "eo", a language that the next list no longer
        // contains.
        sides[1]->setCurrentIndex(sides[1]->findData("eo")); // picked before the voices came
        // The new list drops "eo" and adds "fr". The first side then offers de, en, fr; the second
        // offers the same with its chosen "eo" kept at the end.
        show({{"de", "German"}, {"en", "English"}, {"fr", "French"}});
        offered << codes(sides[0]) << codes(sides[1]);
        // Refilling the box must not move the selection to another row.
        QCOMPARE(sides[1]->currentText(), QString("Esperanto"));
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // The first side still returns the "en" it started with, the second the language picked by
    // hand.
    QCOMPARE(dialogs.chooseSpeechLanguages(request), (SpeechLanguagesChoice{"en", "eo"}));
    QCOMPARE(offered, (QList<QStringList>{{"de", "en", "fr"}, {"de", "en", "fr", "eo"}}));
}

// A logout, a closed terminal or Ctrl+C reaches the program as a Qt signal, later, from the
// event loop, where it may save; nothing runs inside the handler.
void PlatformTest::sessionSignalsArriveThroughTheEventLoop()
{
    // Remembers how SIGTERM was handled before, to compare once the SessionSignals object is gone.
    struct sigaction before {};
    QVERIFY(::sigaction(SIGTERM, nullptr, &before) == 0);
    {
        SessionSignals session;
        QSignalSpy spy(&session, &SessionSignals::received);
        for (const int number : SessionSignals::kSignals) {
            // raise returns only after the handler has run, so the zero count that follows shows
            // that the handler itself emitted nothing.
            QVERIFY(::raise(number) == 0);
            QCOMPARE(spy.count(), 0); // not from inside the handler
            QVERIFY(spy.wait());
            // takeFirst also empties the spy, so the next signal number starts again from a count
            // of 0.
            QCOMPARE(spy.takeFirst().at(0).toInt(), number);
        }
        // A session manager that sends two at once ends the program once.
        QVERIFY(::raise(SIGHUP) == 0 && ::raise(SIGTERM) == 0);
        // The wait ends with the first arrival. The processEvents call after it gives a second one
        // the chance to show up, so a count of 1 means the pair was merged.
        QVERIFY(spy.wait());
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
    }
    struct sigaction after {};
    QVERIFY(::sigaction(SIGTERM, nullptr, &after) == 0);
    // Destroying the object must put the earlier handler back.
    QVERIFY(after.sa_handler == before.sa_handler);

    // Once the quiet close has begun, further signals neither arrive nor end the process, until
    // it exits.
    std::array<struct sigaction, SessionSignals::kSignals.size()> old{};
    // Saved because ignoring the signals outlasts the object, and the test process has to get its
    // own handling back at the end.
    for (size_t i = 0; i < old.size(); ++i)
        QVERIFY(::sigaction(SessionSignals::kSignals[i], nullptr, &old[i]) == 0);
    {
        SessionSignals session;
        QSignalSpy spy(&session, &SessionSignals::received);
        // From here on the raised signals must do nothing. Under their default action they would
        // end the test process, so merely reaching the count below is part of the check.
        session.ignoreFromNowOn();
        for (const int number : SessionSignals::kSignals)
            QVERIFY(::raise(number) == 0);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }
    // The object is gone by now, yet the signals must still be ignored: after ignoreFromNowOn its
    // destructor does not bring the old handlers back. Only then does the loop restore them
    // itself.
    for (size_t i = 0; i < old.size(); ++i) {
        struct sigaction now {};
        QVERIFY(::sigaction(SessionSignals::kSignals[i], nullptr, &now) == 0);
        QVERIFY(now.sa_handler == SIG_IGN);
        ::sigaction(SessionSignals::kSignals[i], &old[i], nullptr);
    }
}

void PlatformTest::buttonClickedFromCodeRunsWhileDisabled()
{
    QWidget window;
    Button button("Go", &window);
    int runs = 0;
    button.OnClick = [&] { ++runs; };
    window.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);

    button.setEnabled(false);
    // Qt does not deliver a mouse click to a disabled widget, so the count stays at 1.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);
    // Click() runs the handler even though the button is disabled, unlike the menu item in the
    // next test.
    button.Click();
    QCOMPARE(runs, 2);
}

void PlatformTest::menuItemClickedFromCodeRunsOnlyWhileEnabled()
{
    MenuItem item("Load...", nullptr);
    int runs = 0;
    item.OnClick = [&] { ++runs; };
    item.Click();
    QCOMPARE(runs, 1);
    item.setEnabled(false);
    // A disabled item ignores Click() too, so code that calls it cannot get past the disabled
    // state.
    item.Click();
    QCOMPARE(runs, 1);
}

void PlatformTest::timerRestartsOnlyOnRealChange()
{
    // Time stands still unless the test moves it, so the countdown is read exactly.
    IntervalTimer timer(5000, false, nullptr);
    test::Countdown countdown(timer);
    timer.setEnabled(true);
    QCOMPARE(countdown.remaining(), 5000);
    // 5000 less 60 leaves 4940, the value that the two calls below must not disturb.
    countdown.now += 60ms;
    QCOMPARE(countdown.remaining(), 4940);

    timer.setInterval(5000); // the same value: the countdown goes on
    QCOMPARE(countdown.remaining(), 4940);
    timer.setEnabled(true); // already enabled: the same
    QCOMPARE(countdown.remaining(), 4940);

    // The 60 ms already gone are dropped: 4000 remain, not 3940.
    timer.setInterval(4000); // a real change: a full new interval
    QCOMPARE(countdown.remaining(), 4000);
    QCOMPARE(timer.interval(), 4000);
    // The tick falls due at 4000 and the next at 8000, so at 4100 there are 3900 left.
    countdown.now += 4100ms; // past one tick: the next one is an interval after it
    QCOMPARE(countdown.remaining(), 3900);

    timer.setEnabled(false);
    // A disabled timer reports -1, which keeps it apart from one that is due at once.
    QCOMPARE(countdown.remaining(), -1);
    timer.setInterval(3000); // while disabled: nothing runs down
    QCOMPARE(countdown.remaining(), -1);
    // Time that passes while the timer is disabled does not count, so enabling it starts with the
    // full 3000.
    countdown.now += 60ms;
    timer.setEnabled(true);
    QCOMPARE(countdown.remaining(), 3000);
}

void PlatformTest::timerNeverTicksOnBeingEnabled()
{
    // An hour: no machine is slow enough for it to run out before the checks below.
    IntervalTimer timer(3600000, false, nullptr);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.setEnabled(true);
    QCOMPARE(ticks, 0);
    // Catches a tick that was queued on enabling, where the check before it catches one made by a
    // direct call.
    QCoreApplication::processEvents();
    QCOMPARE(ticks, 0);
    QVERIFY(timer.enabled());

    // Ticks come from the event loop; the timeout only guards against a hang.
    timer.setInterval(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks > 0, 30000);
}

void PlatformTest::trackBarReportsEveryUserScroll()
{
    QWidget window;
    TrackBar bar(&window);
    // Range, value and page step are set before OnChange is attached, so none of this preparation
    // is reported.
    bar.setRange(2, 10);
    bar.setValue(6);
    bar.setPageStep(2);
    std::vector<int> reported;
    bar.OnChange = [&] { reported.push_back(bar.value()); };
    window.show();
    bar.setFocus();

    // Right adds a single step, 6 to 7, and Page Up adds the page step of 2, 7 to 9.
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_PageUp);
    QCOMPARE(reported, (std::vector<int>{7, 9}));

    // At the end of the scale the notification comes although the position stays.
    bar.setValue(10);
    reported.clear();
    // Performs the same action as a step by the user. The value is held at the maximum of 10, yet
    // one report must come.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(reported, (std::vector<int>{10}));
}

void PlatformTest::trackBarReportsCodeChangesOnlyWhenMoved()
{
    TrackBar bar(nullptr);
    bar.setRange(2, 10);
    bar.setValue(6);
    int reports = 0;
    bar.OnChange = [&] { ++reports; };
    // Setting the value it already has is no move and must stay silent; the step to 8 below is
    // reported once.
    bar.setValue(6);
    QCOMPARE(reports, 0);
    bar.setValue(8);
    QCOMPARE(reports, 1);
}

void PlatformTest::openDialogAddsDefaultExtension_data()
{
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addRow("typed without extension") << "txt"
                                             << "words"
                                             << "words.txt";
    // An extension already typed is kept, even when it differs from the default one.
    QTest::addRow("typed with extension") << "txt"
                                          << "words.lst"
                                          << "words.lst";
    // With no default extension the name stays bare and gets no trailing dot.
    QTest::addRow("no default extension") << ""
                                          << "german"
                                          << "german";
}

void PlatformTest::openDialogAddsDefaultExtension()
{
    QFETCH(QString, defaultExt);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir folder;
    // The typed names are relative, so they are expected to end up as full paths in this folder.
    QDir::setCurrent(folder.path());
    test::ScriptedDialogs dialogs;
    dialogs.answerFile(typed);
    OpenDialog dialog;
    dialog.DefaultExt = defaultExt;
    QVERIFY(dialog.Execute(dialogs));
    QCOMPARE(QString::fromStdString(dialog.FileName), QDir(folder.path()).filePath(chosen));
    QCOMPARE(dialogs.problems(), QStringList());
}

void PlatformTest::openDialogRemembersFileAndMovesWorkingFolder()
{
    QTemporaryDir folder;
    // The inner "langs" has to exist, because the second opening looks for "./langs" from within
    // "langs/more".
    QVERIFY(QDir(folder.path()).mkpath("langs/more/langs"));
    QDir::setCurrent(folder.path());
    test::ScriptedDialogs dialogs;
    const QString chosen = folder.path() + "/langs/more/german";
    // The answers are used in order: first a chosen file, then two cancelled dialogs.
    dialogs.answerFile(chosen);
    dialogs.answerFile(std::nullopt);
    dialogs.answerFile(std::nullopt);

    OpenDialog dialog;
    dialog.InitialDir = "./langs";
    dialog.Filter = "Text files (*.txt)";
    QVERIFY(dialog.Execute(dialogs));
    // Accepting a file makes its folder the working folder, which shifts where "./langs" points
    // for the next opening.
    QCOMPARE(QDir::currentPath(), folder.path() + "/langs/more");
    QVERIFY(!dialog.Execute(dialogs));
    // Without an initial folder the dialog opens in the working folder, "langs/more". That is
    // where the last file lies, so its name is offered again.
    dialog.InitialDir.clear();
    QVERIFY(!dialog.Execute(dialogs));

    QCOMPARE(dialogs.requests.size(), 3);
    QCOMPARE(dialogs.requests[0].folder, folder.path() + "/langs");
    QCOMPARE(dialogs.requests[0].filter, QString("Text files (*.txt)"));
    QCOMPARE(dialogs.requests[0].selectedFile, QString());
    // The initial folder follows the working folder. The last name is shown again only where
    // the dialog opens in its folder: from elsewhere it would move the dialog away.
    QCOMPARE(dialogs.requests[1].folder, folder.path() + "/langs/more/langs");
    QCOMPARE(dialogs.requests[1].selectedFile, QString());
    QCOMPARE(dialogs.requests[2].folder, folder.path() + "/langs/more");
    QCOMPARE(dialogs.requests[2].selectedFile, chosen);
    QCOMPARE(dialogs.problems(), QStringList());
}

void PlatformTest::openDialogCancelKeepsEverything()
{
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    test::ScriptedDialogs dialogs;
    dialogs.answerFile(std::nullopt);
    OpenDialog dialog;
    // Set beforehand so that a cancel which cleared or replaced the name would show.
    dialog.FileName = "/somewhere/words.txt";
    QVERIFY(!dialog.Execute(dialogs));
    QCOMPARE(dialog.FileName, std::string("/somewhere/words.txt"));
    QCOMPARE(QDir::currentPath(), folder.path());
    QCOMPARE(dialogs.problems(), QStringList());
}

void PlatformTest::openDialogInARemovedWorkingFolderStartsAtHome()
{
    // Held by pointer so that the folder can be deleted in the middle of the test while the
    // process still stands in it.
    auto folder = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(folder->path());
    folder.reset(); // the working folder is gone
    test::ScriptedDialogs dialogs;
    dialogs.answerFile(std::nullopt);

    OpenDialog dialog;
    QVERIFY(!dialog.Execute(dialogs));
    QCOMPARE(dialogs.requests.size(), 1);
    // With no initial folder set and the working folder gone, the home folder is what remains.
    QCOMPARE(dialogs.requests[0].folder, QDir::homePath());
}

// The rows take folders away step by step: first "./langs" exists, then only the fallback does,
// then neither. Places whose folder is missing drop out of the list.
void PlatformTest::openDialogStartsInAFolderThatExists_data()
{
    QTest::addColumn<QStringList>("folders"); // made in the working folder
    QTest::addColumn<QString>("opensIn");
    QTest::addColumn<QStringList>("places");
    QTest::addRow("initial folder")
        << QStringList{"langs", "program/langs", "program/dictionaries"} << "langs"
        << QStringList{"program/dictionaries", "program/langs"};
    // "langs" is missing, so the fallback is opened; "program/dictionaries" is missing too, so one
    // place remains.
    QTest::addRow("fallback") << QStringList{"program/langs"} << "program/langs"
                              << QStringList{"program/langs"};
    // Nothing exists below the working folder, so the empty opensIn stands for that folder itself
    // and no place is offered.
    QTest::addRow("working folder") << QStringList{} << "" << QStringList{};
}

void PlatformTest::openDialogStartsInAFolderThatExists()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, opensIn);
    QFETCH(QStringList, places);
    QTemporaryDir folder;
    const QDir root(folder.path());
    for (const QString& made : folders)
        QVERIFY(root.mkpath(made));
    QDir::setCurrent(folder.path());
    test::ScriptedDialogs dialogs;
    dialogs.answerFile(std::nullopt);

    OpenDialog dialog;
    dialog.InitialDir = "./langs";
    dialog.FallbackDir = root.filePath("program/langs");
    // The second place is given with a trailing slash but expected without one, so the folders are
    // passed on in a tidied form.
    dialog.Places = {{root.filePath("program/dictionaries"), "Word lists"},
                     {root.filePath("program/langs/"), QString()}};
    QVERIFY(!dialog.Execute(dialogs));

    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests[0].folder, QDir::cleanPath(root.filePath(opensIn)));
    QStringList expected;
    for (const QString& place : places)
        expected << root.filePath(place);
    QStringList passed;
    for (const Place& place : dialogs.requests[0].places)
        passed << place.folder;
    // Comparing lists also fixes the order: places are passed on in the order they were given.
    QCOMPARE(passed, expected);
    QCOMPARE(dialogs.problems(), QStringList());
}

void PlatformTest::fileDialogShowsFolderNameAndPlaces_data()
{
    QTest::addColumn<QString>("last"); // the file chosen last time, in "langs"
    QTest::addColumn<QString>("shownName");
    QTest::addRow("first time") << ""
                                << "";
    QTest::addRow("last chosen") << "german"
                                 << "german";
}

void PlatformTest::fileDialogShowsFolderNameAndPlaces()
{
    QFETCH(QString, last);
    QFETCH(QString, shownName);
    QTemporaryDir folder;
    const QDir root(folder.path());
    QVERIFY(root.mkpath("langs") && root.mkpath("dictionaries"));
    const QString langs = root.filePath("langs");
    // The second place has no name of its own, so the side bar is expected to show its folder
    // name, "langs".
    const QList<Place> places = {{root.filePath("dictionaries"), "Word lists"}, {langs, QString()}};
    QtDialogs dialogs;

    test::answerNextModal([&](QWidget* modal) {
        // The cast fails for anything but Qt's own widget dialog, whose object names the lookups
        // below depend on.
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // Named by its command, so that a reader tells it from the other open dialog.
        QCOMPARE(dialog->windowTitle(), QString("Sprache"));
        QCOMPARE(dialog->directory().absolutePath(), langs);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        QCOMPARE(name->text(), shownName);
        for (const Place& place : places)
            QVERIFY(dialog->sidebarUrls().contains(QUrl::fromLocalFile(place.folder)));
        // A reader reads each place of the side bar by its name.
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        QVERIFY(sidebar);
        // Asks the accessibility interface and not the model, because this is the text a screen
        // reader receives.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar);
        QStringList read;
        for (int i = 0; i < list->childCount(); ++i)
            read << list->child(i)->text(QAccessible::Name);
        QVERIFY2(read.contains("langs") && read.contains("Word lists"), qPrintable(read.join('|')));
        // Replaces the name offered, if any, and Return accepts the dialog, which ends the
        // blocking chooseFile call below.
        name->setText("french");
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<QString> chosen =
        dialogs.chooseFile({"Sprache",
                            QString(),
                            langs,
                            last.isEmpty() ? QString() : QDir(langs).filePath(last),
                            places,
                            {},
                            {},
                            {}});
    QCOMPARE(chosen, std::optional(QDir(langs).filePath("french"))); // need not exist

    // Our folders stay out of the side bar that Qt keeps for every program's dialogs.
    const QStringList kept =
        QSettings(QSettings::UserScope, "QtProject").value("FileDialog/shortcuts").toStringList();
    // Read after the dialog has closed, so that whatever it stored on closing is covered too.
    for (const Place& place : places)
        QVERIFY(!kept.contains(QUrl::fromLocalFile(place.folder).toString()));
}

void PlatformTest::openDialogPassesTheFilesChosenBefore()
{
    test::ScriptedDialogs dialogs;
    dialogs.answerFile(std::nullopt);
    OpenDialog dialog;
    // History holds UTF-8 bytes, and C3 A4 is the letter ä. The request must carry it decoded and
    // in the same order.
    dialog.History = {"/lists/b\xC3\xA4r.txt", "/other/one.txt"};
    QVERIFY(!dialog.Execute(dialogs));
    QCOMPARE(dialogs.requests[0].history, (QStringList{"/lists/bär.txt", "/other/one.txt"}));
    QCOMPARE(dialogs.problems(), QStringList());
}

// Qt's dialog lists the folders of the files chosen before under "Recent Places", and entering
// one of them, here from the side bar, selects the file chosen there last.
void PlatformTest::fileDialogOffersTheFilesChosenBefore()
{
    QTemporaryDir folder;
    const QDir root(folder.path());
    QVERIFY(root.mkpath("start") && root.mkpath("dictionaries") && root.mkpath("mine"));
    const QString newest = root.filePath("dictionaries/english-german.txt");
    // Newest first. The first and last files share a folder, so the dialog must list
    // "dictionaries" once, at its newest position.
    const QStringList history = {newest, root.filePath("mine/words.txt"),
                                 root.filePath("dictionaries/english-french.txt")};
    // Puts an entry of Qt's own into the shared history, so the end of the test can tell an
    // untouched list from an emptied one. The sync writes it out before the dialog reads it.
    QSettings shared(QSettings::UserScope, "QtProject");
    shared.setValue("FileDialog/history", QStringList{QUrl::fromLocalFile(root.path()).toString()});
    shared.sync();
    QtDialogs dialogs;

    test::answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // Oldest first: the list shows the last one at its top.
        QCOMPARE(dialog->history().mid(0, 2),
                 (QStringList{root.filePath("mine"), root.filePath("dictionaries")}));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        QVERIFY(name && sidebar);
        // The dialog opens in "start", where no earlier file lies, so no name is offered yet.
        QCOMPARE(name->text(), QString());
        const QModelIndexList places = sidebar->model()->match(
            sidebar->model()->index(0, 0), Qt::DisplayRole, "dictionaries", 1, Qt::MatchExactly);
        QCOMPARE(places.size(), 1);
        // Clicks in the middle of the entry as a user would. The viewport is the target because
        // that is the widget on which a view draws its items.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualRect(places[0]).center());
        QCOMPARE(dialog->directory().absolutePath(), root.filePath("dictionaries"));
        // Two earlier files lie in this folder; the newer one is offered, not
        // "english-french.txt".
        QCOMPARE(name->text(), QString("english-german.txt"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<QString> chosen = dialogs.chooseFile(
        {"Load", QString(), root.filePath("start"), QString(), {{root.filePath("dictionaries"), {}}},
         history, {}, {}});
    QCOMPARE(chosen, std::optional(newest));

    // Qt's own list, which it keeps for every program's dialogs, holds none of ours.
    shared.sync();
    const QStringList kept = shared.value("FileDialog/history").toStringList();
    // The entry stored at the start must have survived, while "mine" must not have been added.
    QVERIFY(kept.contains(QUrl::fromLocalFile(root.path()).toString()));
    QVERIFY(!kept.contains(QUrl::fromLocalFile(root.filePath("mine")).toString()));
}

// Two folders named "dictionaries" would say nothing: the side bar shows each under its own
// name, whole; and the lists loaded before are offered as files, each one choice away.
void PlatformTest::fileDialogNamesItsPlacesAndListsRecentFiles()
{
    QTemporaryDir folder;
    const QDir root(folder.path());
    QVERIFY(root.mkpath("start") && root.mkpath("mine/dictionaries") &&
            root.mkpath("shipped/dictionaries"));
    const QList<Place> places = {{root.filePath("mine/dictionaries"), "My word lists"},
                                 {root.filePath("shipped/dictionaries"),
                                  "Shipped lists (read-only)"}};
    // Second in the history, so choosing it shows that the entry picked counts and not simply the
    // newest.
    const QString older = root.filePath("shipped/dictionaries/english-french.txt");
    const QStringList history = {root.filePath("mine/dictionaries/english-german.txt"), older};
    QtDialogs dialogs;

    test::answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        QVERIFY(sidebar);
        for (const Place& place : places) {
            const QModelIndexList found = sidebar->model()->match(
                sidebar->model()->index(0, 0), Qt::DisplayRole, place.name, 1, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            // Ties the name shown to its folder through the URL that the side bar's model keeps
            // under this role; with two folders of the same name, a mix-up would otherwise go
            // unseen.
            QCOMPARE(found[0].data(Qt::UserRole + 1).toUrl(), QUrl::fromLocalFile(place.folder));
            // The name and its icon must fit side by side, or the name would be cut short.
            QVERIFY(sidebar->viewport()->width() >
                    sidebar->fontMetrics().horizontalAdvance(place.name) +
                        sidebar->iconSize().width());
        }
        auto* recent = dialog->findChild<QComboBox*>("recentLists");
        QVERIFY(recent);
        QCOMPARE(recent->count(), 2);
        // Nothing is selected at first. The placeholder can therefore show, and picking the first
        // entry is a real change.
        QCOMPARE(recent->currentIndex(), -1);
        QCOMPARE(recent->placeholderText(), QString("Choose a list loaded before"));
        // Only the start is checked, so the entry may say more after the file name.
        QVERIFY(recent->itemText(1).startsWith("english-french.txt"));
        // Named for assistive technology by its label.
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        // A label's buddy is the control it names, and the ampersand in its text gives that
        // control an access key.
        QVERIFY(std::ranges::any_of(labels, [recent](const QLabel* label) {
            return label->buddy() == recent && label->text() == "&Recent lists:";
        }));
        // Setting the index in code does not emit activated, which Qt reserves for a choice by the
        // user, so the test emits it itself.
        recent->setCurrentIndex(1);
        emit recent->activated(1);
        // One choice must both change the folder and fill in the name, so that Return alone
        // finishes the dialog.
        QCOMPARE(dialog->directory().absolutePath(), root.filePath("shipped/dictionaries"));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QCOMPARE(name->text(), QString("english-french.txt"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<QString> chosen =
        dialogs.chooseFile({"Load", QString(), root.filePath("start"), QString(), places, history,
                            "&Recent lists:", "Choose a list loaded before"});
    QCOMPARE(chosen, std::optional(older));
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
