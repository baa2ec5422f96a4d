// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Start-up after a run that was killed while it saved: an update in place cut short is finished
// before the dictionary is read, and the user is told; temporary files of killed saves go.
#include "app/unit1.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/store_entries.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"

#include <QTest>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <memory>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace nivordo;

namespace {

// The tests set up what a killed run leaves, queue answers for the boxes they expect, start the
// window and compare the log of boxes and the files. remember() has to come first, since it makes
// the list that leaveTornUpdate() then tears. The pending copy goes into pending(), which the
// started program finds through XDG_STATE_HOME. Boxes come up inside launch(), so their answers
// must be queued before it.
const std::string kOld = ";\r\nalpha;one\r\nbeta;two\r\ngamma;three\r\n" + std::string(9000, 'x');
// The list after "beta" was deleted; long enough for several writes.
std::string newList()
{
    std::string bytes = ";\r\nalpha;one\r\ngamma;three\r\n";
    // With the two entries above, these 1000 make the 1002 that the tests expect as WordCount; a
    // change here has to be made there too.
    for (int i = 0; i < 1000; ++i)
        bytes += "word" + std::to_string(i) + ";Wort" + std::to_string(i) + "\r\n";
    return bytes;
}

// A file that may not be written while this lives: immutable for root, who may write any file
// with write permission or none, read-only for anyone else.
class Unwritable {
public:
    explicit Unwritable(std::string path) : path_(std::move(path)) { set(true); }
    ~Unwritable() { set(false); }
    // The destructor of a copy would lift the protection while the first object still counts on
    // it.
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

private:
    void set(bool unwritable) const
    {
        // Lifting sets mode 0644 whatever the mode was before, so use this only on files the test
        // made itself.
        if (::geteuid() != 0) {
            ::chmod(path_.c_str(), unwritable ? 0444 : 0644);
            return;
        }
        // Opening for reading is enough for both flag calls, and lifting depends on it: an
        // immutable file cannot be opened for writing.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            throw std::runtime_error("cannot read the flags of " + path_);
        // FS_IOC_SETFLAGS replaces the whole set, so the flags just read go back with only this
        // bit changed.
        flags = unwritable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        if (!set)
            throw std::runtime_error("cannot set the flags of " + path_);
    }

    std::string path_;
};

} // namespace

class InterruptedSaveWindowTest : public QObject, public test::WindowFixture {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> state; // the user's state folder, XDG_STATE_HOME
    std::unique_ptr<test::ScopedEnvironment> stateHome;

    std::string pending() const { return state->file("nivordo"); }

    // What the previous run left: words.txt, with a second hard link, remembered.
    std::string remember()
    {
        test::rememberRun(*folder, QByteArray::fromStdString(kOld), "english", "[english]\r\n");
        const std::string path = folder->file("words.txt");
        // A new file renamed over words.txt would leave the second name with the old bytes; only
        // an update in place keeps both names on one file.
        std::filesystem::create_hard_link(path, folder->file("second-name.txt"));
        return path;
    }

private slots:
    void init()
    {
        startWindowTest();
        state = std::make_unique<test::TempDir>();
        stateHome = std::make_unique<test::ScopedEnvironment>("XDG_STATE_HOME", state->path());
    }
    void cleanup()
    {
        // The window goes first, while XDG_STATE_HOME still names the test's folder.
        form.reset();
        stateHome.reset();
        finishWindowTest();
    }

    void updateCutShortIsFinishedBeforeTheListIsRead()
    {
        const std::string path = remember();
        test::leaveTornUpdate(path, kOld, newList(), pending());
        dialogs->answerMessage();

        TForm1& w = launch(folder->path());

        // The whole log is compared, so a second box would fail the test as well.
        QCOMPARE(dialogs->log, QStringList{"message: An interrupted save of " +
                                           QString::fromStdString(path) + " was finished."});
        QCOMPARE(folder->read("words.txt"), newList());
        QCOMPARE(w.words().WordCount, 1002);
        QCOMPARE(test::entriesOf(w.words()).front(),
                 (std::pair<std::string, std::string>{"alpha", "one"}));
        // A copy left behind would make the next start find a pending save again.
        QVERIFY(!test::hasPendingCopy(pending()));
    }

    // Told in the language the last run had chosen, the one start-up applies next.
    void toldInTheRememberedLanguage()
    {
        const std::string path = remember();
        // The key under [english] takes the place of the built-in sentence, and %1 receives the
        // path of the list.
        folder->write("langs/english", "[english]\r\nInterruptedSaveFinished=Fertig: %1\r\n");
        test::leaveTornUpdate(path, kOld, newList(), pending());
        dialogs->answerMessage();

        launch(folder->path());

        QCOMPARE(dialogs->log, QStringList{"message: Fertig: " + QString::fromStdString(path)});
    }

    void listChangedSinceIsLeftAsItIs()
    {
        const std::string path = remember();
        test::leaveTornUpdate(path, kOld, newList(), pending());
        // Written after the tear, so the bytes are neither the old list nor a part-written new
        // one; finishing the save now would destroy the edit.
        folder->write("words.txt", ";\r\nedited;by hand\r\n");
        dialogs->answerMessage();

        TForm1& w = launch(folder->path());

        QCOMPARE(dialogs->log,
                 QStringList{"message: An interrupted save of " + QString::fromStdString(path) +
                             " was not finished: the file was changed since."});
        QCOMPARE(folder->read("words.txt"), ";\r\nedited;by hand\r\n");
        QCOMPARE(w.words().WordCount, 1);
    }

    // A pending copy that others could have planted is never acted on; the start says so once.
    void pendingSaveInAFolderOthersMayWriteIsIgnored()
    {
        const std::string path = remember();
        test::leaveTornUpdate(path, kOld, newList(), pending());
        const std::string torn = folder->read("words.txt");
        // Opened to everyone only after the copy lies inside, so the folder's mode is what makes
        // the program refuse. The torn bytes were read before the start to show that the list is
        // not written.
        std::filesystem::permissions(pending(), std::filesystem::perms::all);
        dialogs->answerMessage();

        launch(folder->path());

        QCOMPARE(dialogs->log,
                 QStringList{"message: A pending save in " + QString::fromStdString(pending()) +
                             " was ignored: other users may write in the folder."});
        QCOMPARE(folder->read("words.txt"), torn);
        // Ignored also means not deleted: the one file is still there.
        QCOMPARE(test::namesIn(pending()).size(), size_t(1));
    }

    void finishingThatFailsIsReportedAndTriedAgainNextTime()
    {
        const std::string path = remember();
        test::leaveTornUpdate(path, kOld, newList(), pending());
        const QString name = QString::fromStdString(path);
        {
            // Root is stopped by the immutable flag with EPERM, others by the mode with EACCES;
            // both are reported as "File access denied", so one expected text serves either user.
            const Unwritable unwritable(path);
            dialogs->answerError();

            launch(folder->path());

            QCOMPARE(dialogs->log, QStringList{"error: An interrupted save of " + name +
                                               " could not be finished (File access denied); "
                                               "it is tried again at the next start."});
            QVERIFY(test::hasPendingCopy(pending()));
            // The first window ends before the brace makes the file writable again, so only the
            // second start can finish the save.
            form.reset();
        }
        // Without this the error of the first start would still stand before the message in the
        // comparison below.
        dialogs->log.clear();
        dialogs->answerMessage();

        TForm1& w = launch(folder->path());

        QCOMPARE(dialogs->log,
                 QStringList{"message: An interrupted save of " + name + " was finished."});
        QCOMPARE(w.words().WordCount, 1002);
    }

    void temporariesOfKilledSavesBesideTheRememberedFilesGo()
    {
        remember();
        // The temporary names are built with the number of a process that has ended, so they
        // cannot be taken for a save still running.
        const pid_t gone = test::endedProcess();
        for (const char* file : {"words.txt", "nivordo.ini"})
            folder->write(test::leftTemporaryName(file, gone), "left over");

        launch(folder->path());

        // The full listing shows both that the two temporaries are gone and that nothing else was
        // removed, the second hard link included.
        QCOMPARE(folder->names(), (std::vector<std::string>{"langs", "nivordo.ini",
                                                            "second-name.txt", "words.txt"}));
    }
};

QTEST_MAIN(InterruptedSaveWindowTest)
#include "interrupted_save_window_test.moc"
