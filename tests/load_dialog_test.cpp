// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// What the Load dialog offers: the lists loaded before, kept from one run to the next, and an
// installed copy's word lists as the user's own copies, which a Delete may write.
#include "app/unit1.h"
#include "platform/runtime/text_encoding.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screen_reading.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"

#include <QDir>
#include <QTest>
#include <filesystem>
#include <memory>

using namespace nivordo;

namespace {

const QByteArray kOneWord = ";\r\ndog;Hund\r\n";

} // namespace

class LoadDialogTest : public QObject, public test::WindowFixture {
    Q_OBJECT

private:
    QString qpath(const std::string& name) const
    {
        return QString::fromStdString(folder->file(name));
    }

    // File, Load... answered with `file` (nothing: cancelled); gives the lists it offered.
    QStringList load(TForm1& w, std::optional<QString> file)
    {
        dialogs->answerFile(std::move(file));
        w.Load1->Click();
        return dialogs->requests.last().history;
    }

private slots:
    void init()
    {
        startWindowTest();
        QDir::setCurrent(QString::fromStdString(folder->path().string()));
    }
    void cleanup() { finishWindowTest(); }

    void listsLoadedBeforeAreOfferedAgain();
    void installedCopyOffersTheUsersOwnWordLists();
    void pathsAreTakenByteForByte_data();
    void pathsAreTakenByteForByte();
};

void LoadDialogTest::pathsAreTakenByteForByte_data()
{
    QTest::addColumn<QByteArray>("list");  // the chosen list's path in the folder, as bytes
    QTest::addColumn<QByteArray>("other"); // another file made there first, or none
    QTest::addColumn<bool>("loads");
    QTest::addRow("0xff in a folder name")
        << QByteArray("weird\xff/list.txt") << QByteArray() << true;
    QTest::addRow("Latin-1 file name") << QByteArray("caf\xe9 lists/w\xf6rter.txt")
                                       << QByteArray("caf\xe9 lists/other.txt") << true;
    QTest::addRow("UTF-8 names") << QByteArray("Wörter/ё.txt") << QByteArray() << true;
    // Two names that Qt shows alike: neither is taken for the other.
    QTest::addRow("two folders shown alike")
        << QByteArray("a\xff/list.txt") << QByteArray("a\xfe/list.txt") << false;
    QTest::addRow("two files shown alike")
        << QByteArray("lists/w\xf6rter.txt") << QByteArray("lists/w\xfcrter.txt") << false;
}

// A path is bytes: the dialog's choice, shown by Qt with replacement characters for a name that
// is not UTF-8, is the file itself, and the settings and the recent lists keep its bytes.
void LoadDialogTest::pathsAreTakenByteForByte()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, other);
    QFETCH(bool, loads);
    TForm1& w = open(kOneWord);
    if (!other.isEmpty())
        folder->write(other.toStdString(), QByteArray(";\r\nnot;chosen\r\n"));
    const std::string chosen = folder->write(list.toStdString(), QByteArray(";\r\ncat;Katze\r\n"));
    dialogs->answerFile(decodedPath(chosen));
    if (!loads)
        dialogs->answerError();
    w.Load1->Click();
    if (!loads) {
        QCOMPARE(w.words().WordCount, 0);
        return;
    }
    QCOMPARE(w.words().listPath(), chosen);
    QCOMPARE(w.words().Words[0], (WordPair{"Katze", "cat"}));
    // Shown readably, whatever the bytes: never a replacement character.
    const QString shown = test::panelRead(w.StatusBar1);
    QCOMPARE(shown, QString::fromStdString(platform::shownText(chosen)));
    QVERIFY2(!shown.contains(QChar::ReplacementCharacter), qPrintable(shown));
    QCOMPARE(folder->read<QByteArray>("nivordo.ini"), QByteArray::fromStdString(chosen + "\r\n"));
    QCOMPARE(folder->read<QByteArray>("nivordo-recent"),
             QByteArray::fromStdString(chosen + "\r\n"));
    // Offered again, and taken again byte for byte.
    QCOMPARE(load(w, decodedPath(chosen)), QStringList{decodedPath(chosen)});
    QCOMPARE(w.words().listPath(), chosen);
}

// Newest first, each once, only those that loaded; kept beside the settings file for the next
// run.
void LoadDialogTest::listsLoadedBeforeAreOfferedAgain()
{
    TForm1& w = open(kOneWord);
    const QString a = qpath(folder->write("a.txt", kOneWord));
    const QString b = qpath(folder->write("lists/b.txt", kOneWord));
    QCOMPARE(load(w, a), QStringList());
    QCOMPARE(load(w, b), QStringList{a});
    QCOMPARE(load(w, a), (QStringList{b, a}));
    QCOMPARE(load(w, std::nullopt), (QStringList{a, b}));
    dialogs->answerFile(qpath("missing.txt"));
    dialogs->answerError(); // "File not found.": not offered later
    w.Load1->Click();
    QCOMPARE(load(w, std::nullopt), (QStringList{a, b}));
    QCOMPARE(folder->read<QByteArray>("nivordo-recent"),
             QByteArray(a.toUtf8() + "\r\n" + b.toUtf8() + "\r\n"));

    form.reset();
    QCOMPARE(load(launch(folder->path()), std::nullopt), (QStringList{a, b}));
}

// The installed layout: the program in usr/lib/nivordo, its word lists in usr/share, linked
// beside it. The first start copies them into the user's data folder, and the dialogs' side bar
// lists that folder instead of the shipped one; a Delete in a copy then saves.
void LoadDialogTest::installedCopyOffersTheUsersOwnWordLists()
{
    namespace fs = std::filesystem;
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", folder->file("config"));
    const test::ScopedEnvironment data("XDG_DATA_HOME", folder->file("data"));
    const QByteArray shipped = ";\r\ncat;Katze\r\ndog;Hund\r\nfox;Fuchs\r\n";
    folder->write("usr/share/nivordo/dictionaries/english-german.txt", shipped);
    folder->write("usr/share/nivordo/langs/english", "[english]\r\n");
    const std::string program = folder->file("usr/lib/nivordo");
    fs::create_directories(program);
    fs::create_directory_symlink("../../share/nivordo/dictionaries", program + "/dictionaries");
    fs::create_directory_symlink("../../share/nivordo/langs", program + "/langs");

    const QString own = qpath("data/nivordo/dictionaries");
    const QString copy = own + "/english-german.txt";
    dialogs->answerFile(copy); // the first start asks for a dictionary
    card.choose(1);            // dog, the one deleted below
    launch(program);
    // The user's copies, the shipped lists beside them, and the languages, each named.
    QCOMPARE(dialogs->requests[0].places,
             (QList<Place>{
                 {own, "My word lists"},
                 {QString::fromStdString(program + "/dictionaries"), "Shipped lists (read-only)"},
                 {QString::fromStdString(program + "/langs"), "Languages"}}));
    QCOMPARE(dialogs->requests[0].folder, own);
    QCOMPARE(form->words().WordCount, 3);

    form->start->Click();
    form->start->Click();
    dialogs->answerYesNo(true);
    form->del->click();
    QCOMPARE(dialogs->log.last(), QString("yesno: Delete | You realy want to delete this word?"));
    QCOMPARE(folder->read<QByteArray>("data/nivordo/dictionaries/english-german.txt"),
             QByteArray(";\r\ncat;Katze\r\nfox;Fuchs\r\n"));
    QCOMPARE(folder->read<QByteArray>("usr/share/nivordo/dictionaries/english-german.txt"),
             shipped);
    QCOMPARE(folder->read<QByteArray>("config/nivordo/nivordo-recent"), copy.toUtf8() + "\r\n");

    // The next start, after an upgrade that ships a second list, leaves the user's copy as it
    // is and brings in the new list, when a dialog first shows the lists.
    form.reset();
    const QByteArray added = ";\r\ndog;chien\r\n";
    folder->write("usr/share/nivordo/dictionaries/english-french.txt", added);
    launch(program);
    QVERIFY(!fs::exists(folder->file("data/nivordo/dictionaries/english-french.txt")));
    dialogs->answerFile(std::nullopt);
    form->Load1->Click();
    QCOMPARE(folder->read<QByteArray>("data/nivordo/dictionaries/english-german.txt"),
             QByteArray(";\r\ncat;Katze\r\nfox;Fuchs\r\n"));
    QCOMPARE(folder->read<QByteArray>("data/nivordo/dictionaries/english-french.txt"), added);
}

QTEST_MAIN(LoadDialogTest)
#include "load_dialog_test.moc"
