// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The drill follows its list: another program's changes to the file reach the table without a
// new Load, and the window says so without a dialog. Real files, the real watcher, on a clock
// that moves only when the test moves it.
#include "app/unit1.h"
#include "tests/support/file_bytes.h"
#include "tests/support/outside_edit.h"
#include "tests/support/store_entries.h"
#include "tests/support/test_watch_clock.h"
#include "tests/support/window_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

using namespace nivordo;
using platform::FollowPace;
using test::tableOf;

namespace {

// How long the system's notices of a change may take to arrive, for a busy machine: only a
// failing test waits it out.
constexpr int kNoticeTimeoutMs = 10000;

// Past any read that notices ask for: the quiet time after them, or the gap after the last
// read.
constexpr auto kPastTheRead = FollowPace::kCeiling;

const QByteArray kThree = ";\r\nalpha;one\r\nbeta;two\r\ngamma;three\r\n";

QString updated(int words)
{
    return QString::fromLatin1(entryOf(Text::ListUpdated).english).arg(words);
}

QString lost(const QString& why)
{
    return QString::fromLatin1(entryOf(Text::ListUnreadable).english).arg(why);
}

// A system that refuses every watch while `refuses` holds; a watch it takes tells only when the
// test emits noticed().
class StandInNotices : public ChangeNotices {
public:
    bool refuses = true;
    bool watch(const std::string&) override { return !refuses; }
    void unwatch(const std::string&) override {}
};

// A watch of `path` through a stand-in that refuses, on the test's clock, and what it told.
struct RefusedWatch {
    explicit RefusedWatch(const std::string& path)
        : notices(new StandInNotices), clock(new test::TestWatchClock),
          watch(nullptr, notices, clock), refused(&watch, &FileWatch::refused),
          told(&watch, &FileWatch::changed)
    {
        watch.follow(path);
    }
    StandInNotices* notices;     // the watch's
    test::TestWatchClock* clock; // the watch's
    FileWatch watch;
    QSignalSpy refused;
    QSignalSpy told;
};

} // namespace

using Change = std::function<void(const std::string& path)>;
Q_DECLARE_METATYPE(Change)

class ListWatchTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    std::string list;  // the loaded list's path
    QStringList heard; // what the window announced, oldest first

    // A window on kThree, announcing to a screen reader that hears every notification.
    TForm1& openWatched()
    {
        heard.clear();
        assistiveTechnology = test::alwaysListening([this](QAccessibleEvent* event) {
            heard << event->accessibleInterface()->text(QAccessible::Name);
        });
        TForm1& w = open(kThree);
        list = w.words().heldFile();
        return w;
    }

    // Waits for the system's notices of a change, the one wait in real time, then moves the
    // watch's clock past the read they ask for: true when the watch has then told a change
    // exactly `count` times in all, and its handler ran.
    bool toldTimes(const QSignalSpy& told, int count)
    {
        if (!QTest::qWaitFor([this] { return watchClock->wakeUp().has_value(); }, kNoticeTimeoutMs))
            return false;
        watchClock->advance(kPastTheRead);
        return told.size() == count;
    }

    // Takes the notices that the system has queued already, and moves the watch's clock past
    // any read they ask for. The system queues a notice as the change is made, so one pass of
    // the event loop takes every notice of what the test did.
    void runTheWatch()
    {
        QCoreApplication::processEvents();
        watchClock->advance(kPastTheRead);
    }

private slots:
    void init() { startWindowTest(); }
    void cleanup() { finishWindowTest(); }

    void changeByAnotherProgramBecomesTheTable_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArrayList>("entries");
        QTest::newRow("replace by rename") << Change([](const std::string& path) {
            test::replaceByRename(path, ";\r\nbeta;zwei\r\ndelta;vier\r\n");
        }) << QByteArrayList{"beta|zwei", "delta|vier"};
        QTest::newRow("rewrite in place") << Change([](const std::string& path) {
            test::rewriteInPlace(path, ";\r\nalpha;uno\r\nbeta;two\r\ngamma;three\r\n");
        }) << QByteArrayList{"alpha|uno", "beta|two", "gamma|three"};
        QTest::newRow("append") << Change([](const std::string& path) {
            test::rewriteInPlace(path, kThree.toStdString() + "delta;four\r\n");
        }) << QByteArrayList{"alpha|one", "beta|two", "gamma|three", "delta|four"};
        QTest::newRow("truncation")
            << Change([](const std::string& path) { std::filesystem::resize_file(path, 3); })
            << QByteArrayList{};
        QTest::newRow("save in several steps") << Change([](const std::string& path) {
            // As vim does: a backup by rename, the new file written, its mode set.
            std::filesystem::rename(path, path + "~");
            test::writeBytes(path, ";\r\nomega;end\r\n");
            std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
            std::filesystem::remove(path + "~");
        }) << QByteArrayList{"omega|end"};
    }

    // The table becomes the file, read once per change; the next question comes from it.
    void changeByAnotherProgramBecomesTheTable()
    {
        QFETCH(Change, change);
        QFETCH(QByteArrayList, entries);
        TForm1& w = openWatched();
        QSignalSpy told(w.ListWatch, &FileWatch::changed);
        const auto generation = w.words().generation();

        change(list);

        QVERIFY(toldTimes(told, 1));
        QCOMPARE(tableOf(w), entries);
        QCOMPARE(w.words().generation(), generation + 1);
        QCOMPARE(heard, QStringList{updated(int(entries.size()))});
        QCOMPARE(w.StatusBar1->currentMessage(), updated(int(entries.size())));
        // One change, one read: nothing more comes of it.
        runTheWatch();
        QCOMPARE(told.size(), 1);
        QVERIFY(!watchClock->wakeUp());
        QCOMPARE(w.words().generation(), generation + 1);

        card.choose(int(entries.size()) - 1);
        w.start->Click();
        QCOMPARE(w.Label1->caption(),
                 entries.isEmpty() ? QString() : QString(entries.last().split('|').first()));
        QCOMPARE(dialogs->problems(), QStringList());
    }

    // The card on display stays while the file changes under it: its answer comes, and Delete
    // removes that entry, wherever the new table holds it.
    void cardOnDisplayStaysAndDeleteFindsIt()
    {
        TForm1& w = openWatched();
        QSignalSpy told(w.ListWatch, &FileWatch::changed);
        card.choose(1);
        w.start->Click();
        QCOMPARE(w.Label1->caption(), QStringLiteral("beta"));

        test::replaceByRename(list, ";\r\nnew;neu\r\nalpha;one\r\ngamma;three\r\nbeta;two\r\n");
        QVERIFY(toldTimes(told, 1));
        QCOMPARE(w.Label1->caption(), QStringLiteral("beta"));
        w.Timer1Timer();
        QCOMPARE(w.Label2->caption(), QStringLiteral("two"));
        w.start->Click(); // stop

        dialogs->answerYesNo(true);
        w.del->Click();
        QCOMPARE(test::readBytes(list),
                 std::string(";\r\nnew;neu\r\nalpha;one\r\ngamma;three\r\n"));
        // The count the update told is past: the status bar names the list again.
        QCOMPARE(w.StatusBar1->currentMessage(), QString());
        // Its own save is no change to read again.
        QVERIFY(toldTimes(told, 2));
        QCOMPARE(tableOf(w), (QByteArrayList{"new|neu", "alpha|one", "gamma|three"}));
        QVERIFY(!heard.contains(updated(3)));
    }

    // The card on display that the other program removed keeps its answer; Delete then says
    // that it is no longer in the file.
    void cardRemovedByAnotherProgram()
    {
        TForm1& w = openWatched();
        QSignalSpy told(w.ListWatch, &FileWatch::changed);
        card.choose(1);
        w.start->Click();
        test::rewriteInPlace(list, ";\r\nalpha;one\r\ngamma;three\r\n");
        QVERIFY(toldTimes(told, 1));
        w.Timer1Timer();
        QCOMPARE(w.Label2->caption(), QStringLiteral("two"));
        w.start->Click(); // stop
        dialogs->answerMessage();
        w.del->Click();
        QCOMPARE(dialogs->log.last(),
                 "message: " + QString::fromLatin1(entryOf(Text::EntryGone).english));
        QCOMPARE(test::readBytes(list), std::string(";\r\nalpha;one\r\ngamma;three\r\n"));
    }

    void unreadableChangeKeepsTheTable_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("why");
        QTest::newRow("removed") << Change([](const std::string& path) {
            std::filesystem::remove(path);
        }) << "File not found";
        QTest::newRow("renamed away")
            << Change([](const std::string& path) { std::filesystem::rename(path, path + ".old"); })
            << "File not found";
        QTest::newRow("UTF-16") << Change([](const std::string& path) {
            test::replaceByRename(path, std::string("\xFF\xFE;\0\r\0\n\0a\0;\0b\0", 14));
        }) << "Unicode (UTF-16) dictionary: save it as UTF-8";
        QTest::newRow("too many words") << Change([](const std::string& path) {
            std::string file = ";\r\n";
            for (int i = 0; i <= WordStore::kTableSize; ++i)
                file += "x;" + std::to_string(i) + "\r\n";
            test::rewriteInPlace(path, file);
        }) << "Too many words: a dictionary holds at most 10000";
    }

    // A list that goes away or cannot be read: the table stays, the user is told once and
    // without a dialog, nothing is written; a file of that name that comes back is followed.
    void unreadableChangeKeepsTheTable()
    {
        QFETCH(Change, change);
        QFETCH(QString, why);
        TForm1& w = openWatched();
        QSignalSpy told(w.ListWatch, &FileWatch::changed);
        w.start->Click();

        change(list);
        QVERIFY(toldTimes(told, 1));
        QCOMPARE(tableOf(w), (QByteArrayList{"alpha|one", "beta|two", "gamma|three"}));
        QCOMPARE(w.StatusBar1->currentMessage(), lost(why));
        QCOMPARE(heard.count(lost(why)), 1);
        QVERIFY(w.Timer1->enabled());

        // More noise in the folder: not told again.
        test::writeBytes(list + ".other", "x");
        QVERIFY(toldTimes(told, 2));
        QCOMPARE(heard.count(lost(why)), 1);

        test::replaceByRename(list, ";\r\nback;zurück\r\n");
        QVERIFY(toldTimes(told, 3));
        QCOMPARE(tableOf(w), QByteArrayList{"back|zurück"});
        QCOMPARE(w.StatusBar1->currentMessage(), updated(1));
        // Followed again, also in place.
        test::rewriteInPlace(list, ";\r\nback;zurück\r\nagain;wieder\r\n");
        QVERIFY(toldTimes(told, 4));
        QCOMPARE(tableOf(w).size(), 2);
        QCOMPARE(dialogs->problems(), QStringList());
    }

    void reReadWhileTheQuestionIsOpen_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QByteArray>("now"); // what another program makes of the list meanwhile
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QByteArray>("after"); // the list afterwards
        QTest::addColumn<bool>("gone");
        // The other program writes LF line ends: a rewrite of its text would show.
        const QByteArray withoutBeta = ";\nalpha;one\ngamma;three\n";
        const QByteArray moved = ";\ngamma;three\nalpha;one\nbeta;two\n";
        const QByteArray corrected = ";\nalpha;one\nbeta;two (fixed)\ngamma;three\n";
        QTest::newRow("card removed") << 1 << withoutBeta << true << withoutBeta << true;
        QTest::newRow("card moved")
            << 1 << moved << true << QByteArray(";\r\ngamma;three\r\nalpha;one\r\n") << false;
        QTest::newRow("card corrected") << 1 << corrected << true << corrected << true;
        QTest::newRow("last entry removed")
            << 2 << QByteArray(";\nalpha;one\nbeta;two\n") << true
            << QByteArray(";\nalpha;one\nbeta;two\n") << true;
        QTest::newRow("No after the card moved") << 1 << moved << false << moved << false;
    }

    // Another program changes the list while Delete's question is open, and the window reads it
    // again: the answer goes to the entry the question named, as the list is now.
    void reReadWhileTheQuestionIsOpen()
    {
        QFETCH(int, card);
        QFETCH(QByteArray, now);
        QFETCH(bool, yes);
        QFETCH(QByteArray, after);
        QFETCH(bool, gone);
        TForm1& w = openWatched();
        QSignalSpy told(w.ListWatch, &FileWatch::changed);
        this->card.choose(card);
        w.start->Click();
        w.start->Click(); // stop

        dialogs->answerYesNo(yes, [&] {
            test::rewriteInPlace(list, now.toStdString());
            QVERIFY(toldTimes(told, 1));
        });
        if (gone)
            dialogs->answerMessage();
        w.del->Click();

        QCOMPARE(QByteArray::fromStdString(test::readBytes(list)), after);
        const QString entryGone =
            "message: " + QString::fromLatin1(entryOf(Text::EntryGone).english);
        QCOMPARE(dialogs->log.contains(entryGone), gone);
        const QStringList named = {"alpha – one", "beta – two", "gamma – three"};
        QCOMPARE(dialogs->questionDetails, QStringList{named[card]});
    }

    // A new Load follows the new list only.
    void loadFollowsTheNewList()
    {
        TForm1& w = openWatched();
        const std::string other = folder->write("other.txt", QByteArray(";\r\nx;y\r\n"));
        dialogs->answerFile(QString::fromStdString(other));
        w.Load1->Click();
        QSignalSpy told(w.ListWatch, &FileWatch::changed);
        test::rewriteInPlace(other, ";\r\nx;y\r\nz;w\r\n");
        QVERIFY(toldTimes(told, 1));
        QCOMPARE(tableOf(w), (QByteArrayList{"x|y", "z|w"}));
        std::filesystem::remove(list);
        runTheWatch();
        QCOMPARE(w.StatusBar1->currentMessage(), updated(2));
        QCOMPARE(heard, QStringList{updated(2)});
    }

    // A refused watch is said once, and the file is looked at instead: a change is told, an
    // untouched file is not.
    void refusedWatchLooksAtTheFile()
    {
        const std::string path = folder->write("list.txt", kThree);
        RefusedWatch w(path);
        auto& [notices, clock, watch, refused, told] = w;
        QCOMPARE(refused.size(), 1);
        watch.follow(path); // Load again: refused again, but already said
        QCOMPARE(refused.size(), 1);

        test::rewriteInPlace(path, kThree.toStdString() + "delta;four\r\n");
        // Seen at the next look, told once the quiet time after it is over.
        clock->advance(FileWatch::kPoll);
        QCOMPARE(told.size(), 0);
        clock->advance(FollowPace::kQuiet);
        QCOMPARE(told.size(), 1);
        clock->advance(3 * FileWatch::kPoll);
        QCOMPARE(told.size(), 1);
        // The same size and bytes, another file: still a change.
        test::replaceByRename(path, kThree.toStdString() + "delta;four\r\n");
        clock->advance(FileWatch::kPoll + kPastTheRead);
        QCOMPARE(told.size(), 2);
        std::filesystem::remove(path);
        clock->advance(FileWatch::kPoll + kPastTheRead);
        QCOMPARE(told.size(), 3);
        QCOMPARE(refused.size(), 1);
    }

    // Each Load tries the watch again: once the system takes it, the looks end; refused
    // again later, it is said again.
    void watchTriedAgainAtEachLoad()
    {
        const std::string path = folder->write("list.txt", kThree);
        RefusedWatch w(path);
        auto& [notices, clock, watch, refused, told] = w;
        QCOMPARE(refused.size(), 1);

        notices->refuses = false;
        watch.follow(path);
        test::rewriteInPlace(path, kThree.toStdString() + "delta;four\r\n");
        clock->advance(3 * FileWatch::kPoll);
        QCOMPARE(told.size(), 0); // only the stand-in's notices tell now
        QVERIFY(!clock->wakeUp());
        emit notices->noticed();
        clock->advance(FollowPace::kQuiet);
        QCOMPARE(told.size(), 1);

        notices->refuses = true;
        watch.follow(path);
        QCOMPARE(refused.size(), 2);
    }

    // Qt's own warning that the system refused a watch (its file dialog's) stays off standard
    // error; every other message passes.
    void refusedWatchWarningStaysQuiet()
    {
        static QStringList passed;
        passed.clear();
        const QtMessageHandler testsOwn =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                      const QString& message) { passed << message; });
        keepRefusedWatchesQuiet();
        qErrnoWarning(ENOSPC, "inotify_add_watch(%s) failed:", "/home/ann/lists");
        qWarning("QFileSystemWatcher: an unrelated warning");
        qInstallMessageHandler(testsOwn);
        QCOMPARE(passed, QStringList{"QFileSystemWatcher: an unrelated warning"});
    }

    // The window says it in the status bar and to a screen reader, in the chosen language.
    void refusedWatchIsSaid()
    {
        TForm1& w = openWatched();
        emit w.ListWatch->refused();
        QCOMPARE(heard, QStringList());
        QCoreApplication::processEvents();
        const QString said = QString::fromLatin1(entryOf(Text::ChangesPolled).english);
        QCOMPARE(w.StatusBar1->currentMessage(), said);
        QCOMPARE(heard, QStringList{said});
    }
};

QTEST_MAIN(ListWatchTest)
#include "list_watch_test.moc"
