// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Delete's save while another process holds the list's lock, as a hung Nivordo would: the
// window keeps answering, the save follows once the lock is free, the user is told after the
// bounded wait, and neither the close nor a session's end drops the deletion. The wait's clock
// stands still until a test moves it.
#include "app/unit1.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_injection.h"
#include "tests/support/file_bytes.h"
#include "tests/support/window_fixture.h"

#include <QTest>
#include <memory>
#include <string>

using namespace nivordo;
using test::tableOf;

namespace {

// Far beyond a retry, for a busy machine: only a failing test waits it out.
constexpr int kSavedTimeoutMs = 10000;

const QByteArray kThree = ";\r\nalpha;one\r\nbeta;two\r\ngamma;three\r\n";
const std::string kWithoutBeta = ";\r\nalpha;one\r\ngamma;three\r\n";

QString english(Text text)
{
    return QString::fromLatin1(entryOf(text).english);
}

} // namespace

class SaveWaitTest : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    std::unique_ptr<test::PlannedCalls> calls;
    std::string list;
    QStringList heard; // what the window announced, oldest first

    // Everything the window announced, in order: what one handler says is spoken as one.
    QString announced() const { return heard.join('\n'); }

    // A window on kThree whose saves wait on a clock of the test's, announcing as to a screen
    // reader; beta on display, the drill stopped.
    TForm1& openOnBeta()
    {
        calls = std::make_unique<test::PlannedCalls>();
        saveCalls = calls.get();
        heard.clear();
        assistiveTechnology = test::alwaysListening([this](QAccessibleEvent* event) {
            heard << event->accessibleInterface()->text(QAccessible::Name);
        });
        TForm1& w = open(kThree);
        list = w.words().heldFile();
        card.choose(1);
        w.start->Click();
        w.start->Click();
        return w;
    }

    // Yes on beta while the lock is held: the window goes on at once and says that the save
    // waits; the file is as it was.
    void deleteWhileHeld(TForm1& w)
    {
        dialogs->answerYesNo(true);
        w.del->Click();
        QCOMPARE(w.StatusBar1->currentMessage(), english(Text::SaveWaits));
        QVERIFY(announced().contains(english(Text::SaveWaits)));
        QCOMPARE(test::readBytes(list), kThree.toStdString());
        QCOMPARE(tableOf(w), (QByteArrayList{"alpha|one", "gamma|three"}));
        QVERIFY(w.Timer1->enabled()); // the drill runs on
        QCOMPARE(w.del->Tag, 1);
    }

private slots:
    void init() { startWindowTest(); }
    void cleanup() { finishWindowTest(); }

    // The window answers keys and its timers while the save waits; once the lock is free the
    // save runs, the deletion is announced and the status bar names the list again.
    void saveFollowsWhenTheLockIsFree()
    {
        TForm1& w = openOnBeta();
        test::HeldLock holder(list);
        deleteWhileHeld(w);

        const int pace = w.TrackBar1->value();
        QTest::keyClick(w.TrackBar1, Qt::Key_Left);
        QCOMPARE(w.TrackBar1->value(), pace - 1);
        QTest::qWait(200); // several retries, all of them refused
        QCOMPARE(test::readBytes(list), kThree.toStdString());
        QCOMPARE(w.StatusBar1->currentMessage(), english(Text::SaveWaits));

        holder.release();
        QVERIFY(QTest::qWaitFor([&] { return test::readBytes(list) == kWithoutBeta; },
                                kSavedTimeoutMs));
        QCOMPARE(w.StatusBar1->currentMessage(), QString());
        QVERIFY(announced().contains(english(Text::WordDeleted).arg("beta – two")));
        QCOMPARE(announced().count(english(Text::SaveWaits)), 1);
        QVERIFY(!w.LockRetry->enabled());
    }

    // Two deletions while the lock is held: one save writes both, and each word is told.
    void everyWordDeletedDuringTheWaitIsTold()
    {
        TForm1& w = openOnBeta();
        test::HeldLock holder(list);
        deleteWhileHeld(w); // the drill asks gamma now
        w.start->Click();
        dialogs->answerYesNo(true);
        w.del->Click();
        QCOMPARE(tableOf(w), QByteArrayList{"alpha|one"});

        holder.release();
        QVERIFY(QTest::qWaitFor([&] { return test::readBytes(list) == ";\r\nalpha;one\r\n"; },
                                kSavedTimeoutMs));
        QVERIFY(announced().contains(english(Text::WordDeleted).arg("beta – two")));
        QVERIFY(announced().contains(english(Text::WordDeleted).arg("gamma – three")));
    }

    // After the bounded wait the user is told as before; the deletion stays pending, and the
    // close writes it although the lock is still held.
    void closeWritesAnywayAfterTheWaitGaveUp()
    {
        TForm1& w = openOnBeta();
        test::HeldLock holder(list);
        deleteWhileHeld(w);

        dialogs->answerError();
        calls->clockNow += calls->lockWait();
        QVERIFY(QTest::qWaitFor([&] { return !dialogs->errors.isEmpty(); }, kSavedTimeoutMs));
        QCOMPARE(dialogs->log.last(), "error: " + english(Text::SaveLocked) + ".");
        QVERIFY(!w.LockRetry->enabled());
        QCOMPARE(w.StatusBar1->currentMessage(), QString());
        QCOMPARE(test::readBytes(list), kThree.toStdString());

        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(test::readBytes(list), kWithoutBeta);
    }

    // A session's end during the wait writes the deletion anyway, with what another program
    // added meanwhile, and asks nothing.
    void sessionEndDuringTheWaitWritesTheDeletion()
    {
        TForm1& w = openOnBeta();
        test::HeldLock holder(list);
        deleteWhileHeld(w);
        test::writeBytes(list, kThree.toStdString() + "delta;four\r\n");

        w.endSession();

        QCOMPARE(test::readBytes(list), kWithoutBeta + "delta;four\r\n");
        QVERIFY(!w.LockRetry->enabled());
        QCOMPARE(dialogs->log, QStringList{"yesno: Delete | You realy want to delete this word?"});
    }

    void loadWritesThePendingDeletionFirst_data()
    {
        QTest::addColumn<bool>("waitGaveUp");
        QTest::newRow("while the save waits") << false;
        QTest::newRow("after the wait gave up") << true;
    }

    // Load while a deletion is not in the file yet, its save still waiting or given up: the
    // deletion belongs to the list it was made in, and is written there before another list
    // is chosen, also when the dialog is then cancelled.
    void loadWritesThePendingDeletionFirst()
    {
        QFETCH(bool, waitGaveUp);
        TForm1& w = openOnBeta();
        test::HeldLock holder(list);
        deleteWhileHeld(w);
        if (waitGaveUp) {
            dialogs->answerError();
            calls->clockNow += calls->lockWait();
            QVERIFY(QTest::qWaitFor([&] { return !dialogs->errors.isEmpty(); }, kSavedTimeoutMs));
            QVERIFY(!w.LockRetry->enabled());
        }
        dialogs->answerFile(std::nullopt);

        w.Load1->Click();

        QCOMPARE(test::readBytes(list), kWithoutBeta);
        QVERIFY(!w.LockRetry->enabled());
    }
};

QTEST_MAIN(SaveWaitTest)
#include "save_wait_test.moc"
