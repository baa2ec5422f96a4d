// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// What a screen reader meets: the accessibility tree of both windows, the announcements of the
// running drill, the slider in seconds, Reverse's state and the controls' names in every
// language. Offscreen, Qt keeps assistive technology inactive; the announcer's events are
// recorded through its listener instead.
#include "about/unit2.h"
#include "platform/window/access_keys.h"
#include "tests/support/window_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <algorithm>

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

} // namespace

class AccessibilityTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    QList<Heard> heard;

    // The window, shown with the focus on Start, and every announcement it makes recorded.
    TForm1& openListened(const QByteArray& dictionary = ";\r\ndog;Hund\r\n")
    {
        TForm1& w = open(dictionary);
        w.StatusBar1->announcer()->setListener([this](QAccessibleEvent* event) {
            QAccessibleInterface* object = event->accessibleInterface();
            heard << Heard{event->type(), object->role(), object->text(QAccessible::Name),
                           inStatusBar(object)};
        });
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
    void cardsAreAnnouncedAsShown_data();
    void cardsAreAnnouncedAsShown();
    void nothingIsBuiltWithoutAssistiveTechnology();
    void displayAreasHoldTheirWords();
    void sliderSaysSeconds_data();
    void sliderSaysSeconds();
    void reverseShowsTheDirection();
    void controlsKeepTheirNamesInEveryLanguage_data();
    void controlsKeepTheirNamesInEveryLanguage();
};

void AccessibilityTest::treeHoldsNamedObjectsOnly()
{
    TForm1& w = open();
    TForm2 about(*dialogs, AboutSettings::fromBuild());
    QAccessibleInterface* dialog = accessible(&about);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), QString("Nivordo"));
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
    QTest::addColumn<QStringList>("spoken"); // question, then answer
    QTest::addRow("normal") << QByteArray(";\r\ndog;Hund\r\n") << 0 << QStringList{"dog", "Hund"};
    QTest::addRow("reversed") << QByteArray(";\r\ndog;Hund\r\n") << 1 << QStringList{"Hund", "dog"};
    // The access-key marks as the cards show them: "&" hidden, "&&" one "&".
    QTest::addRow("access keys") << QByteArray(";\r\nR&D;Fish && Chips\r\n") << 0
                                 << QStringList{"RD", "Fish & Chips"};
    // An empty card has nothing to say.
    QTest::addRow("empty question") << QByteArray(";\r\n;Hund\r\n") << 0 << QStringList{"Hund"};
    // A card shows only the beginning of a huge entry.
    QTest::addRow("huge") << QByteArray(";\r\n" + QByteArray(700, 'x') + ";y\r\n") << 0
                          << QStringList{QString(600, 'x') + QChar(0x2026), "y"};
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
    w.Timer1Timer();                         // the answer
    QCOMPARE(announcements(), spoken);
    QCOMPARE(w.StatusBar1->announcer()->text(), spoken.last());
    // Spoken where the user is: the focus never moves.
    QCOMPARE(QApplication::focusWidget(), w.start);
}

void AccessibilityTest::nothingIsBuiltWithoutAssistiveTechnology()
{
    QVERIFY(!QAccessible::isActive()); // offscreen, none listens
    TForm1& w = open();
    w.start->Click();
    w.Timer1Timer();
    w.TrackBar1->setValue(8);
    QCOMPARE(w.StatusBar1->announcer()->text(), QString());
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
    QCOMPARE(w.Timer1->interval(), intervalForPosition(position));
    // The positions themselves are the slider's value, as before.
    QCOMPARE(slider->valueInterface()->currentValue().toInt(), position);
    QCOMPARE(slider->valueInterface()->minimumValue().toInt(), 2);
    QCOMPARE(slider->valueInterface()->maximumValue().toInt(), 10);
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
    const std::string name = QFileInfo(file).fileName().toStdString();
    w.language.LangName = name; // as every caller stores it first
    w.ApplyLanguage(name, QFile::encodeName(file).toStdString());
    const auto nameOf = [](QObject* control) {
        return accessible(control)->text(QAccessible::Name);
    };
    const auto caption = [&](const char* key) {
        return withoutAccessKeyMarks(QString::fromStdString(w.language.ReadCaption(key)));
    };
    QCOMPARE(nameOf(w.start), caption("Start"));
    QCOMPARE(nameOf(w.del), caption("Delete"));
    QCOMPARE(nameOf(w.reverse), caption("Reverse"));
    QCOMPARE(nameOf(w.File1), caption("File"));
    QCOMPARE(nameOf(w.Help1), caption("Help"));
    QCOMPARE(nameOf(w.TrackBar1), QString("Pace"));
    w.start->Click();
    QCOMPARE(nameOf(w.start), caption("Stop"));
    for (QObject* control : {static_cast<QObject*>(w.start), static_cast<QObject*>(w.del),
                             static_cast<QObject*>(w.reverse), static_cast<QObject*>(w.File1),
                             static_cast<QObject*>(w.Help1)})
        QVERIFY(!nameOf(control).isEmpty());
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
