// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The window's life cycle: what start-up restores, what Delete writes at once, and what the
// close writes, with real files in a folder that stands in for the executable's.
#include "app/unit1.h"
#include "platform/window/access_keys.h"
#include "tests/support/outside_edit.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screen_reading.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/store_entries.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"

#include <QDir>
#include <QTest>
#include <sys/stat.h>

using namespace nivordo;
using test::tableOf;

namespace {

const QStringList kEnglish = {"File",  "About...", "Help",    "Load...",    "Quit",
                              "Start", "Delete",   "Reverse", "Language..."};
const QStringList kGerman = {"Datei", "Über...", "Hilfe",    "Laden...",  "Beenden",
                             "Los",   "Weg",     "Umkehren", "Sprache..."};
const QByteArray kGermanFile = "[german]\r\nFile=Datei\r\nAbout...=Über...\r\nHelp=Hilfe\r\n"
                               "Load...=Laden...\r\nQuit=Beenden\r\nStart=Los\r\nStop=Halt\r\n"
                               "Delete=Weg\r\nReverse=Umkehren\r\nLanguage...=Sprache...\r\n";

// Line 1 carries a note after the separator: every write drops it.
const QByteArray kThreeWords = "|notes\r\nalpha|one\r\nbeta|two\r\ngamma|three\r\n";

const QString kQuestion = "yesno: Delete | You realy want to delete this word?";
const QString kCloseAnyway = QStringLiteral("yesno, No default: Nivordo | ") +
                             QString::fromLatin1(entryOf(Text::CloseAnyway).english);

// The nine translatable captions in the order the language is applied, access keys removed.
QStringList captions(const TForm1& w)
{
    return {withoutAccessKeyMarks(w.File1->menuAction()->text()),
            withoutAccessKeyMarks(w.About->text()),
            withoutAccessKeyMarks(w.Help1->menuAction()->text()),
            withoutAccessKeyMarks(w.Load1->text()),
            withoutAccessKeyMarks(w.Quit1->text()),
            w.start->text(),
            w.del->text(),
            w.reverse->text(),
            withoutAccessKeyMarks(w.Language1->text())};
}

// The dictionary file that a table of "left|right" entries is written as, with separator '|'.
QByteArray fileOf(const QByteArrayList& entries)
{
    QByteArray bytes = "|\r\n";
    for (const QByteArray& entry : entries)
        bytes += entry + "\r\n";
    return bytes;
}

// Which file a path names and when it was last written: a save replaces the file by renaming
// a new one over it, so a write changes the inode even when the bytes stay the same.
QString identity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("inode %1, modified %2.%3")
        .arg(st.st_ino)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}

QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

enum class CloseBy { CloseCall, QuitItem, CtrlQ };

// What another program does to the list while the window holds it.
enum class Change { EditorRename, AppendInPlace, FixInPlace, Removed, RenamedAway, OtherList };

// What makes the window write after that change.
enum class Trigger { Yes, NoAfterDeletion, Close, CloseWithPendingDeletion, CloseAfterLoad };

// Stands for a file that is not there.
const QByteArray kNoFile = "<no file>";

// The list another program leaves in place of ours.
const QByteArray kOtherList = ";\r\nx;1\r\n";

void change(const std::string& path, Change how)
{
    const QByteArray now = QByteArray::fromStdString(test::readBytes(path));
    switch (how) {
    case Change::EditorRename: // a fix and a new word after an empty line
        test::replaceByRename(path,
                              QByteArray(now).replace("gamma|three", "gamma|drei").toStdString() +
                                  "\r\ndelta|four\r\n");
        break;
    case Change::AppendInPlace: // without a line end
        test::rewriteInPlace(path, (now + "delta|four").toStdString());
        break;
    case Change::FixInPlace: // same length, same file
        test::rewriteInPlace(path,
                             QByteArray(now).replace("gamma|three", "gamma|THREE").toStdString());
        break;
    case Change::Removed:
        QFile::remove(QString::fromStdString(path));
        break;
    case Change::RenamedAway:
        QFile::rename(QString::fromStdString(path),
                      QFileInfo(QString::fromStdString(path)).dir().filePath("renamed.txt"));
        break;
    case Change::OtherList:
        test::replaceByRename(path, kOtherList.toStdString());
        break;
    }
}

// Closes the shown window the way `how` says; true when it closed.
bool closeWindow(TForm1& w, CloseBy how)
{
    switch (how) {
    case CloseBy::CloseCall:
        w.close();
        break;
    case CloseBy::QuitItem:
        w.Quit1->Click();
        break;
    case CloseBy::CtrlQ:
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        break;
    }
    return !w.isVisible();
}

} // namespace

Q_DECLARE_METATYPE(CloseBy)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Trigger)

class LifecycleTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    QString workingFolder;

    std::string path(const QString& name) const { return folder->file(name.toStdString()); }
    QString qpath(const QString& name) const { return QString::fromStdString(path(name)); }
    QByteArray settings() const { return folder->read<QByteArray>("nivordo.ini"); }

    // What a previous run left: the dictionary `dictionaryName`, the German language file in
    // langs/, and a settings file naming both (written with LF and a third line, so that a
    // rewrite at close shows).
    std::string remember(const QByteArray& dictionary = kThreeWords,
                         const QString& dictionaryName = "words.txt")
    {
        const std::string file = folder->write(dictionaryName.toStdString(), dictionary);
        folder->write("langs/german", kGermanFile);
        folder->write("nivordo.ini", bytes(file) + "\ngerman\nleft over\n");
        return file;
    }

    // Shows the window and waits until it has the keyboard, as after a real start.
    static bool showActive(TForm1& w)
    {
        w.show();
        return QTest::qWaitForWindowActive(&w);
    }

    // Shows entry `index` as a question, then stops the drill, as a user does who stops at that
    // word. False when another one came up.
    bool showEntry(TForm1& w, int index)
    {
        card.choose(index);
        w.start->Click();
        w.start->Click();
        return w.drill().CurWord == index &&
               w.Label1->caption() == QString::fromStdString(w.words().Words[index][kLeftPart]);
    }

    // Deletes the entry on display after the user says Yes.
    void deleteShown(TForm1& w)
    {
        dialogs->answerYesNo(true);
        w.del->click();
    }

    // The same, when the save fails and the error is reported.
    void deleteShownAndFail(TForm1& w)
    {
        dialogs->answerYesNo(true);
        dialogs->answerError();
        w.del->click();
    }

private slots:
    void initTestCase() { workingFolder = QDir::currentPath(); }
    void init() { startWindowTest(); }
    void cleanup()
    {
        form.reset();
        QDir::setCurrent(workingFolder); // the open dialog moves it to the chosen file's folder
        finishWindowTest();
    }

    void firstRunAsksForDictionaryOnly_data();
    void firstRunAsksForDictionaryOnly();
    void unreadableRememberedDictionaryOpensLoad_data();
    void unreadableRememberedDictionaryOpensLoad();
    void refusedRememberedDictionaryIsNamedWithItsReason_data();
    void refusedRememberedDictionaryIsNamedWithItsReason();
    void dictionaryChosenAtStartUpIsRecorded();
    void firstStartTakesTheDesktopLanguage_data();
    void firstStartTakesTheDesktopLanguage();
    void listNamedOnTheCommandLineIsLoaded_data();
    void listNamedOnTheCommandLineIsLoaded();
    void restartRestoresDictionaryAndLanguage_data();
    void restartRestoresDictionaryAndLanguage();
    void failedLoadAtStartUpEndsStartUp_data();
    void failedLoadAtStartUpEndsStartUp();
    void deleteWritesTheFileAtOnce_data();
    void deleteWritesTheFileAtOnce();
    void deleteEveryEntryInTurn();
    void answeringNo_data();
    void answeringNo();
    void deleteWithNothingToRemove_data();
    void deleteWithNothingToRemove();
    void closeWritesSettingsAndNoSavedDeletionAgain_data();
    void closeWritesSettingsAndNoSavedDeletionAgain();
    void failedCloseKeepsWindowOpenAndRetries_data();
    void failedCloseKeepsWindowOpenAndRetries();
    void failedCloseClosesAnywayOnYes_data();
    void failedCloseClosesAnywayOnYes();
    void relativeRememberedPathStaysTheSameFile();
    void pathWithLineFeedIsNotRemembered();
    void hugeSettingsOrLanguageNameStartsAtOnce();
    void emptiedTableIsNeverSaved_data();
    void emptiedTableIsNeverSaved();
    void deletionBelongsToItsList();
    void outsideChange_data();
    void outsideChange();
    void twoWindowsOnOneListKeepBothDeletions();
    void sessionEndSavesAsACloseWithoutAsking_data();
    void sessionEndSavesAsACloseWithoutAsking();
};

void LifecycleTest::firstRunAsksForDictionaryOnly_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addRow("load cancelled") << false;
    QTest::addRow("dictionary chosen") << true;
}

// No language was chosen and none is shipped: nothing is missing, so nothing is reported.
void LifecycleTest::firstRunAsksForDictionaryOnly()
{
    QFETCH(bool, choose);
    const std::string dictionary = folder->write("lists/words.txt", ";\r\ncat;Katze\r\n\r\n");
    dialogs->answerFile(choose ? std::optional(QString::fromStdString(dictionary)) : std::nullopt);

    TForm1& w = launch(folder->path());
    QCOMPARE(dialogs->log, QStringList{"file"});
    QCOMPARE(dialogs->requests.first().filter, QString("Text files (*.txt)"));
    QCOMPARE(captions(w), kEnglish);
    QCOMPARE(w.language().LangName, std::string());
    QVERIFY(!w.Timer1->enabled());
    QCOMPARE(w.words().WordCount, choose ? 1 : 0);
    const std::string shown = choose ? dictionary : std::string();
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(shown));
    if (choose)
        QCOMPARE(settings(), bytes(dictionary) + "\r\n");
    else
        QVERIFY(!folder->has("nivordo.ini"));

    QVERIFY(showActive(w));
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(settings(), bytes(shown) + "\r\n\r\n");
    QCOMPARE(folder->read<QByteArray>("lists/words.txt"), QByteArray(";\r\ncat;Katze\r\n\r\n"));
}

void LifecycleTest::unreadableRememberedDictionaryOpensLoad_data()
{
    QTest::addColumn<QString>("remembered"); // inside the executable's folder; empty: no path
    QTest::addRow("file deleted") << "words.txt";
    QTest::addRow("folder deleted") << "gone/words.txt";
    QTest::addRow("empty path") << QString();
    QTest::addRow("path of a folder") << "langs";
}

void LifecycleTest::unreadableRememberedDictionaryOpensLoad()
{
    QFETCH(QString, remembered);
    const QByteArray firstLine = remembered.isEmpty() ? QByteArray() : bytes(path(remembered));
    folder->write("langs/german", kGermanFile);
    const QByteArray settingsText = firstLine + "\r\ngerman\r\n";
    folder->write("nivordo.ini", settingsText);
    dialogs->answerFile(std::nullopt);

    TForm1& w = launch(folder->path());
    QCOMPARE(dialogs->log, QStringList{"file"});
    QCOMPARE(w.words().WordCount, 0);
    QCOMPARE(test::panelRead(w.StatusBar1), QString());
    QCOMPARE(captions(w), kGerman); // the language is applied after the cancelled Load
    QCOMPARE(settings(), settingsText);

    w.start->Click();
    QCOMPARE(w.Label1->caption(), QString());
    w.Timer1Timer();
    QCOMPARE(w.Label2->caption(), QString());
}

void LifecycleTest::refusedRememberedDictionaryIsNamedWithItsReason_data()
{
    QTest::addColumn<QByteArray>("dictionary");
    QTest::addColumn<qint64>("grownTo"); // with a hole, written in no time; 0: as it is
    QTest::addColumn<QString>("reason");
    QByteArray tooMany = "|\r\n";
    for (int i = 0; i <= WordStore::kTableSize; ++i)
        tooMany += "w|" + QByteArray::number(i) + "\r\n";
    QTest::addRow("too many words")
        << tooMany << qint64(0) << "Too many words: a dictionary holds at most 10000.";
    QTest::addRow("too large") << QByteArray("|\r\n") << qint64(WordStore::kMaxFileBytes + 1)
                               << "Dictionary too large: a dictionary holds at most 16 MiB.";
    QTest::addRow("UTF-16") << QByteArray("\xFF\xFE|\0\r\0\n\0", 8) << qint64(0)
                            << "Unicode (UTF-16) dictionary: save it as UTF-8.";
}

// The Load dialog cannot say why the remembered list was not opened when the reason is one of
// the program's own limits: a message names the list and the reason first.
void LifecycleTest::refusedRememberedDictionaryIsNamedWithItsReason()
{
    QFETCH(QByteArray, dictionary);
    QFETCH(qint64, grownTo);
    QFETCH(QString, reason);
    const std::string file = remember(dictionary, "<b>list</b>.txt");
    if (grownTo > 0)
        QVERIFY(QFile::resize(QString::fromStdString(file), grownTo));
    const QString before = identity(file);
    dialogs->answerError();
    dialogs->answerFile(std::nullopt);

    TForm1& w = launch(folder->path());
    QCOMPARE(dialogs->log, (QStringList{"error: " + QString::fromStdString(file), "file"}));
    QCOMPARE(dialogs->errors, QStringList{QString::fromStdString(file) + "\n" + reason});
    QCOMPARE(w.words().WordCount, 0);
    QCOMPARE(test::panelRead(w.StatusBar1), QString());
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(identity(file), before);
}

void LifecycleTest::firstStartTakesTheDesktopLanguage_data()
{
    // The locale variables as the C library reads them; a null value is unset.
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("remembered"); // the settings file's language line
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("fileCaption");
    const QByteArray unset;
    QTest::addRow("LANG") << unset << unset << QByteArray("de_DE.UTF-8") << QByteArray()
                          << QByteArray("german") << "Datei";
    QTest::addRow("LC_MESSAGES before LANG")
        << unset << QByteArray("fr_FR.UTF-8") << QByteArray("de_DE.UTF-8") << QByteArray()
        << QByteArray("french") << "Fichier";
    QTest::addRow("LC_ALL before both")
        << QByteArray("de_AT.UTF-8") << QByteArray("fr_FR.UTF-8") << QByteArray("fr_FR")
        << QByteArray() << QByteArray("german") << "Datei";
    QTest::addRow("empty LC_ALL does not count")
        << QByteArray("") << QByteArray("fr_FR.UTF-8") << QByteArray("de_DE") << QByteArray()
        << QByteArray("french") << "Fichier";
    QTest::addRow("no file for the language") << unset << unset << QByteArray("ja_JP.UTF-8")
                                              << QByteArray() << QByteArray("english") << "File";
    QTest::addRow("nothing set") << unset << unset << unset << QByteArray() << QByteArray("english")
                                 << "File";
    QTest::addRow("a chosen language wins")
        << unset << unset << QByteArray("de_DE.UTF-8") << QByteArray("french")
        << QByteArray("french") << "Fichier";
}

// With no language chosen, the first start speaks the desktop's language when a file for it is
// shipped, else English; without a message, and remembered at the close as a choice would be.
void LifecycleTest::firstStartTakesTheDesktopLanguage()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, remembered);
    QFETCH(QByteArray, expected);
    QFETCH(QString, fileCaption);
    const auto value = [](const QByteArray& v) {
        return v.isNull() ? std::nullopt : std::optional(v.toStdString());
    };
    const test::ScopedEnvironment all("LC_ALL", value(lcAll));
    const test::ScopedEnvironment messages("LC_MESSAGES", value(lcMessages));
    const test::ScopedEnvironment language("LANG", value(lang));
    folder->write("langs/english", "[english]\r\n");
    folder->write("langs/german", kGermanFile);
    folder->write("langs/french", "[french]\r\nFile=Fichier\r\n");
    const std::string dictionary = folder->write("words.txt", kThreeWords);
    folder->write("nivordo.ini", bytes(dictionary) + "\r\n" + remembered + "\r\n");

    TForm1& w = launch(folder->path());
    QCOMPARE(dialogs->log, QStringList());
    QCOMPARE(QByteArray::fromStdString(w.language().LangName), expected);
    QCOMPARE(withoutAccessKeyMarks(w.File1->menuAction()->text()), fileCaption);
    QVERIFY(showActive(w));
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(settings(), bytes(dictionary) + "\r\n" + expected + "\r\n");
}

void LifecycleTest::listNamedOnTheCommandLineIsLoaded_data()
{
    QTest::addColumn<QString>("given"); // relative to the executable's folder
    QTest::addColumn<QStringList>("log");
    QTest::addRow("a list") << "lists/new.txt" << QStringList();
    QTest::addRow("a relative path") << "./lists/../lists/new.txt" << QStringList();
    QTest::addRow("a missing list") << "lists/gone.txt" << QStringList{"error: File not found."};
    QTest::addRow("a folder") << "lists" << QStringList{"error: File access denied."};
}

// `nivordo FILE`: FILE is loaded as if chosen with Load, in place of the remembered list, and
// fails as Load fails, keeping the remembered list in the settings; the language is applied
// either way, and no dialog opens.
void LifecycleTest::listNamedOnTheCommandLineIsLoaded()
{
    QFETCH(QString, given);
    QFETCH(QStringList, log);
    const std::string remembered = remember();
    const std::string chosen = folder->write("lists/new.txt", ";\r\na;1\r\n\r\nb;2\r\n");
    if (log.isEmpty())
        dialogs->answerFile(std::nullopt); // Load, afterwards
    else
        dialogs->answerError();
    QDir::setCurrent(QString::fromStdString(folder->path().string()));

    TForm1& w = launch(folder->path(), given.toStdString());
    QCOMPARE(dialogs->log, log);
    QCOMPARE(captions(w), kGerman);
    if (!log.isEmpty()) {
        QCOMPARE(w.words().WordCount, 0);
        QCOMPARE(test::panelRead(w.StatusBar1), QString());
        // Nor does a Load cancelled afterwards forget it.
        dialogs->answerFile(std::nullopt);
        w.Load1->Click();
        QVERIFY(showActive(w));
        QVERIFY(closeWindow(w, CloseBy::CloseCall));
        QCOMPARE(settings(), bytes(remembered) + "\r\ngerman\r\n");
        return;
    }
    QCOMPARE(tableOf(w), (QByteArrayList{"a|1", "b|2"})); // as Load reads: empty lines skipped
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(chosen));
    QCOMPARE(settings(), bytes(chosen) + "\r\n");
    // Load opens where that list lies, with it chosen.
    w.Load1->Click();
    QCOMPARE(dialogs->requests.last().folder, qpath("lists"));
    QCOMPARE(dialogs->requests.last().selectedFile, QString::fromStdString(chosen));
}

void LifecycleTest::dictionaryChosenAtStartUpIsRecorded()
{
    folder->write("langs/german", kGermanFile);
    folder->write("nivordo.ini", bytes(path("gone.txt")) + "\r\ngerman\r\n");
    const std::string chosen = folder->write("new.txt", ";\r\na;1\r\n\r\nb;2\r\n");
    dialogs->answerFile(QString::fromStdString(chosen));

    TForm1& w = launch(folder->path());
    QCOMPARE(dialogs->log, QStringList{"file"});
    QCOMPARE(tableOf(w), (QByteArrayList{"a|1", "b|2"})); // as Load reads: empty lines skipped
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(chosen));
    QCOMPARE(settings(), bytes(chosen) + "\r\n"); // the language line comes back at close
    QCOMPARE(captions(w), kGerman);

    QVERIFY(showActive(w));
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(settings(), bytes(chosen) + "\r\ngerman\r\n");
}

void LifecycleTest::restartRestoresDictionaryAndLanguage_data()
{
    QTest::addColumn<QString>("languageFile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("foundAtRestart");
    QTest::addRow("from langs") << "langs/german"
                                << "german" << true;
    // Only the name is remembered, and the next start looks for it in langs/.
    QTest::addRow("from elsewhere") << "mine/german.ini"
                                    << "german.ini" << false;
}

void LifecycleTest::restartRestoresDictionaryAndLanguage()
{
    QFETCH(QString, languageFile);
    QFETCH(QString, name);
    QFETCH(bool, foundAtRestart);
    const std::string dictionary =
        folder->write("words.txt", "|\r\nsun|Sonne\r\n\r\nmoon|Mond\r\n");
    QByteArray langText = kGermanFile;
    folder->write(languageFile.toStdString(),
                  langText.replace("[german]", "[" + name.toUtf8() + "]"));
    dialogs->answerFile(QString::fromStdString(dictionary));
    const test::ScopedEnvironment locale("LC_ALL", "C.UTF-8"); // English: the German file waits
    TForm1& first = launch(folder->path());
    QCOMPARE(tableOf(first), (QByteArrayList{"sun|Sonne", "moon|Mond"}));
    dialogs->answerFile(qpath(languageFile));
    first.Language1->Click();
    QCOMPARE(captions(first), kGerman);
    QVERIFY(showActive(first));
    QVERIFY(closeWindow(first, CloseBy::QuitItem));
    form.reset();
    QCOMPARE(settings(), bytes(dictionary) + "\r\n" + name.toUtf8() + "\r\n");
    const QString before = identity(dictionary);
    dialogs->log.clear();

    if (!foundAtRestart)
        dialogs->answerMessage();
    TForm1& second = launch(folder->path());
    QCOMPARE(test::panelRead(second.StatusBar1), QString::fromStdString(dictionary));
    // Start-up keeps an empty line as an entry; Load skipped it.
    QCOMPARE(tableOf(second), (QByteArrayList{"sun|Sonne", "|", "moon|Mond"}));
    QCOMPARE(second.words().Separator, '|');
    QCOMPARE(second.language().LangName, name.toStdString());
    QCOMPARE(captions(second), foundAtRestart ? kGerman : kEnglish);
    QCOMPARE(dialogs->log, foundAtRestart
                               ? QStringList()
                               : QStringList{"message: No exists" + qpath("langs/") + name});
    QCOMPARE(identity(dictionary), before);
}

void LifecycleTest::failedLoadAtStartUpEndsStartUp_data()
{
    QTest::addColumn<bool>("languagePresent");
    QTest::addRow("language file present") << true;  // applying it would translate
    QTest::addRow("language file missing") << false; // applying it would report it
}

void LifecycleTest::failedLoadAtStartUpEndsStartUp()
{
    QFETCH(bool, languagePresent);
    if (languagePresent)
        folder->write("langs/german", kGermanFile);
    const QByteArray remembered = bytes(path("gone.txt")) + "\r\ngerman\r\n";
    folder->write("nivordo.ini", remembered);
    dialogs->answerFile(qpath("missing.txt"));
    dialogs->answerError();

    TForm1& w = launch(folder->path());
    QCOMPARE(dialogs->log, (QStringList{"file", "error: File not found."}));
    QCOMPARE(captions(w), kEnglish);
    QVERIFY(!w.language().LangIni.has_value());
    QCOMPARE(w.language().LangName, std::string("german"));
    QVERIFY(!w.Timer1->enabled());
    QCOMPARE(w.words().WordCount, 0);
    QCOMPARE(test::panelRead(w.StatusBar1), QString());
    QCOMPARE(settings(), remembered);

    // The window comes up and works.
    QVERIFY(showActive(w));
    const std::string dictionary = folder->write("words.txt", ";\r\nsun;Sonne\r\n");
    dialogs->answerFile(QString::fromStdString(dictionary));
    w.Load1->Click();
    QCOMPARE(tableOf(w), QByteArrayList{"sun|Sonne"});
    w.start->Click();
    QCOMPARE(w.Label1->caption(), QString("sun"));
    QCOMPARE(w.start->text(), QString("Stop"));
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(settings(), bytes(dictionary) + "\r\ngerman\r\n");
}

void LifecycleTest::deleteWritesTheFileAtOnce_data()
{
    QTest::addColumn<QByteArray>("dictionary");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArrayList>("left");
    QTest::addRow("first") << kThreeWords << 0 << QByteArrayList{"beta|two", "gamma|three"};
    QTest::addRow("middle") << kThreeWords << 1 << QByteArrayList{"alpha|one", "gamma|three"};
    QTest::addRow("last") << kThreeWords << 2 << QByteArrayList{"alpha|one", "beta|two"};
    // Start-up keeps the empty line as an entry, written back as the separator alone.
    QTest::addRow("before an empty entry") << QByteArray("|\r\nalpha|one\r\n\r\ngamma|three\r\n")
                                           << 0 << QByteArrayList{"|", "gamma|three"};
}

void LifecycleTest::deleteWritesTheFileAtOnce()
{
    QFETCH(QByteArray, dictionary);
    QFETCH(int, index);
    QFETCH(QByteArrayList, left);
    const std::string file = remember(dictionary);
    TForm1& w = launch(folder->path());
    QVERIFY(!w.del->isEnabled());
    QVERIFY(showEntry(w, index));
    QVERIFY(w.del->isEnabled());

    card.choose(1); // the next question
    deleteShown(w);
    QCOMPARE(dialogs->log, QStringList{kQuestion});
    QCOMPARE(folder->read<QByteArray>("words.txt"), fileOf(left));
    QCOMPARE(tableOf(w), left);
    QCOMPARE(w.words().Words[2], WordPair{}); // the slot past the new end is empty
    QCOMPARE(w.words().Words[3], WordPair{});
    QCOMPARE(w.del->Tag, 1);
    // The drill restarted with a new question from the shortened table.
    QVERIFY(w.Timer1->enabled());
    QCOMPARE(w.start->text(), QString("Halt"));
    QVERIFY(!w.del->isEnabled());
    QCOMPARE(w.drill().CurWord, 1);
    QCOMPARE(w.Label1->caption(), QString(left[1].split('|')[0]));
    QCOMPARE(w.Label2->caption(), QString());
    // No temporary file is left beside it; the settings file is not touched.
    QCOMPARE(QDir(qpath("")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"nivordo.ini", "words.txt"}));
    QCOMPARE(settings(), bytes(file) + "\ngerman\nleft over\n");
}

void LifecycleTest::deleteEveryEntryInTurn()
{
    remember();
    TForm1& w = launch(folder->path());
    QByteArrayList expected = tableOf(w);
    w.start->Click();
    while (w.words().WordCount > 0) {
        w.start->Click(); // stop on the question just asked
        expected.removeAt(w.drill().CurWord);
        deleteShown(w);
        QCOMPARE(folder->read<QByteArray>("words.txt"), fileOf(expected));
        QCOMPARE(tableOf(w), expected);
    }
    QCOMPARE(folder->read<QByteArray>("words.txt"), QByteArray("|\r\n"));
    QCOMPARE(dialogs->log.size(), 3);

    // Nothing is left to remove: the question does not come and nothing is written.
    w.start->Click();
    const QString before = identity(path("words.txt"));
    w.del->click();
    QCOMPARE(dialogs->log.size(), 3);
    QCOMPARE(w.words().WordCount, 0);
    QCOMPARE(identity(path("words.txt")), before);
}

void LifecycleTest::answeringNo_data()
{
    QTest::addColumn<bool>("deletedBefore");
    QTest::addRow("before any deletion") << false; // nothing is written
    QTest::addRow("after a deletion") << true;     // the file is written again, unchanged
}

void LifecycleTest::answeringNo()
{
    QFETCH(bool, deletedBefore);
    const std::string file = remember();
    TForm1& w = launch(folder->path());
    if (deletedBefore) {
        QVERIFY(showEntry(w, 1));
        deleteShown(w);
        w.start->Click();
    } else {
        QVERIFY(showEntry(w, 2));
    }
    const QByteArrayList entries = tableOf(w);
    const QByteArray content = folder->read<QByteArray>("words.txt");
    const QString before = identity(file);
    const QStringList files = QDir(qpath("")).entryList(QDir::Files | QDir::Hidden);

    dialogs->answerYesNo(false);
    w.del->click();
    QCOMPARE(dialogs->log.last(), kQuestion);
    QCOMPARE(tableOf(w), entries);
    QCOMPARE(folder->read<QByteArray>("words.txt"), content);
    QCOMPARE(identity(file) != before, deletedBefore);
    QCOMPARE(QDir(qpath("")).entryList(QDir::Files | QDir::Hidden), files);
    QCOMPARE(w.del->Tag, deletedBefore ? 1 : 0);
    QVERIFY(!w.Timer1->enabled()); // No does not restart the drill
    QVERIFY(w.del->isEnabled());
}

void LifecycleTest::deleteWithNothingToRemove_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("empty dictionary") << "empty dictionary";
    QTest::newRow("start-up Load cancelled") << "start-up Load cancelled";
    QTest::newRow("table replaced by Load") << "table replaced by Load";
    QTest::newRow("no question shown yet") << "no question shown yet";
}

void LifecycleTest::deleteWithNothingToRemove()
{
    QFETCH(QString, situation);
    const std::string file = remember(situation == "empty dictionary" ? "|\r\n" : kThreeWords);
    const std::string other = folder->write("other.txt", ";\r\nx;1\r\ny;2\r\n");
    if (situation == "start-up Load cancelled") {
        folder->write("nivordo.ini", bytes(path("gone.txt")) + "\r\ngerman\r\n");
        dialogs->answerFile(std::nullopt);
    }
    TForm1& w = launch(folder->path());
    if (situation == "table replaced by Load") {
        w.start->Click();
        w.start->Click();
        dialogs->answerFile(QString::fromStdString(other));
        w.Load1->Click();
    } else if (situation != "no question shown yet") {
        w.start->Click();
        w.start->Click();
    }
    const QByteArrayList entries = tableOf(w);
    const QStringList shown = dialogs->log;
    const QString fileBefore = identity(file);
    const QString otherBefore = identity(other);

    w.delClick(); // straight to the handler: the button's state must not be what protects
    QCOMPARE(dialogs->log, shown);
    QCOMPARE(tableOf(w), entries);
    QCOMPARE(w.del->Tag, 0);
    QCOMPARE(identity(file), fileBefore);
    QCOMPARE(identity(other), otherBefore);
}

void LifecycleTest::closeWritesSettingsAndNoSavedDeletionAgain_data()
{
    QTest::addColumn<CloseBy>("how");
    QTest::addColumn<bool>("deleted");
    QTest::addRow("close, nothing deleted") << CloseBy::CloseCall << false;
    QTest::addRow("Quit, nothing deleted") << CloseBy::QuitItem << false;
    QTest::addRow("Ctrl+Q, nothing deleted") << CloseBy::CtrlQ << false;
    QTest::addRow("close after a deletion") << CloseBy::CloseCall << true;
    QTest::addRow("Quit after a deletion") << CloseBy::QuitItem << true;
    QTest::addRow("Ctrl+Q after a deletion") << CloseBy::CtrlQ << true;
}

// Delete has written its deletion already: the close writes only the settings.
void LifecycleTest::closeWritesSettingsAndNoSavedDeletionAgain()
{
    QFETCH(CloseBy, how);
    QFETCH(bool, deleted);
    const std::string file = remember();
    TForm1& w = launch(folder->path());
    QVERIFY(showActive(w));
    if (deleted) {
        QVERIFY(showEntry(w, 0));
        deleteShown(w);
    }
    const QByteArray content = folder->read<QByteArray>("words.txt");
    const QString before = identity(file);

    QVERIFY(closeWindow(w, how));
    QCOMPARE(folder->read<QByteArray>("words.txt"), content);
    QCOMPARE(content, deleted ? fileOf({"beta|two", "gamma|three"}) : kThreeWords);
    QCOMPARE(identity(file), before);
    QCOMPARE(settings(), bytes(file) + "\r\ngerman\r\n");
}

void LifecycleTest::failedCloseKeepsWindowOpenAndRetries_data()
{
    QTest::addColumn<CloseBy>("how");
    QTest::addRow("close") << CloseBy::CloseCall;
    QTest::addRow("Quit") << CloseBy::QuitItem;
    QTest::addRow("Ctrl+Q") << CloseBy::CtrlQ;
}

void LifecycleTest::failedCloseKeepsWindowOpenAndRetries()
{
    QFETCH(CloseBy, how);
    const std::string file = remember(kThreeWords, "lists/words.txt");
    const QByteArray remembered = settings();
    TForm1& w = launch(folder->path());
    QVERIFY(showActive(w));
    QVERIFY(showEntry(w, 1));
    // The folder is moved away: the deletion cannot be saved, and waits for the close.
    QVERIFY(QDir().rename(qpath("lists"), qpath("moved")));
    deleteShownAndFail(w);
    QCOMPARE(dialogs->log.last(), QString("error: Invalid filename."));

    dialogs->answerError();
    dialogs->answerYesNo(false);
    QVERIFY(!closeWindow(w, how));
    QCOMPARE(dialogs->log.mid(dialogs->log.size() - 2),
             (QStringList{"error: Invalid filename.", kCloseAnyway}));
    QVERIFY(w.isVisible());
    QCOMPARE(settings(), remembered); // the settings step did not run
    QVERIFY(!QFileInfo::exists(qpath("lists")));
    QCOMPARE(tableOf(w), (QByteArrayList{"alpha|one", "gamma|three"}));

    QVERIFY(QDir().rename(qpath("moved"), qpath("lists")));
    QVERIFY(closeWindow(w, how));
    QCOMPARE(folder->read<QByteArray>("lists/words.txt"), fileOf({"alpha|one", "gamma|three"}));
    QCOMPARE(settings(), bytes(file) + "\r\ngerman\r\n");
}

void LifecycleTest::failedCloseClosesAnywayOnYes_data()
{
    QTest::addColumn<bool>("dictionaryFails");
    QTest::addRow("dictionary cannot be written") << true;
    QTest::addRow("settings cannot be written") << false;
}

// Yes gives up what failed and closes; what can still be written is written.
void LifecycleTest::failedCloseClosesAnywayOnYes()
{
    QFETCH(bool, dictionaryFails);
    const std::string file = remember(kThreeWords, "lists/words.txt");
    TForm1& w = launch(folder->path());
    QVERIFY(showActive(w));
    QVERIFY(showEntry(w, 1));
    if (dictionaryFails) {
        // Gone before the deletion could be saved: the close tries again.
        QVERIFY(QDir(qpath("lists")).removeRecursively());
        deleteShownAndFail(w);
    } else {
        deleteShown(w);
        QVERIFY(QFile::remove(qpath("nivordo.ini")));
        QVERIFY(QDir().mkpath(qpath("nivordo.ini")));
    }

    dialogs->answerError();
    dialogs->answerYesNo(true);
    QVERIFY(closeWindow(w, CloseBy::QuitItem));
    QCOMPARE(
        dialogs->log.mid(dialogs->log.size() - 2),
        (QStringList{dictionaryFails ? "error: Invalid filename." : "error: File access denied.",
                     kCloseAnyway}));
    if (dictionaryFails) {
        QVERIFY(!QFileInfo::exists(qpath("lists")));
        QCOMPARE(settings(), bytes(file) + "\r\ngerman\r\n");
    } else {
        QCOMPARE(folder->read<QByteArray>("lists/words.txt"), fileOf({"alpha|one", "gamma|three"}));
        QVERIFY(QFileInfo(qpath("nivordo.ini")).isDir());
    }
}

// The path is made absolute at start-up: a dialog that moves the working folder later does
// not make Delete write another file.
void LifecycleTest::relativeRememberedPathStaysTheSameFile()
{
    folder->write("lists/words.txt", kThreeWords);
    folder->write("langs/german", kGermanFile);
    folder->write("nivordo.ini", "lists/words.txt\r\ngerman\r\n");
    QVERIFY(QDir::setCurrent(qpath("")));
    TForm1& w = launch(folder->path());
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(path("lists/words.txt")));

    QVERIFY(QDir().mkpath(qpath("elsewhere/lists")));
    const QByteArray unrelated = "|\r\nunrelated|file\r\n";
    folder->write("elsewhere/lists/words.txt", unrelated);
    QVERIFY(QDir::setCurrent(qpath("elsewhere")));
    QVERIFY(showEntry(w, 1));
    deleteShown(w);

    QCOMPARE(folder->read<QByteArray>("lists/words.txt"), fileOf({"alpha|one", "gamma|three"}));
    QCOMPARE(folder->read<QByteArray>("elsewhere/lists/words.txt"), unrelated);
    QVERIFY(showActive(w));
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(settings(), bytes(path("lists/words.txt")) + "\r\ngerman\r\n");
}

// The settings file's lines cannot carry it: the run keeps it, the close says so once, and the
// settings keep the list remembered before, so that the next start opens that one.
void LifecycleTest::pathWithLineFeedIsNotRemembered()
{
    folder->write("langs/german", kGermanFile);
    const std::string previous = folder->write("previous.txt", kThreeWords);
    const QByteArray remembered = bytes(previous) + "\r\ngerman\r\n";
    folder->write("nivordo.ini", remembered);
    const std::string chosen = folder->write("two\nlines.txt", kThreeWords);
    folder->write("lines.txt", "|\r\nnot|chosen\r\n");
    TForm1& w = launch(folder->path());
    dialogs->answerFile(QString::fromStdString(chosen));
    w.Load1->Click();
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(chosen));
    QCOMPARE(w.words().WordCount, 3);
    QCOMPARE(settings(), remembered);

    QVERIFY(showEntry(w, 0));
    deleteShown(w);
    QCOMPARE(folder->read<QByteArray>("two\nlines.txt"), fileOf({"beta|two", "gamma|three"}));
    QVERIFY(showActive(w));
    dialogs->answerMessage();
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    const QString told =
        "message: " + QString::fromLatin1(entryOf(Text::PathNotRemembered).english);
    QCOMPARE(dialogs->log.count(told), 1);
    QCOMPARE(settings(), remembered);
    QCOMPARE(folder->read<QByteArray>("lines.txt"), QByteArray("|\r\nnot|chosen\r\n"));
    QCOMPARE(folder->read<QByteArray>("previous.txt"), kThreeWords);
}

// A settings file far larger than any real one counts as missing; a language name longer
// than a file name can be counts as a missing file and is shown short.
void LifecycleTest::hugeSettingsOrLanguageNameStartsAtOnce()
{
    const std::string file = folder->write("words.txt", kThreeWords);
    folder->write("nivordo.ini", bytes(file) + "\r\n" + QByteArray(10'000'000, 'g') + "\r\n");
    dialogs->answerFile(std::nullopt);
    launch(folder->path());
    QCOMPARE(dialogs->log, QStringList{"file"}); // no language: none is missing
    form.reset();

    const QByteArray longName(300'000, 'g');
    folder->write("nivordo.ini", bytes(file) + "\r\n" + longName + "\r\n");
    dialogs->answerMessage();
    TForm1& w = launch(folder->path());
    QCOMPARE(w.words().WordCount, 3);
    QCOMPARE(captions(w), kEnglish);
    const QString message = dialogs->log.last();
    QVERIFY(message.startsWith("message: No exists" + qpath("langs/").left(50)));
    QVERIFY2(message.size() < 300, qPrintable(QString::number(message.size())));
    QVERIFY(message.endsWith("ggg"));
}

void LifecycleTest::emptiedTableIsNeverSaved_data()
{
    QTest::addColumn<QString>("chosen"); // empty: the user cancels
    QTest::addColumn<QString>("error");
    QTest::addRow("Load cancelled") << QString() << QString();
    QTest::addRow("Load failed") << "missing.txt"
                                 << "error: File not found.";
    QTest::addRow("Load of a folder") << "folder.txt"
                                      << "error: File access denied.";
    QTest::addRow("Load of a UTF-16 list")
        << "unicode.txt"
        << "error: Unicode (UTF-16) dictionary: save it as UTF-8.";
}

void LifecycleTest::emptiedTableIsNeverSaved()
{
    QFETCH(QString, chosen);
    QFETCH(QString, error);
    const std::string file = remember();
    TForm1& w = launch(folder->path());
    QVERIFY(showActive(w));
    QVERIFY(showEntry(w, 1));
    deleteShown(w);
    w.start->Click();
    const QByteArray content = folder->read<QByteArray>("words.txt");
    QCOMPARE(content, fileOf({"alpha|one", "gamma|three"}));
    const QString before = identity(file);
    QVERIFY(QDir().mkpath(qpath("folder.txt")));
    folder->write("unicode.txt", QByteArray("\xFF\xFE|\0\r\0\n\0a\0|\0b\0", 14));

    dialogs->answerFile(chosen.isEmpty() ? std::nullopt : std::optional(qpath(chosen)));
    if (!error.isEmpty())
        dialogs->answerError();
    w.Load1->Click();
    if (!error.isEmpty())
        QCOMPARE(dialogs->log.last(), error);
    QCOMPARE(w.words().WordCount, 0);
    QCOMPARE(test::panelRead(w.StatusBar1), QString::fromStdString(file));

    // Delete asks nothing, also after a question from the empty table.
    const int shown = dialogs->log.size();
    w.del->click();
    w.start->Click();
    w.start->Click();
    w.del->click();
    QCOMPARE(dialogs->log.size(), shown);
    QCOMPARE(identity(file), before);

    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(folder->read<QByteArray>("words.txt"), content);
    QCOMPARE(identity(file), before);
    QCOMPARE(settings(), bytes(file) + "\r\ngerman\r\n");
}

// A deletion belongs to the list it was made in: a list loaded afterwards, and the first one
// loaded again, are only read and drilled, never written, by No or by the close.
void LifecycleTest::deletionBelongsToItsList()
{
    remember();
    const QByteArray otherText = ";rest\r\nx;1\r\n\r\ny;2\r\n\rlast";
    const std::string other = folder->write("other.txt", otherText);
    TForm1& w = launch(folder->path());
    QVERIFY(showActive(w));
    QVERIFY(showEntry(w, 0));
    deleteShown(w);
    w.start->Click();
    const QByteArray content = folder->read<QByteArray>("words.txt");
    const QString wordsBefore = identity(path("words.txt"));
    const QString otherBefore = identity(other);

    for (const std::string& list : {other, path("words.txt")}) {
        dialogs->answerFile(QString::fromStdString(list));
        w.Load1->Click();
        QCOMPARE(w.del->Tag, 0);
        QVERIFY(showEntry(w, 0));
        dialogs->answerYesNo(false);
        w.del->click();
    }
    QVERIFY(closeWindow(w, CloseBy::CloseCall));
    QCOMPARE(folder->read<QByteArray>("other.txt"), otherText);
    QCOMPARE(identity(other), otherBefore);
    QCOMPARE(folder->read<QByteArray>("words.txt"), content);
    QCOMPARE(identity(path("words.txt")), wordsBefore);
    QCOMPARE(settings(), bytes(path("words.txt")) + "\r\ngerman\r\n");
}

void LifecycleTest::outsideChange_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<Change>("how");
    QTest::addColumn<QByteArray>("after");  // the list's bytes afterwards
    QTest::addColumn<bool>("written");      // by the window, after the change
    QTest::addColumn<QStringList>("shown"); // by the trigger, after the change

    const QString notFound = "error: File not found.";
    const QString gone =
        QStringLiteral("message: ") + QString::fromLatin1(entryOf(Text::EntryGone).english);
    // Yes on beta in the list as read: the list as the other program left it, without beta.
    QTest::addRow("Yes, editor") << Trigger::Yes << Change::EditorRename
                                 << QByteArray(
                                        "|\r\nalpha|one\r\ngamma|drei\r\n|\r\ndelta|four\r\n")
                                 << true << QStringList{kQuestion};
    QTest::addRow("Yes, append") << Trigger::Yes << Change::AppendInPlace
                                 << fileOf({"alpha|one", "gamma|three", "delta|four"}) << true
                                 << QStringList{kQuestion};
    QTest::addRow("Yes, fix") << Trigger::Yes << Change::FixInPlace
                              << fileOf({"alpha|one", "gamma|THREE"}) << true
                              << QStringList{kQuestion};
    QTest::addRow("Yes, removed") << Trigger::Yes << Change::Removed << kNoFile << false
                                  << QStringList{kQuestion, notFound};
    QTest::addRow("Yes, renamed") << Trigger::Yes << Change::RenamedAway << kNoFile << false
                                  << QStringList{kQuestion, notFound};
    QTest::addRow("Yes, other list")
        << Trigger::Yes << Change::OtherList << kOtherList << false << QStringList{kQuestion, gone};

    // No after alpha was deleted and saved: nothing is left to remove, so nothing is written.
    const QByteArray saved = fileOf({"beta|two", "gamma|three"});
    const QByteArray edited = fileOf({"beta|two", "gamma|drei"}) + "\r\ndelta|four\r\n";
    const QByteArray appended = saved + "delta|four";
    const QByteArray fixed = fileOf({"beta|two", "gamma|THREE"});
    QTest::addRow("No, editor") << Trigger::NoAfterDeletion << Change::EditorRename << edited
                                << false << QStringList{kQuestion};
    QTest::addRow("No, append") << Trigger::NoAfterDeletion << Change::AppendInPlace << appended
                                << false << QStringList{kQuestion};
    QTest::addRow("No, fix") << Trigger::NoAfterDeletion << Change::FixInPlace << fixed << false
                             << QStringList{kQuestion};
    QTest::addRow("No, removed") << Trigger::NoAfterDeletion << Change::Removed << kNoFile << false
                                 << QStringList{kQuestion, notFound};
    QTest::addRow("No, renamed") << Trigger::NoAfterDeletion << Change::RenamedAway << kNoFile
                                 << false << QStringList{kQuestion, notFound};
    QTest::addRow("No, other list") << Trigger::NoAfterDeletion << Change::OtherList << kOtherList
                                    << false << QStringList{kQuestion};

    // The close after alpha was deleted and saved: the deletion is on disk, nothing is written.
    QTest::addRow("close, editor")
        << Trigger::Close << Change::EditorRename << edited << false << QStringList{};
    QTest::addRow("close, append")
        << Trigger::Close << Change::AppendInPlace << appended << false << QStringList{};
    QTest::addRow("close, fix") << Trigger::Close << Change::FixInPlace << fixed << false
                                << QStringList{};
    QTest::addRow("close, removed")
        << Trigger::Close << Change::Removed << kNoFile << false << QStringList{};
    QTest::addRow("close, renamed")
        << Trigger::Close << Change::RenamedAway << kNoFile << false << QStringList{};
    QTest::addRow("close, other list")
        << Trigger::Close << Change::OtherList << kOtherList << false << QStringList{};

    // The close after alpha's deletion could not be saved: the close saves it, into the list as
    // the other program left it.
    QTest::addRow("close pending, editor")
        << Trigger::CloseWithPendingDeletion << Change::EditorRename
        << QByteArray("|\r\nbeta|two\r\ngamma|drei\r\n|\r\ndelta|four\r\n") << true
        << QStringList{};
    QTest::addRow("close pending, append")
        << Trigger::CloseWithPendingDeletion << Change::AppendInPlace
        << fileOf({"beta|two", "gamma|three", "delta|four"}) << true << QStringList{};
    QTest::addRow("close pending, fix") << Trigger::CloseWithPendingDeletion << Change::FixInPlace
                                        << fixed << true << QStringList{};
    QTest::addRow("close pending, removed")
        << Trigger::CloseWithPendingDeletion << Change::Removed << kNoFile << false
        << QStringList{notFound, kCloseAnyway};
    QTest::addRow("close pending, renamed")
        << Trigger::CloseWithPendingDeletion << Change::RenamedAway << kNoFile << false
        << QStringList{notFound, kCloseAnyway};
    QTest::addRow("close pending, other list")
        << Trigger::CloseWithPendingDeletion << Change::OtherList << kOtherList << false
        << QStringList{gone};

    // The close after another list was loaded: neither list is written.
    QTest::addRow("close after Load, editor") << Trigger::CloseAfterLoad << Change::EditorRename
                                              << edited << false << QStringList{"file"};
    QTest::addRow("close after Load, append") << Trigger::CloseAfterLoad << Change::AppendInPlace
                                              << appended << false << QStringList{"file"};
    QTest::addRow("close after Load, fix")
        << Trigger::CloseAfterLoad << Change::FixInPlace << fixed << false << QStringList{"file"};
    QTest::addRow("close after Load, removed")
        << Trigger::CloseAfterLoad << Change::Removed << kNoFile << false << QStringList{"file"};
    QTest::addRow("close after Load, renamed") << Trigger::CloseAfterLoad << Change::RenamedAway
                                               << kNoFile << false << QStringList{"file"};
    QTest::addRow("close after Load, other list") << Trigger::CloseAfterLoad << Change::OtherList
                                                  << kOtherList << false << QStringList{"file"};
}

// Another program changes the list while the window holds it: Delete and the close write
// only a deletion, into the list as it is now, and never rewrite the other program's text.
void LifecycleTest::outsideChange()
{
    QFETCH(Trigger, trigger);
    QFETCH(Change, how);
    QFETCH(QByteArray, after);
    QFETCH(bool, written);
    QFETCH(QStringList, shown);
    const std::string file = remember();
    const QByteArray otherText = "|\r\nsun|Sonne\r\n";
    const std::string other = folder->write("other.txt", otherText);
    TForm1& w = launch(folder->path());
    QVERIFY(showActive(w));

    QVERIFY(showEntry(w, trigger == Trigger::Yes ? 1 : 0));
    if (trigger == Trigger::CloseWithPendingDeletion) {
        QVERIFY(QFile::rename(qpath("words.txt"), qpath("away.txt")));
        deleteShownAndFail(w);
        QVERIFY(QFile::rename(qpath("away.txt"), qpath("words.txt")));
    } else if (trigger != Trigger::Yes) {
        deleteShown(w);
        w.start->Click(); // stopped on the next question
    }
    const QByteArray before = folder->read<QByteArray>("words.txt");
    change(file, how);
    const QString changed = identity(file);
    const QString otherBefore = identity(other);
    dialogs->log.clear();

    for (const QString& box : shown) {
        if (box == kQuestion)
            dialogs->answerYesNo(trigger == Trigger::Yes);
        else if (box == kCloseAnyway)
            dialogs->answerYesNo(true);
        else if (box == "file")
            dialogs->answerFile(QString::fromStdString(other));
        else if (box.startsWith("error: "))
            dialogs->answerError();
        else
            dialogs->answerMessage();
    }
    switch (trigger) {
    case Trigger::Yes:
    case Trigger::NoAfterDeletion:
        w.del->click();
        break;
    case Trigger::CloseAfterLoad:
        w.Load1->Click();
        [[fallthrough]];
    case Trigger::Close:
    case Trigger::CloseWithPendingDeletion:
        QVERIFY(closeWindow(w, CloseBy::CloseCall));
        break;
    }

    QCOMPARE(dialogs->log, shown);
    QCOMPARE(folder->has("words.txt") ? folder->read<QByteArray>("words.txt") : kNoFile, after);
    QCOMPARE(identity(file) != changed, written);
    if (how == Change::RenamedAway)
        QCOMPARE(folder->read<QByteArray>("renamed.txt"), before);
    // The table goes on from what was written.
    if (trigger == Trigger::Yes && written) {
        QCOMPARE(fileOf(tableOf(w)), after);
        QVERIFY(w.Timer1->enabled());
    }
    QCOMPARE(folder->read<QByteArray>("other.txt"), otherText);
    QCOMPARE(identity(other), otherBefore);
    if (!w.isVisible()) {
        const std::string shownPath = trigger == Trigger::CloseAfterLoad ? other : file;
        QCOMPARE(settings(), bytes(shownPath) + "\r\ngerman\r\n");
    }
}

// Two windows on one list, each deleting a word: both deletions end up in the list, and
// neither window brings back the other's word, by No or at its close.
void LifecycleTest::twoWindowsOnOneListKeepBothDeletions()
{
    remember();
    TForm1& first = launch(folder->path());
    TForm1 second(*dialogs, folder->path(), platform::SaveCalls::real(), card.draw());
    QVERIFY(showEntry(first, 0));
    deleteShown(first);
    first.start->Click();
    QVERIFY(showEntry(second, 2));
    deleteShown(second);
    second.start->Click();
    QCOMPARE(folder->read<QByteArray>("words.txt"), fileOf({"beta|two"}));
    QCOMPARE(tableOf(second), QByteArrayList{"beta|two"});

    dialogs->answerYesNo(false);
    first.del->click();
    QCOMPARE(folder->read<QByteArray>("words.txt"), fileOf({"beta|two"}));
    // The second deletes again, after its own save: no other program's change.
    QVERIFY(showEntry(second, 0));
    deleteShown(second);
    QCOMPARE(folder->read<QByteArray>("words.txt"), QByteArray("|\r\n"));

    for (TForm1* w : {&first, &second}) {
        QVERIFY(showActive(*w));
        QVERIFY(closeWindow(*w, CloseBy::CloseCall));
    }
    QCOMPARE(folder->read<QByteArray>("words.txt"), QByteArray("|\r\n"));
    QCOMPARE(dialogs->log.count(kQuestion), 4);
}

void LifecycleTest::sessionEndSavesAsACloseWithoutAsking_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QByteArray>("after"); // the list's bytes afterwards
    QTest::newRow("after a Load") << "after a Load" << kThreeWords;
    QTest::newRow("deletion not saved yet")
        << "deletion not saved yet" << fileOf({"alpha|one", "gamma|three"});
    QTest::newRow("deletion not saved, list gone") << "deletion not saved, list gone" << kNoFile;
    QTest::newRow("deletion saved, list changed since")
        << "deletion saved, list changed since" << fileOf({"alpha|one", "gamma|three"}) + "x|y";
}

// A logout, a closed terminal or Ctrl+C ends the run as a close does, but asks nothing and
// shows nothing: a deletion not yet in the list is saved under the same rules, and the
// settings file gets both its lines, also when the list cannot be written.
void LifecycleTest::sessionEndSavesAsACloseWithoutAsking()
{
    QFETCH(QString, situation);
    QFETCH(QByteArray, after);
    const std::string file = remember();
    TForm1& w = launch(folder->path());
    QVERIFY(showActive(w));
    if (situation == "after a Load") {
        dialogs->answerFile(qpath("words.txt"));
        w.Load1->Click();
        QCOMPARE(settings(), bytes(file) + "\r\n"); // Load's first line alone
    } else {
        QVERIFY(showEntry(w, 1));
        const bool saved = situation.startsWith("deletion saved");
        if (!saved)
            QVERIFY(QFile::rename(qpath("words.txt"), qpath("away.txt")));
        if (saved)
            deleteShown(w);
        else
            deleteShownAndFail(w);
        if (situation == "deletion not saved yet")
            QVERIFY(QFile::rename(qpath("away.txt"), qpath("words.txt")));
        if (saved)
            test::rewriteInPlace(file,
                                 (folder->read<QByteArray>("words.txt") + "x|y").toStdString());
    }
    dialogs->log.clear();

    w.endSession();
    QCOMPARE(dialogs->log, QStringList());
    QCOMPARE(folder->has("words.txt") ? folder->read<QByteArray>("words.txt") : kNoFile, after);
    QCOMPARE(settings(), bytes(file) + "\r\ngerman\r\n");
}

QTEST_MAIN(LifecycleTest)
#include "lifecycle_test.moc"
