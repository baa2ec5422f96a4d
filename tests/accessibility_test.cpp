// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// What a screen reader meets: the accessibility tree of both windows, the announcements of the
// running drill, the slider in seconds, Reverse's state and the controls' names in every
// language. Offscreen, Qt keeps assistive technology inactive; the window's announcements go to
// a stand-in that records them instead.
#include "about/unit2.h"
#include "platform/window/access_keys.h"
#include "tests/support/screen_reading.h"
#include "tests/support/window_fixture.h"

#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace nivordo;

namespace {

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// One event as assistive technology gets it: what happened to which kind of object, its name,
// and whether it lies in a status bar.
struct Heard {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    bool inStatusBar;
    QAccessibleInterface* object; // to read again later, as a busy reader does
};

bool inStatusBar(QAccessibleInterface* object)
{
    for (QAccessibleInterface* up = object->parent(); up; up = up->parent()) {
        if (up->role() == QAccessible::StatusBar)
            return true;
    }
    return false;
}

// Every object below `root`, as a reader walks the tree, with the path that leads to it.
void walk(QAccessibleInterface* root, const QString& path,
          QList<std::pair<QString, QAccessibleInterface*>>& found)
{
    found << std::pair{path, root};
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        QVERIFY2(child, qPrintable(path));
        QCOMPARE(root->indexOfChild(child), i);
        QCOMPARE(child->parent(), root);
        walk(child, path + '/' + child->text(QAccessible::Name), found);
    }
}

// Every state flag at once, to compare two objects' states whole.
quint64 stateFlags(QAccessible::State state)
{
    quint64 flags = 0;
    static_assert(sizeof state == sizeof flags);
    std::memcpy(&flags, &state, sizeof flags);
    return flags;
}

QList<std::pair<QObject*, QAccessible::Relation>> relatedObjects(QAccessibleInterface* object)
{
    QList<std::pair<QObject*, QAccessible::Relation>> related;
    for (const auto& [other, relation] : object->relations())
        related << std::pair{other->object(), relation};
    return related;
}

bool hasInkInRows(const QImage& image, int top, int bottom)
{
    const QRgb surface = image.pixel(0, 0);
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != surface)
                return true;
        }
    }
    return false;
}

} // namespace

class AccessibilityTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    QList<Heard> heard;

    // Hands every event to `heard`.
    std::function<void(QAccessibleEvent* event)> recorder()
    {
        return [this](QAccessibleEvent* event) {
            QAccessibleInterface* object = event->accessibleInterface();
            heard << Heard{event->type(), object->role(), object->text(QAccessible::Name),
                           inStatusBar(object), object};
        };
    }

    // The window, shown with the focus on Start, and every announcement it makes recorded.
    TForm1& openListened(const QByteArray& dictionary = ";\r\ndog;Hund\r\n",
                         const QByteArray& lang = "english",
                         const QByteArray& langText = "[english]\r\n")
    {
        assistiveTechnology = test::alwaysListening(recorder());
        TForm1& w = open(dictionary, lang, langText);
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the window did not become active");
        return w;
    }

    QStringList announcements() const
    {
        QStringList texts;
        for (const Heard& event : heard) {
            // What a screen reader speaks without moving the focus: a notification shown in a
            // status bar, which it presents as the bare text.
            if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification &&
                event.inStatusBar)
                texts << event.name;
            else
                texts << QStringLiteral("<unexpected event %1>").arg(int(event.type));
        }
        return texts;
    }

private slots:
    void init()
    {
        startWindowTest();
        heard.clear();
    }
    void cleanup() { finishWindowTest(); }

    void treeHoldsNamedObjectsOnly();
    void drillStateIsSpoken_data();
    void drillStateIsSpoken();
    void busyReaderReadsEveryCardInOrder();
    void noCardIsSpokenWhereTheUserIsNot();
    void deleteNamesTheWordAndConfirmsIt_data();
    void deleteNamesTheWordAndConfirmsIt();
    void dialogsAndStatusBarAreNamed_data();
    void dialogsAndStatusBarAreNamed();
    void addedTextsComeFromTheLanguageFile();
    void aboutHasOneTabStopPerLink();
    void cardsAreAnnouncedAsShown_data();
    void cardsAreAnnouncedAsShown();
    void nothingIsBuiltWithoutAssistiveTechnology_data();
    void nothingIsBuiltWithoutAssistiveTechnology();
    void displayAreasHoldTheirWords();
    void displayAreaIsReadLineByLineAsDrawn();
    void sliderSaysSeconds_data();
    void sliderSaysSeconds();
    void sliderValueReadsAsSeconds();
    void reverseShowsTheDirection();
    void controlsKeepTheirNamesInEveryLanguage_data();
    void controlsKeepTheirNamesInEveryLanguage();
};

void AccessibilityTest::treeHoldsNamedObjectsOnly()
{
    TForm1& w = open();
    TForm2 about(*dialogs, AboutSettings::fromBuild(), w.language());
    QAccessibleInterface* dialog = accessible(&about);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(about.windowTitle(), QString("Nivordo"));
    QCOMPARE(dialog->text(QAccessible::Name), about.Label1->text()); // with the version
    QCOMPARE(accessible(about.Panel1)->role(), QAccessible::Grouping);

    QList<std::pair<QString, QAccessibleInterface*>> found;
    walk(accessible(&w), QStringLiteral("Nivordo"), found);
    walk(dialog, QStringLiteral("About"), found);
    if (QTest::currentTestFailed())
        return;
    for (const auto& [path, object] : found) {
        QVERIFY2(object->role() != QAccessible::NoRole, qPrintable(path));
        // A separator line is the one thing with nothing to say.
        if (object->role() != QAccessible::Separator)
            QVERIFY2(!object->text(QAccessible::Name).isEmpty(), qPrintable(path));
        QVERIFY2(!qobject_cast<Decoration*>(object->object()), qPrintable(path));
    }
    for (QFrame* decoration : {w.Shape1, w.Shape2, w.Bevel1, w.Bevel2})
        QVERIFY(qobject_cast<Decoration*>(decoration));
    // The controls themselves are all there.
    const QList<QObject*> controls = {w.Label1, w.Label2,    w.start,   w.StatusBar1,
                                      w.del,    w.TrackBar1, w.reverse, w.MainMenu1};
    for (QObject* control : controls) {
        const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& entry) {
            return entry.second->object() == control;
        });
        QVERIFY2(listed, qPrintable(control->objectName() + control->metaObject()->className()));
    }
}

void AccessibilityTest::cardsAreAnnouncedAsShown_data()
{
    QTest::addColumn<QByteArray>("dictionary");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("spoken"); // the start with the question, then the answer
    QTest::addRow("normal") << QByteArray(";\r\ndog;Hund\r\n") << 0
                            << QStringList{"Drill started. dog", "Hund"};
    QTest::addRow("reversed") << QByteArray(";\r\ndog;Hund\r\n") << 1
                              << QStringList{"Drill started. Hund", "dog"};
    // The access-key marks as the cards show them: "&" hidden, "&&" one "&".
    QTest::addRow("access keys") << QByteArray(";\r\nR&D;Fish && Chips\r\n") << 0
                                 << QStringList{"Drill started. RD", "Fish & Chips"};
    // An empty card has nothing to say.
    QTest::addRow("empty question")
        << QByteArray(";\r\n;Hund\r\n") << 0 << QStringList{"Drill started.", "Hund"};
    // A card shows only the beginning of a huge entry.
    QTest::addRow("huge") << QByteArray(";\r\n" + QByteArray(700, 'x') + ";y\r\n") << 0
                          << QStringList{"Drill started. " + QString(600, 'x') + QChar(0x2026),
                                         "y"};
}

void AccessibilityTest::cardsAreAnnouncedAsShown()
{
    QFETCH(QByteArray, dictionary);
    QFETCH(int, direction);
    QFETCH(QStringList, spoken);
    TForm1& w = openListened(dictionary);
    w.reverse->Tag = direction;
    QCOMPARE(QApplication::focusWidget(), w.start);

    QTest::keyClick(w.start, Qt::Key_Space); // Start: the question at once
    w.Timer1->OnTimer();                     // the answer
    QCOMPARE(announcements(), spoken);
    QCOMPARE(w.StatusBar1->findChildren<Notification*>().last()->text(), spoken.last());
    // Spoken where the user is: the focus never moves.
    QCOMPARE(QApplication::focusWidget(), w.start);
}

void AccessibilityTest::nothingIsBuiltWithoutAssistiveTechnology_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addRow("the desktop's, offscreen") << true;
    QTest::addRow("one that does not listen") << false;
}

void AccessibilityTest::nothingIsBuiltWithoutAssistiveTechnology()
{
    QFETCH(bool, desktop);
    if (desktop)
        QVERIFY(!QAccessible::isActive()); // offscreen, none listens
    else
        assistiveTechnology = {[] { return false; }, recorder()};
    TForm1& w = open();
    w.start->Click();
    w.Timer1->OnTimer();
    w.TrackBar1->setValue(8);
    w.start->Click();
    QVERIFY(w.StatusBar1->findChildren<Notification*>().isEmpty());
    QVERIFY(heard.isEmpty());
}

void AccessibilityTest::displayAreasHoldTheirWords()
{
    TForm1& w = open(";\r\nR&D;Fish && Chips\r\n");
    w.start->Click();
    w.Timer1Timer();
    // Text a reader can review: the words as shown, in the label's name.
    for (const auto& [label, words] :
         {std::pair{w.Label1, QString("RD")}, std::pair{w.Label2, QString("Fish & Chips")}}) {
        QAccessibleInterface* area = accessible(label);
        QCOMPARE(area->role(), QAccessible::StaticText);
        QCOMPARE(area->text(QAccessible::Name), words);
        QAccessibleTextInterface* text = area->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), words);

        // Beyond its text, read as Qt reads any label of that name, also with a buddy.
        QLabel plain(words, label->parentWidget());
        plain.setGeometry(label->geometry());
        plain.setAccessibleName(label->accessibleName());
        plain.setAccessibleDescription(label->accessibleDescription());
        plain.setBuddy(w.start);
        label->setBuddy(w.start);
        QAccessibleInterface* qtLabel = accessible(&plain);
        QCOMPARE(area->role(), qtLabel->role());
        QCOMPARE(stateFlags(area->state()), stateFlags(qtLabel->state()));
        for (const QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help,
              QAccessible::Accelerator})
            QCOMPARE(area->text(kind), qtLabel->text(kind));
        QCOMPARE(relatedObjects(area), relatedObjects(qtLabel));
        QVERIFY(!relatedObjects(area).isEmpty());
        QCOMPARE(area->actionInterface()->actionNames(), qtLabel->actionInterface()->actionNames());
    }
}

// A screen reader reviewing a display area line by line reads the lines the area draws: a long
// word broken inside the word, each part in its own place, at the size it is drawn.
void AccessibilityTest::displayAreaIsReadLineByLineAsDrawn()
{
    const QString question = "достопримечательность";
    const QString answer = "Donaudampfschifffahrtsgesellschaftskapitän";
    TForm1& w = open(";\r\n" + question.toUtf8() + ";" + answer.toUtf8() + "\r\n");
    w.show(); // laid out where the reader finds it
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.start->Click();
    w.Timer1Timer();
    for (const auto& [label, word] : {std::pair{w.Label1, question}, std::pair{w.Label2, answer}}) {
        QAccessibleTextInterface* text = accessible(label)->textInterface();
        const QStringList lines = test::linesRead(label);
        QVERIFY2(lines.size() > 1, qPrintable(lines.join('|')));
        QCOMPARE(lines.join(QString()), word);
        QFont drawn = label->font();
        drawn.setPixelSize(test::pixelSizeRead(label));
        const QFontMetricsF metrics(drawn);
        const QRect area(label->mapToGlobal(QPoint(0, 0)), label->size());
        int start = 0;
        QRect previous(area.topLeft(), QSize(area.width(), 0));
        for (const QString& line : lines) {
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                     qPrintable(line));
            // The line where it is drawn: one row, below the line before, inside the area, and
            // each of its letters found again at its own place.
            const QRect first = text->characterRect(start);
            const QRect last = text->characterRect(start + int(line.size()) - 1);
            QCOMPARE(first.top(), last.top());
            QVERIFY(first.top() > previous.bottom());
            QVERIFY(area.contains(first) && area.contains(last));
            QCOMPARE(text->offsetAtPoint(first.center()), start);
            QCOMPARE(text->offsetAtPoint(last.center()), start + int(line.size()) - 1);
            previous = first;
            start += int(line.size());
        }
        // Ink only between the top of the first line and the bottom of the last.
        const QImage image = label->grab().toImage();
        const int top = text->characterRect(0).top() - area.top();
        const int bottom = previous.bottom() - area.top();
        QVERIFY(hasInkInRows(image, top, bottom));
        QVERIFY(!hasInkInRows(image, 0, top - 1));
        QVERIFY(!hasInkInRows(image, bottom + 1, image.height() - 1));

        // Back up from the end, line by line, as a reader does.
        int lineStart = text->characterCount() - int(lines.last().size());
        int lineEnd = 0;
        for (qsizetype i = lines.size() - 1; i > 0; --i) {
            QCOMPARE(
                text->textBeforeOffset(lineStart, QAccessible::LineBoundary, &lineStart, &lineEnd),
                lines[i - 1]);
        }
    }
}

void AccessibilityTest::sliderSaysSeconds_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("spoken"); // one for each key, also where the slider stays
    QTest::addRow("faster") << QList<int>{Qt::Key_Right} << 7 << QStringList{"2.5 seconds"};
    QTest::addRow("slower") << QList<int>{Qt::Key_Left} << 5 << QStringList{"3.5 seconds"};
    QTest::addRow("page") << QList<int>{Qt::Key_PageUp} << 8 << QStringList{"2 seconds"};
    QTest::addRow("fastest") << QList<int>{Qt::Key_End} << 10 << QStringList{"1 second"};
    QTest::addRow("slowest, then further")
        << QList<int>{Qt::Key_Home, Qt::Key_Left} << 2 << QStringList{"5 seconds", "5 seconds"};
}

void AccessibilityTest::sliderSaysSeconds()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, position);
    QFETCH(QStringList, spoken);
    TForm1& w = openListened();
    QAccessibleInterface* slider = accessible(w.TrackBar1);
    QCOMPARE(slider->text(QAccessible::Name), QString("Pace"));
    QCOMPARE(slider->text(QAccessible::Description), QString("3 seconds"));
    QCOMPARE(w.TrackBar1->toolTip(), QString("3 seconds"));

    w.TrackBar1->setFocus();
    for (const int key : keys)
        QTest::keyClick(w.TrackBar1, Qt::Key(key));
    QCOMPARE(announcements(), spoken);
    QCOMPARE(w.TrackBar1->value(), position);
    QCOMPARE(slider->text(QAccessible::Description), spoken.last());
    QCOMPARE(w.TrackBar1->toolTip(), spoken.last());
    QCOMPARE(w.Timer1->interval(), paceStep(position).milliseconds);
    // Its value is the interval in seconds, on a scale from 0 to the slowest, 5 seconds.
    QAccessibleValueInterface* value = slider->valueInterface();
    QVERIFY(value);
    const double seconds = paceStep(position).milliseconds / 1000.0;
    QCOMPARE(value->currentValue().toDouble(), seconds);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 5.0);
}

// What a reader makes of the value interface: the number it speaks, formatted with as many
// decimals as the step has, and the share of the scale that flat review shows.
void AccessibilityTest::sliderValueReadsAsSeconds()
{
    TForm1& w = open();
    QAccessibleValueInterface* value = accessible(w.TrackBar1)->valueInterface();
    QVERIFY(value);
    const auto spoken = [value] {
        const double step = value->minimumStepSize().toDouble();
        const int decimals = int(std::ceil(std::max(0.0, -std::log10(step))));
        return QString::number(value->currentValue().toDouble(), 'f', decimals);
    };
    const QStringList expected = {"5", "4.5", "4", "3.5", "3", "2.5", "2", "1.5", "1"};
    for (int position = 2; position <= 10; ++position) {
        w.TrackBar1->setValue(position);
        QCOMPARE(spoken(), expected[position - 2]);
        const double share = value->currentValue().toDouble() /
                             (value->maximumValue().toDouble() - value->minimumValue().toDouble());
        QVERIFY2(share > 0 && share <= 1, qPrintable(QString::number(share)));
    }
    // A reader may set the value: the nearest position, as if moved there.
    value->setCurrentValue(2.5);
    QCOMPARE(w.TrackBar1->value(), 7);
    QCOMPARE(w.Timer1->interval(), 2500);
    value->setCurrentValue(60.0);
    QCOMPARE(w.TrackBar1->value(), 2);
    // Keys, range and positions stay the slider's own.
    QCOMPARE(w.TrackBar1->minimum(), 2);
    QCOMPARE(w.TrackBar1->maximum(), 10);
}

void AccessibilityTest::reverseShowsTheDirection()
{
    TForm1& w = openListened();
    QAccessibleInterface* button = accessible(w.reverse);
    QCOMPARE(button->role(), QAccessible::CheckBox);
    QVERIFY(button->state().checkable);
    QVERIFY(!button->state().checked);
    QCOMPARE(w.reverse->Tag, 0);

    w.reverse->setFocus();
    QTest::keyClick(w.reverse, Qt::Key_Space);
    QCOMPARE(w.reverse->Tag, 1);
    QVERIFY(w.reverse->isChecked()); // the latched look
    QVERIFY(button->state().checked);
    QCOMPARE(button->text(QAccessible::Name), QString("Reverse"));

    w.reverse->Click(); // from code, as the handler's caller
    QCOMPARE(w.reverse->Tag, 0);
    QVERIFY(!button->state().checked);

    // The tag is the checked state: setting one sets the other.
    w.reverse->Tag = 1;
    QVERIFY(w.reverse->isChecked());
    w.start->Click();
    QCOMPARE(w.Label1->caption(), QString("Hund"));
    QCOMPARE(w.reverse->text(), QString("Reverse"));
}

void AccessibilityTest::controlsKeepTheirNamesInEveryLanguage_data()
{
    QTest::addColumn<QString>("file");
    const QDir langs(QStringLiteral(NIVORDO_SOURCE_DIR "/langs"));
    const QStringList names = langs.entryList(QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QTest::addRow("%s", qPrintable(name)) << langs.filePath(name);
}

void AccessibilityTest::controlsKeepTheirNamesInEveryLanguage()
{
    QFETCH(QString, file);
    TForm1& w = open();
    dialogs->answerFile(file);
    w.Language1->Click();
    const auto nameOf = [](QObject* control) {
        return accessible(control)->text(QAccessible::Name);
    };
    const auto caption = [&](const char* key) {
        return withoutAccessKeyMarks(QString::fromStdString(w.language().ReadCaption(key)));
    };
    QCOMPARE(nameOf(w.start), caption("Start"));
    QCOMPARE(nameOf(w.del), caption("Delete"));
    QCOMPARE(nameOf(w.reverse), caption("Reverse"));
    QCOMPARE(nameOf(w.File1), caption("File"));
    QCOMPARE(nameOf(w.Help1), caption("Help"));
    QCOMPARE(nameOf(w.TrackBar1), w.text(Text::Pace));
    w.start->Click();
    QCOMPARE(nameOf(w.start), caption("Stop"));
    for (QObject* control : {static_cast<QObject*>(w.start), static_cast<QObject*>(w.del),
                             static_cast<QObject*>(w.reverse), static_cast<QObject*>(w.File1),
                             static_cast<QObject*>(w.Help1)})
        QVERIFY(!nameOf(control).isEmpty());
}

void AccessibilityTest::drillStateIsSpoken_data()
{
    QTest::addColumn<QByteArray>("dictionary");
    QTest::addColumn<QByteArray>("langText"); // of the language file "german"
    QTest::addColumn<QStringList>("spoken");  // after Start, then after Stop
    const QByteArray words = ";\r\ndog;Hund\r\n";
    const QByteArray german = "[german]\r\nDrillStarted=Abfrage gestartet.\r\n"
                              "DrillStopped=Abfrage angehalten.\r\n"
                              "NoWords=Die Wortliste ist leer.\r\n";
    QTest::addRow("words") << words << QByteArray("[german]\r\n")
                           << QStringList{"Drill started. dog", "Drill stopped."};
    QTest::addRow("empty table") << QByteArray(";\r\n") << QByteArray("[german]\r\n")
                                 << QStringList{"Drill started. The word list is empty.",
                                                "Drill stopped."};
    QTest::addRow("language") << words << german
                              << QStringList{"Abfrage gestartet. dog", "Abfrage angehalten."};
    QTest::addRow("language, empty table")
        << QByteArray(";\r\n") << german
        << QStringList{"Abfrage gestartet. Die Wortliste ist leer.", "Abfrage angehalten."};
    // A user's own file without the new keys still speaks, in English.
    QTest::addRow("language without the keys")
        << words << QByteArray("[german]\r\nStart=Los\r\nStop=Halt\r\n")
        << QStringList{"Drill started. dog", "Drill stopped."};
}

void AccessibilityTest::drillStateIsSpoken()
{
    QFETCH(QByteArray, dictionary);
    QFETCH(QByteArray, langText);
    QFETCH(QStringList, spoken);
    TForm1& w = openListened(dictionary, "german", langText);
    QTest::keyClick(w.start, Qt::Key_Space);
    QVERIFY(w.Timer1->enabled());
    QTest::keyClick(w.start, Qt::Key_Space);
    QVERIFY(!w.Timer1->enabled());
    QCOMPARE(announcements(), spoken);
    // The display stays as it was: the question, and an empty answer.
    QCOMPARE(w.Label1->shownText(), dictionary.contains("dog") ? QString("dog") : QString());
    QCOMPARE(w.Label2->shownText(), QString());
}

// A busy screen reader handles each notification well after it was made: each must still say
// its own card, at the fastest pace, in order, none missing.
void AccessibilityTest::busyReaderReadsEveryCardInOrder()
{
    QByteArray dictionary = ";\r\n";
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        dictionary += QStringLiteral("q%1;a%1\r\n").arg(i).toLatin1();
        expected << QStringLiteral("q%1").arg(i) << QStringLiteral("a%1").arg(i);
    }
    expected[0] = "Drill started. q0";
    TForm1& w = openListened(dictionary);
    w.TrackBar1->setValue(10);
    QCOMPARE(w.Timer1->interval(), 1000);
    heard.clear();
    QTest::keyClick(w.start, Qt::Key_Space);
    w.Timer1->OnTimer();
    for (int i = 1; i < 12; ++i) {
        card.choose(i);
        w.Timer1->OnTimer();
        w.Timer1->OnTimer();
    }
    QStringList readLate;
    for (const Heard& event : heard)
        readLate << event.object->text(QAccessible::Name);
    QCOMPARE(readLate, expected);
    QCOMPARE(announcements(), expected);
    // Kept for a reader that is late (the cards and the slider's move), but not forever.
    QCOMPARE(w.StatusBar1->findChildren<Notification*>().size(), qsizetype(25));
    for (int i = 0; i < Announcer::kKept; ++i)
        w.Timer1->OnTimer();
    QCOMPARE(w.StatusBar1->findChildren<Notification*>().size(), Announcer::kKept);
}

// The drill runs on behind a modal dialog and while another window is active, in silence.
void AccessibilityTest::noCardIsSpokenWhereTheUserIsNot()
{
    TForm1& w = openListened(";\r\ndog;Hund\r\ncat;Katze\r\n");
    QTest::keyClick(w.start, Qt::Key_Space);
    heard.clear();

    QDialog modal(&w);
    modal.setModal(true);
    modal.show();
    QCOMPARE(QApplication::activeModalWidget(), &modal);
    w.Timer1->OnTimer();
    QCOMPARE(w.Label2->shownText(), QString("Hund"));
    modal.hide();

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!w.isActiveWindow());
    card.choose(1);
    w.Timer1->OnTimer();
    QCOMPARE(w.Label1->shownText(), QString("cat"));
    QCOMPARE(announcements(), QStringList());

    // Start, pressed in the window (or by Delete's Yes) while the desktop has not yet given it
    // the focus back: its question is the answer to the press.
    w.start->Click();
    card.choose(0);
    w.start->Click();
    QCOMPARE(announcements(), (QStringList{"Drill stopped.", "Drill started. dog"}));
    heard.clear();

    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Timer1->OnTimer();
    QCOMPARE(announcements(), QStringList{"Hund"});
}

void AccessibilityTest::deleteNamesTheWordAndConfirmsIt_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("word");       // below the question
    QTest::addColumn<QStringList>("spoken"); // after the answer
    // The parts as the cards show them: "R&D" as "RD", "Fish && Chips" as "Fish & Chips".
    QTest::addRow("yes") << 0 << true << "RD – Fish & Chips"
                         << QStringList{"RD – Fish & Chips deleted. Drill started. cat"};
    QTest::addRow("reversed") << 1 << true << "Fish & Chips – RD"
                              << QStringList{"Fish & Chips – RD deleted. Drill started. Katze"};
    QTest::addRow("no") << 0 << false << "RD – Fish & Chips" << QStringList();
}

void AccessibilityTest::deleteNamesTheWordAndConfirmsIt()
{
    QFETCH(int, direction);
    QFETCH(bool, yes);
    QFETCH(QString, word);
    QFETCH(QStringList, spoken);
    TForm1& w = openListened(";\r\nR&D;Fish && Chips\r\ncat;Katze\r\n");
    w.reverse->Tag = direction;
    QTest::keyClick(w.start, Qt::Key_Space); // the question only: the answer is not shown yet
    QTest::keyClick(w.start, Qt::Key_Space);
    heard.clear();
    w.del->setFocus();
    dialogs->answerYesNo(yes);
    card.choose(0);
    if (yes)
        card.choose(1); // the next question, drawn from what is left
    QTest::keyClick(w.del, Qt::Key_Space);
    QCOMPARE(dialogs->log.last(), QString("yesno: Delete | You realy want to delete this word?"));
    QCOMPARE(dialogs->questionDetails, QStringList{word});
    QCOMPARE(announcements(), spoken);
    // After Yes the focus is on the button that stops the restarted drill, not on the slider.
    QCOMPARE(QApplication::focusWidget(), yes ? static_cast<QWidget*>(w.start) : w.del);
    QCOMPARE(w.words().WordCount, yes ? 1 : 2);
}

void AccessibilityTest::dialogsAndStatusBarAreNamed_data()
{
    QTest::addColumn<QByteArray>("langText"); // of the language file "german"
    QTest::addColumn<QStringList>("titles");  // Load's, Language's
    QTest::addColumn<QString>("statusBar");   // with %1 for the path
    QTest::addRow("english") << QByteArray("[german]\r\n") << QStringList{"Load", "Language"}
                             << "Dictionary: %1";
    QTest::addRow("german") << QByteArray("[german]\r\nLoad...=&Laden...\r\n"
                                          "Language...=Sprache …\r\n"
                                          "DictionaryNamed=Wörterbuch: %1\r\n")
                            << QStringList{"Laden", "Sprache"} << "Wörterbuch: %1";
}

void AccessibilityTest::dialogsAndStatusBarAreNamed()
{
    QFETCH(QByteArray, langText);
    QFETCH(QStringList, titles);
    QFETCH(QString, statusBar);
    TForm1& w = openListened(";\r\ndog;Hund\r\n", "german", langText);
    const QString path = QString::fromStdString(folder->file("words.txt"));
    QCOMPARE(accessible(w.StatusBar1)->text(QAccessible::Name), statusBar.arg(path));

    const QString other = QString::fromStdString(folder->write("other.txt", ";\r\na;b\r\n"));
    dialogs->answerFile(other);
    w.Load1->Click();
    dialogs->answerFile(std::nullopt);
    w.Language1->Click();
    QCOMPARE(dialogs->requests.size(), 2);
    QCOMPARE(dialogs->requests[0].title, titles[0]);
    QCOMPARE(dialogs->requests[1].title, titles[1]);
    QCOMPARE(accessible(w.StatusBar1)->text(QAccessible::Name), statusBar.arg(other));
}

// Every name, description and message the program adds is looked up under its own key; a
// language file that has the key gives its text, one without it the English.
void AccessibilityTest::addedTextsComeFromTheLanguageFile()
{
    QByteArray langText = "[marked]\r\n";
    for (const TextEntry& entry : kTexts)
        langText += QByteArray(entry.key) + "=<" + entry.key + " %1>\r\n";
    TForm1& w = openListened(";\r\ndog;Hund\r\n", "marked", langText);
    TForm2 about(*dialogs, AboutSettings::fromBuild(), w.language());
    w.setAboutWindow([&about] { return &about; });
    w.About->Click(); // made at its first use
    const auto marked = [](Text text) {
        return "<" + QString::fromLatin1(entryOf(text).key) + " %1>";
    };
    const auto description = [](QObject* object) {
        return accessible(object)->text(QAccessible::Description);
    };
    const auto name = [](QObject* object) { return accessible(object)->text(QAccessible::Name); };
    dialogs->answerFile(QString::fromStdString(folder->file("langs/marked")));
    w.Language1->Click(); // the same language again, now that the About window is there
    const QString path = QString::fromStdString(folder->file("words.txt"));
    QCOMPARE(name(w.centralWidget()), marked(Text::DrillArea));
    QCOMPARE(description(w.Label1), marked(Text::QuestionCard));
    QCOMPARE(description(w.Label2), marked(Text::AnswerCard));
    QCOMPARE(name(w.TrackBar1), marked(Text::Pace));
    QCOMPARE(description(w.TrackBar1), marked(Text::Interval3000));
    QCOMPARE(w.TrackBar1->toolTip(), marked(Text::Interval3000));
    QCOMPARE(name(w.MainMenu1), marked(Text::Menu));
    QCOMPARE(name(w.StatusBar1), QStringLiteral("<DictionaryNamed %1>").arg(path));
    QCOMPARE(name(about.Panel1), marked(Text::Credits));
    QCOMPARE(name(about.Image1), marked(Text::ApplicationIcon));
    QTest::keyClick(w.start, Qt::Key_Space);
    QCOMPARE(announcements().last(), marked(Text::DrillStarted) + " dog");

    // A message made in the core, filled in by the window.
    const QString utf16 = QString::fromStdString(folder->write("utf16.txt", "\xFF\xFE;\0"));
    dialogs->answerFile(utf16);
    dialogs->answerError();
    w.Load1->Click();
    QCOMPARE(dialogs->log.last(), QStringLiteral("error: <Utf16Dictionary >."));
    // The open dialog's places and its lists loaded before.
    QCOMPARE(w.OpenDialog1.Places.first().name, marked(Text::WordLists));
    QCOMPARE(w.OpenDialog1.Places.last().name, marked(Text::Languages));
    const OpenFileRequest& load = dialogs->requests.last();
    QCOMPARE(load.recentLabel, marked(Text::RecentLists));
    QCOMPARE(load.recentHint, marked(Text::RecentListsHint));

    // Without the keys, the English.
    folder->write("langs/marked", "[marked]\r\n");
    w.ApplyLanguage("marked", folder->file("langs/marked"));
    QCOMPARE(name(w.centralWidget()), QString("Drill"));
    QCOMPARE(description(w.Label1), QString("Question"));
    QCOMPARE(name(w.TrackBar1), QString("Pace"));
    QCOMPARE(w.TrackBar1->toolTip(), QString("3 seconds"));
    QCOMPARE(name(w.StatusBar1), "Dictionary: " + path);
    QCOMPARE(name(about.Panel1), QString("Credits"));
    QCOMPARE(name(about.Image1), QString("Nivordo icon"));
    dialogs->answerFile(utf16);
    dialogs->answerError();
    w.Load1->Click();
    QCOMPARE(w.OpenDialog1.Places.first().name, QString("Word lists"));
    QCOMPARE(dialogs->requests.last().recentLabel, QString("&Recent lists:"));
    QCOMPARE(dialogs->log.last(),
             QStringLiteral("error: Unicode (UTF-16) dictionary: save it as UTF-8."));
}

// The About window: the first focus on a control that shows it, and each link one Tab stop
// that Enter opens.
void AccessibilityTest::aboutHasOneTabStopPerLink()
{
    TForm1& w = open();
    TForm2 about(*dialogs, AboutSettings::fromBuild(), w.language());
    about.show();
    about.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QCOMPARE(QApplication::focusWidget(), about.Label9);
    QCOMPARE(accessible(about.Label9)->role(), QAccessible::Link);
    // The focus shows at once, before any key has moved it: a frame around the address.
    const QColor frame = about.Label9->palette().color(QPalette::Highlight);
    QCOMPARE(about.Label9->grab().toImage().pixelColor(0, about.Label9->height() / 2), frame);
    QVERIFY(about.Label10->grab().toImage().pixelColor(0, about.Label10->height() / 2) != frame);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about.Label10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about.Label11);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialogs->addresses, QStringList{about.Label11->accessibleName()});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), about.Label9);
    accessible(about.Label10)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(dialogs->addresses.last(), "mailto:" + about.Label10->accessibleName());
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
