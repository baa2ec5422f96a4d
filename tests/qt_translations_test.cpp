// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Qt's own texts follow the desktop's language, through the real message box and file dialog.
#include "about/unit2.h"
#include "app/unit1.h"
#include "platform/window/qt_dialogs.h"
#include "platform/window/qt_translations.h"
#include "tests/support/modal_answer.h"
#include "tests/support/private_qt_settings.h"
#include "tests/support/window_fixture.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace nivordo;

// Checks which parts of the interface follow an installed Qt translation. One test runs per
// language row: it installs the translator first, then opens a real message box and a real file
// dialog, whose texts are read from a callback while each is modal. The other installs a
// right-to-left language after two windows are built and checks that the application's direction
// flips while theirs does not.
class QtTranslationsTest : public QObject {
    Q_OBJECT

private:
    // The real file dialog writes Qt's shared settings.
    test::PrivateQtSettings qtSettings;

private slots:
    // Qt Test runs this first and skips the tests if it fails, so no file dialog opens without the
    // private settings.
    void initTestCase() { QVERIFY(qtSettings.inUse()); }

    void deleteQuestionAndFileDialog_data();
    void deleteQuestionAndFileDialog();
    void rightToLeftLanguageKeepsTheWindowsLayout();
};

void QtTranslationsTest::deleteQuestionAndFileDialog_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("open"); // the file dialog's title
    QTest::addRow("German") << "de_DE"
                            << "&Ja"
                            << "&Nein"
                            << "Öffnen";
    QTest::addRow("Spanish") << "es_ES"
                             << "&Sí"
                             << "&No"
                             << "Abrir";
    // The C locale expects Qt's source texts. Its "&No" equals the Spanish one, so only "&Yes"
    // against "&Sí" and the title tell those rows apart.
    QTest::addRow("no translation") << "C"
                                    << "&Yes"
                                    << "&No"
                                    << "Open";
}

void QtTranslationsTest::deleteQuestionAndFileDialog()
{
    QFETCH(QString, locale);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFETCH(QString, open);
    const auto translator = installQtTranslations(QLocale(locale));
    QtDialogs dialogs;

    // Registered before askYesNo, which blocks until the box is answered.
    test::answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->button(QMessageBox::Yes)->text(), yes);
        QCOMPARE(box->button(QMessageBox::No)->text(), no);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
        // No is not the default button, so the false result below can only come from this click.
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!dialogs.askYesNo("You realy want to delete this word?", "Delete", "dog – Hund"));

    // The callback picks no file, so chooseFile must return nullopt.
    test::answerNextModal([&](QWidget* modal) {
        QVERIFY(qobject_cast<QFileDialog*>(modal));
        QCOMPARE(modal->windowTitle(), open);
    });
    // Without a title of the program's own, Qt's "Open" in the desktop's language.
    QCOMPARE(dialogs.chooseFile({QString(), QString(), QDir::tempPath(), QString(), {}, {}, {}, {}}),
             std::nullopt);
}

void QtTranslationsTest::rightToLeftLanguageKeepsTheWindowsLayout()
{
    test::TempDir folder;
    test::rememberRun(folder, ";\r\ndog;Hund\r\n", "english", "[english]\r\n");
    test::ScriptedDialogs dialogs;
    TForm1 main(dialogs, folder.path(), platform::SaveCalls::real());
    TForm2 about(dialogs, AboutSettings::fromBuild(), main.language());

    // Installed only after both forms exist, so the checks cover windows already built.
    const auto translator = installQtTranslations(QLocale(QLocale::Arabic));
    QVERIFY(translator);
    // Retried while events are processed, because the direction may change only once the language
    // change is delivered.
    QTRY_COMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft); // Qt's dialogs mirror
    QCOMPARE(main.layoutDirection(), Qt::LeftToRight);
    QCOMPARE(main.Label2->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(about.Panel1->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(dialogs.problems(), QStringList());
}

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
