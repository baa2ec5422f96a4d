// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Word lists and language files in legacy code pages, as the window shows them, and their
// bytes kept through Delete and close.
#include "tests/support/language_samples.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/window_fixture.h"

#include <QTest>
#include <memory>

using namespace nivordo;

namespace {

// The foreign words of a sample, in file order (the part before the separator).
QStringList leftParts(const std::string& list)
{
    QStringList words;
    for (const QString& line : QString::fromStdString(list).split('\n', Qt::SkipEmptyParts))
        words << line.section(';', 0, 0);
    return words;
}

// "Ёж" (hedgehog) alone is too little for the detector to tell its code page.
const QByteArray kUnsureList =
    QByteArray::fromStdString(test::encodeAs("WINDOWS-1251", ";\r\nЁж;hedgehog\r\n"));

} // namespace

class CodePageWindowTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    std::unique_ptr<test::ScopedEnvironment> lcAll;

    // The answer phase for entry `index`, reversed, so that Label2 shows its left part: a
    // drill started on that card and stopped again after its answer.
    QString shownLeftPart(TForm1& w, int index)
    {
        w.reverse->Tag = 1;
        card.choose(index);
        w.start->Click();
        w.Timer1Timer();
        const QString shown = w.Label2->caption();
        w.start->Click();
        return shown;
    }

private slots:
    void init()
    {
        // A locale whose code page is none of the samples': the detector alone decides.
        lcAll = std::make_unique<test::ScopedEnvironment>("LC_ALL", "C");
        startWindowTest();
    }
    void cleanup()
    {
        finishWindowTest();
        lcAll.reset();
    }

    void samplesShowTheirLetters_data();
    void samplesShowTheirLetters();
    void unsureListIsSettledByTheLocale_data();
    void unsureListIsSettledByTheLocale();
    void languageFileInWindows1251();
    void missingLanguageFileNamedInWindows1251();
    void deleteAndCloseKeepWindows1251Bytes();
    void byteOrderMarkListShowsUtf8();
};

void CodePageWindowTest::samplesShowTheirLetters_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("list");
    for (const test::LanguageSample& sample : test::languageSamples())
        QTest::addRow("%s %s", sample.name, sample.codePage)
            << QString(sample.codePage) << QString(sample.list);
}

void CodePageWindowTest::samplesShowTheirLetters()
{
    QFETCH(QString, codePage);
    QFETCH(QString, list);
    const std::string text = ";\n" + list.toStdString();
    const std::string bytes = test::encodeAs(codePage.toLatin1().constData(), test::withCrLf(text));
    TForm1& w = open(QByteArray::fromStdString(bytes));
    const QStringList expected = leftParts(list.toStdString());
    QCOMPARE(w.words().WordCount, expected.size());
    QVERIFY(expected.size() >= 12);

    card.choose(5);
    w.start->Click();
    QCOMPARE(w.Label1->caption(), expected[5]);
    QCOMPARE(w.Label1->accessibleName(), expected[5]);
    w.start->Click();
    QStringList shown;
    for (int i = 0; i < w.words().WordCount; ++i)
        shown << shownLeftPart(w, i);
    QCOMPARE(shown, expected);
    // The table keeps the bytes; only the screen decodes.
    QCOMPARE(QByteArray::fromStdString(w.words().serialize()), QByteArray::fromStdString(bytes));
}

void CodePageWindowTest::unsureListIsSettledByTheLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addRow("Russian") << QByteArray("ru_RU.UTF-8") << QString("Ёж");
    QTest::addRow("Ukrainian, from LANG") << QByteArray() << QString("Ёж");
    QTest::addRow("German") << QByteArray("de_DE.UTF-8") << QString("¨æ");
}

void CodePageWindowTest::unsureListIsSettledByTheLocale()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, shown);
    lcAll->set(locale.isEmpty() ? std::nullopt : std::optional(locale.toStdString()));
    const test::ScopedEnvironment messages("LC_MESSAGES", std::nullopt);
    const test::ScopedEnvironment lang("LANG", "uk_UA.UTF-8");
    TForm1& w = open(kUnsureList);
    QCOMPARE(shownLeftPart(w, 0), shown);
}

void CodePageWindowTest::languageFileInWindows1251()
{
    const std::string file = test::encodeAs(
        "WINDOWS-1251", "[russian]\r\nFile=Файл\r\nHelp=Справка\r\nLoad...=Открыть...\r\n"
                        "Quit=Выход\r\nStart=Старт\r\nStop=Стоп\r\nDelete=Удалить\r\n"
                        "Reverse=Наоборот\r\nLanguage...=Язык...\r\nAbout...=О программе...\r\n");
    TForm1& w = open(";\r\ndog;cat\r\n", "russian", QByteArray::fromStdString(file));
    QCOMPARE(w.File1->menuAction()->text(), QString("Файл"));
    QCOMPARE(w.Help1->menuAction()->text(), QString("Справка"));
    QCOMPARE(w.Load1->text(), QString("Открыть..."));
    QCOMPARE(w.Language1->text(), QString("Язык..."));
    QCOMPARE(w.About->text(), QString("О программе..."));
    QCOMPARE(w.start->text(), QString("Старт"));
    QCOMPARE(w.del->text(), QString("Удалить"));
    QCOMPARE(w.reverse->text(), QString("Наоборот"));
    w.start->Click();
    QCOMPARE(w.start->text(), QString("Стоп"));
    // Each lookup decides afresh: the file rewritten in UTF-8 shows just as right.
    folder->write("langs/russian", "[russian]\r\nStart=Поехали\r\nStop=Стоп\r\n");
    w.start->Click();
    QCOMPARE(w.start->text(), QString("Поехали"));
}

void CodePageWindowTest::missingLanguageFileNamedInWindows1251()
{
    lcAll->set("ru_RU.UTF-8");
    // Only the settings file can name it in those bytes: the language dialog gives UTF-8.
    const std::string name = test::encodeAs("WINDOWS-1251", "русский");
    const std::string list = folder->write("words.txt", ";\r\ndog;cat\r\n");
    folder->write("nivordo.ini", list + "\r\n" + name + "\r\n");
    dialogs->answerMessage();
    launch(folder->path());
    QCOMPARE(dialogs->log.last(),
             "message: No exists" + QString::fromStdString(folder->file("langs/русский")));
}

void CodePageWindowTest::deleteAndCloseKeepWindows1251Bytes()
{
    const std::string list = ";\n" + std::string(test::languageSamples()[0].list);
    const std::string bytes = test::encodeAs("WINDOWS-1251", test::withCrLf(list));
    // The file's own name is in windows-1251 too, and so is the settings file that names it.
    const std::string name = test::encodeAs("WINDOWS-1251", "слова.txt");
    const std::string file = folder->write(name, bytes);
    folder->write("langs/english", "[english]\r\n");
    const QByteArray settings = QByteArray::fromStdString(file) + "\r\nenglish\r\n";
    folder->write("nivordo.ini", settings);
    TForm1& w = launch(folder->path());
    QCOMPARE(w.words().listPath(), file);

    card.choose(2); // "дом;house"
    w.start->Click();
    w.start->Click();
    dialogs->answerYesNo(true);
    w.del->click();
    std::string expected = bytes;
    const std::string deleted = test::encodeAs("WINDOWS-1251", "дом;house\r\n");
    expected.erase(expected.find(deleted), deleted.size());
    QCOMPARE(folder->read<QByteArray>(name), QByteArray::fromStdString(expected));
    QCOMPARE(shownLeftPart(w, 2), QString("окно"));

    w.show();
    QVERIFY(w.close());
    QCOMPARE(folder->read<QByteArray>(name), QByteArray::fromStdString(expected));
    QCOMPARE(folder->read<QByteArray>("nivordo.ini"), settings);
}

void CodePageWindowTest::byteOrderMarkListShowsUtf8()
{
    TForm1& w = open("\xEF\xBB\xBF\r\nсобака\xEF"
                     "dog\r\n");
    QCOMPARE(w.words().Separator, '\xEF');
    QCOMPARE(w.words().WordCount, 1);
    QCOMPARE(shownLeftPart(w, 0), QString("собака"));
}

QTEST_MAIN(CodePageWindowTest)
#include "code_page_window_test.moc"
