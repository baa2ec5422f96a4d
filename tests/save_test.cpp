// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "tests/support/as_nobody.h"
#include "tests/support/dictionary_file.h"
#include "tests/support/fault_injection.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir_test.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace nivordo {
namespace {

using namespace test;
using test::PrintTo;

// Sets the process's umask for the life of the object and puts the old one back on destruction,
// also when a test leaves its scope early. Copying is deleted because a second destructor would
// restore the mask once more, possibly after someone else has set a new one.
class UmaskGuard {
public:
    // umask() has no way to read the mask without setting it, so the one call both installs the
    // new mask and yields the old one to save.
    explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t saved_;
};

class Save : public test::TempDirTest {};

TEST_F(Save, ShortAndInterruptedWritesStillWriteEverything)
{
    const std::string path = dir.file("words.txt");
    std::string expected = ";\r\n";
    WordStore store;
    store.Separator = ';';
    for (int i = 0; i < 50; ++i) {
        // The first member of the pair is written after the separator and the second before it:
        // WordPair{"right0", "left0"} becomes the line "left0;right0".
        store.Words[i] = WordPair{"right" + std::to_string(i), "left" + std::to_string(i)};
        expected += "left" + std::to_string(i) + ";right" + std::to_string(i) + "\r\n";
    }
    store.WordCount = 50;
    // Interrupted every other call, and never more than three bytes at a time.
    PlannedCalls slow;
    slow.maxWrite = 3;
    slow.interruptEveryOtherWrite = true;
    test::writeDictionary(store, path, slow);
    EXPECT_EQ(readBytes(path), expected);
    // The separator line has 3 bytes, the first ten entries 14 each and the other forty 16 each:
    // 783 bytes, so at least 261 writes of three bytes. The bound is twice that, 522, and shows
    // that the planned interruptions really happened; the right contents alone would not prove it.
    EXPECT_GE(slow.interrupts, 2 * static_cast<int>(expected.size() / 3));
}

TEST_F(Save, NewFileAndReplacementLeaveOnlyTheTarget)
{
    // Both ways of making the temporary copy must give the same visible result, so the same two
    // saves run once with each.
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed temporary" : "named temporary");
        const std::string path = dir.file("words.txt");
        PlannedCalls calls;
        calls.unnamedFiles = unnamedFiles;
        WordStore store;
        store.Separator = ';';
        test::writeDictionary(store, path, calls); // creates
        // The folder is listed after each save, not only at the end, so that a temporary file left
        // by the creation is not hidden by the replacement that follows.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
        test::writeDictionary(store, path, calls); // replaces
        EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
        EXPECT_EQ(readBytes(path), ";\r\n");
        // The recorded calls add up over both saves. An unnamed file has to be linked into the
        // folder to get a name, once for the creation and once for the replacement, hence 2; a
        // named one needs no link call.
        EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), Call::Link),
                  unnamedFiles ? 2 : 0);
        // Without this the second round would find a file already there, and its first save would
        // replace instead of create.
        std::filesystem::remove(path);
    }
}

TEST_F(Save, SymbolicLinksAreWrittenThrough)
{
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.file("real/words.txt");
    writeBytes(target, ";\r\nold;alt\r\n");
    struct Row {
        const char* name;
        std::string link;
        std::string pointsTo;
    };
    // The chain takes two steps: chain.txt leads to relative.txt, and that one to real/words.txt.
    // Relative targets count from the folder that holds the link.
    const Row rows[] = {
        {"relative", dir.file("relative.txt"), "real/words.txt"},
        {"absolute", dir.file("absolute.txt"), target},
        {"chain", dir.file("chain.txt"), "relative.txt"},
    };
    for (const Row& row : rows)
        std::filesystem::create_symlink(row.pointsTo, row.link);

    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WordStore store;
        store.Separator = ';';
        // A new number in each round makes the contents differ, so a save that did nothing cannot
        // pass on what the round before wrote. The first round expects "new;1", the second
        // "new;2".
        store.Words[0] = WordPair{std::to_string(++n), "new"};
        store.WordCount = 1;

        test::writeDictionary(store, row.link, platform::SaveCalls::real());

        EXPECT_TRUE(std::filesystem::is_symlink(row.link));
        // The link must also still hold the same text: one rewritten to the resolved path would
        // lead to the same file but break when the folder is moved.
        EXPECT_EQ(std::filesystem::read_symlink(row.link).string(), row.pointsTo);
        EXPECT_EQ(readBytes(target), ";\r\nnew;" + std::to_string(n) + "\r\n");
    }
    // Neither the folder of the links nor the folder of the target may keep a temporary file, so
    // both are listed.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"absolute.txt", "chain.txt", "real", "relative.txt"}));
    EXPECT_EQ(test::namesIn(dir.path() / "real"), std::vector<std::string>{"words.txt"});
}

TEST_F(Save, DanglingLinkCreatesTheFileItNames)
{
    std::filesystem::create_directory(dir.path() / "real");
    const std::string link = dir.file("link.txt");
    // The link is relative and its target does not exist yet, while the folder "real" does; the
    // save has to create new.txt there and not beside the link or in the current folder.
    std::filesystem::create_symlink("real/new.txt", link);

    writeSettings(link, {"/words.txt", "german"}, platform::SaveCalls::real());

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(dir.file("real/new.txt")), "/words.txt\r\ngerman\r\n");
}

TEST_F(Save, LinksToFoldersOnThePathAreFollowed)
{
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.write("real/words.txt", ";\r\nold;alt\r\n");
    std::filesystem::create_directory_symlink("real", dir.path() / "folder");
    std::filesystem::create_directory_symlink(dir.path() / "folder", dir.path() / "absolute");
    // Seen from "real", this leads up to the test folder, through the link "folder" back into
    // "real" and to words.txt, so a save through it meets a folder link while it is already
    // following a file link.
    std::filesystem::create_symlink("../folder/words.txt", dir.path() / "real/up.txt");
    // All four names end at real/words.txt. The last takes the longest way: "absolute" leads to
    // "folder", that to "real", and up.txt there goes through "folder" once more.
    const std::string paths[] = {
        dir.file("folder/words.txt"),
        dir.file("absolute/words.txt"),
        dir.file("folder/../real/./words.txt"),
        dir.file("absolute/up.txt"),
    };
    int n = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        WordStore store;
        store.Separator = ';';
        store.Words[0] = WordPair{std::to_string(++n), "new"};
        store.WordCount = 1;

        test::writeDictionary(store, path, platform::SaveCalls::real());

        EXPECT_EQ(readBytes(target), ";\r\nnew;" + std::to_string(n) + "\r\n");
        // The folder links must still be there and nothing may be added beside them; the next
        // check does the same for the folder that really holds the list.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"absolute", "folder", "real"}));
        EXPECT_EQ(test::namesIn(dir.path() / "real"),
                  (std::vector<std::string>{"up.txt", "words.txt"}));
    }
}

TEST_F(Save, PermissionBitsOfTheTargetAreKept)
{
    const std::string path = dir.file("words.txt");
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0604), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        writeBytes(path, ";\r\n");
        // The mode is set by chmod because the mode of a newly created file is cut by the umask,
        // which would make the starting point depend on who runs the test.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        WordStore store;
        // The separator differs from the one in the old file, so the contents checked below prove
        // that the save took place and that the mode is not simply that of an untouched file.
        store.Separator = '=';
        test::writeDictionary(store, path, platform::SaveCalls::real());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(readBytes(path), "=\r\n");
    }
}

TEST_F(Save, NewFileGetsTheUsualMode)
{
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // Each mask gets a file name of its own, since only a file that does not exist yet takes
        // its mode from the umask. The mask is printed in decimal: 022 gives new18.txt.
        const std::string path = dir.file("new" + std::to_string(mask) + ".txt");
        {
            // The inner block ends the guard right after the save, so that the changed mask
            // applies to nothing else.
            UmaskGuard guard(mask);
            writeSettingsFirstLine(path, "/words.txt", platform::SaveCalls::real());
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The usual mode is read and write for everyone, less the mask: 022 gives 0644, 027 gives
        // 0640 and 077 gives 0600. A temporary file made with a private mode must therefore be
        // widened before it becomes the target.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

// ---------------------------------------------------------------------------------------------
// What a save does with each kind of target.

constexpr uid_t kNobody = test::kNobodyId;
constexpr uid_t kStranger = 12345; // owns nothing on the system

const std::string kOld = ";\r\nold;alt\r\n";
// These are the bytes that a store with the separator ';' and the single pair {"neu", "new"}
// gives. The stores in Outcome and newStore() must stay in step with it.
const std::string kNew = ";\r\nnew;neu\r\n";

// Follows links, so for a link it describes the file behind it. It throws because the fatal
// assertions of GoogleTest can only be used in functions that return nothing.
struct stat statOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return st;
}

void changeOwner(const std::string& path, uid_t uid, gid_t gid = kNobody)
{
    // lchown changes a link itself and not what it points to, which the cases with a stranger's
    // link depend on. Giving files away takes root, so rows that use this set needsRoot.
    if (::lchown(path.c_str(), uid, gid) != 0)
        throw std::runtime_error("cannot change the owner of " + path);
}

// Runs `save` as the user nobody (see runAsNobody). Gives the kind of its error, nothing for
// success.
std::optional<IoError::Kind> saveAsNobody(const std::function<void()>& save)
{
    // Nobody's own state folder, for the copy of an update in place.
    const TempDir state;
    // The folder belongs to the user who runs the test; nobody could not write into it without
    // this.
    if (::geteuid() == 0)
        changeOwner(state.path().string(), kNobody);
    // Only a number comes back from the run as nobody, so exitCodeOf packs the outcome of the save
    // into it and kindOfExit unpacks it again.
    const int result = test::runAsNobody([&] {
        const test::ScopedEnvironment stateHome("XDG_STATE_HOME", state.path().string());
        return test::exitCodeOf(save);
    });
    return test::kindOfExit(result);
}

// One row of the table: make() builds the target, the test body saves kNew to the path it gives,
// and check() looks at the result. Rows are filled in by position, so the two neighbouring flags
// are easily swapped without a complaint from the compiler.
struct TargetCase {
    const char* name;
    bool needsRoot;
    // Only the save runs as nobody; make() and check() keep the rights of the test itself.
    bool asNobody;
    // Makes the target in the folder and gives the path to save to.
    std::function<std::string(const TempDir&)> make;
    std::optional<IoError::Kind> refused; // nothing: the save succeeds
    // What must hold afterwards; `before` is the target's state after make().
    std::function<void(const TempDir&, const std::string& path, const struct stat& before)> check;
};

std::string regularFile(const TempDir& dir, const std::string& name = "words.txt")
{
    writeBytes(dir.file(name), kOld);
    return dir.file(name);
}

// Other users must reach the folder for the cases run as nobody.
void openUp(const TempDir& dir, mode_t mode = 0755)
{
    ::chmod(dir.path().c_str(), mode);
}

// In a folder of nobody's that everyone may write, sticky like /tmp, a link "lists" to the
// folder "real" beside it, owned by `linkOwner`; gives the path of words.txt through the link.
std::string folderLinkInStickyFolder(const TempDir& dir, uid_t linkOwner)
{
    std::filesystem::create_directory(dir.path() / "real");
    writeBytes(dir.file("real/words.txt"), kOld);
    std::filesystem::create_directory(dir.path() / "shared");
    openUp(dir);
    ::chmod(dir.file("shared").c_str(), 01777);
    changeOwner(dir.file("shared"), kNobody);
    // The relative target counts from "shared", so the link leads to "real" one level up.
    std::filesystem::create_directory_symlink("../real", dir.path() / "shared/lists");
    // The owner of the link is what the cases vary: with kNobody it matches the owner of the
    // sticky folder and the save goes through, with kStranger it does not and the save is refused,
    // even for root.
    changeOwner(dir.file("shared/lists"), linkOwner);
    return dir.file("shared/lists/words.txt");
}

// A link to words.txt owned by `linkOwner`, in a sticky, world-writable folder of nobody's.
std::string linkInStickyFolder(const TempDir& dir, uid_t linkOwner)
{
    regularFile(dir);
    openUp(dir, 01777);
    // The folder gets its owner apart from the link's, because the outcome depends on whether the
    // two are the same.
    changeOwner(dir.path().string(), kNobody);
    std::filesystem::create_symlink("words.txt", dir.file("link.txt"));
    changeOwner(dir.file("link.txt"), linkOwner);
    return dir.file("link.txt");
}

void replacedWithNewBytes(const TempDir&, const std::string& path, const struct stat& before)
{
    EXPECT_EQ(readBytes(path), kNew);
    // Equal contents would not tell a replacement from an update in place. A different inode
    // number shows that the name now belongs to another file.
    EXPECT_NE(statOf(path).st_ino, before.st_ino) << "not replaced by a new copy";
}

// The same inode means that the file itself was rewritten, so its other hard links and its owner
// stay as they were.
void updatedInPlace(const TempDir&, const std::string& path, const struct stat& before)
{
    EXPECT_EQ(readBytes(path), kNew);
    EXPECT_EQ(statOf(path).st_ino, before.st_ino) << "not the same file any more";
    EXPECT_EQ(statOf(path).st_uid, before.st_uid);
}

void unchanged(const TempDir&, const std::string& path, const struct stat& before)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);
    EXPECT_EQ(st.st_mode & S_IFMT, before.st_mode & S_IFMT);
    // Contents are compared only for regular files: reading a FIFO without a writer would block,
    // and a folder or socket cannot be read this way.
    if (S_ISREG(st.st_mode)) {
        EXPECT_EQ(readBytes(path), kOld);
    }
}

std::vector<TargetCase> targetCases()
{
    constexpr auto kRefused = IoError::Kind::AccessDenied;
    // Adds to the usual check that no temporary file is left; rows whose folder holds other names
    // compare those themselves.
    const auto onlyTarget = [](const TempDir& dir, const std::string& path,
                               const struct stat& before) {
        replacedWithNewBytes(dir, path, before);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
    };
    return {
        {"regular_file", false, false, [](const TempDir& d) { return regularFile(d); },
         std::nullopt, onlyTarget},
        {"link", false, false,
         [](const TempDir& d) {
             regularFile(d);
             std::filesystem::create_symlink("words.txt", d.file("link.txt"));
             return d.file("link.txt");
         },
         std::nullopt,
         [](const TempDir& d, const std::string& path, const struct stat& before) {
             EXPECT_TRUE(std::filesystem::is_symlink(path));
             // `before` was taken through the link and so describes words.txt, which is the file
             // that must have been replaced.
             replacedWithNewBytes(d, d.file("words.txt"), before);
         }},
        {"dangling_link", false, false,
         [](const TempDir& d) {
             std::filesystem::create_symlink("words.txt", d.file("link.txt"));
             return d.file("link.txt");
         },
         std::nullopt,
         [](const TempDir& d, const std::string& path, const struct stat&) {
             // A dangling link has no earlier target to compare with, so `before` is left unused
             // here.
             EXPECT_TRUE(std::filesystem::is_symlink(path));
             EXPECT_EQ(readBytes(d.file("words.txt")), kNew);
         }},
        {"device_through_link", false, false,
         [](const TempDir& d) {
             std::filesystem::create_symlink("/dev/null", d.file("link.txt"));
             return d.file("link.txt");
         },
         kRefused, unchanged},
        {"fifo", false, false,
         [](const TempDir& d) {
             // Opening a FIFO for writing normally waits for a reader, and none comes here, so the
             // save must find out the kind of the target before it opens it that way.
             if (::mkfifo(d.file("words.txt").c_str(), 0644) != 0)
                 throw std::runtime_error("mkfifo failed");
             return d.file("words.txt");
         },
         kRefused, unchanged},
        {"socket", false, false,
         [](const TempDir& d) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = d.file("words.txt");
             // string::copy adds no terminator. The address starts out zeroed and the last byte is
             // left alone, so the path always ends in a zero.
             path.copy(address.sun_path, sizeof address.sun_path - 1);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                 throw std::runtime_error("bind failed");
             ::close(fd);
             // Closing the descriptor does not remove the name that bind() made, so the socket
             // file stays for the save to meet.
             return path;
         },
         kRefused, unchanged},
        {"folder", false, false,
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("words.txt"));
             return d.file("words.txt");
         },
         kRefused, unchanged},
        {"hard_linked_file", false, false,
         [](const TempDir& d) {
             // Replacing words.txt would leave other-name.txt with the old list and split the two
             // names for good, so this file has to be updated in place.
             std::filesystem::create_hard_link(regularFile(d), d.file("other-name.txt"));
             return d.file("words.txt");
         },
         std::nullopt,
         [](const TempDir& d, const std::string& path, const struct stat& before) {
             updatedInPlace(d, path, before);
             EXPECT_EQ(readBytes(d.file("other-name.txt")), kNew);
             EXPECT_EQ(statOf(path).st_nlink, 2u);
         }},
        {"writable_file_in_unwritable_folder", true, true,
         [](const TempDir& d) {
             const std::string path = regularFile(d);
             ::chmod(path.c_str(), 0666);
             // The file may be written by everyone, but nobody can create or rename anything in
             // this folder. That rules out a new copy beside the target and leaves only an update
             // in place.
             openUp(d, 0555);
             return path;
         },
         std::nullopt,
         [](const TempDir& d, const std::string& path, const struct stat& before) {
             updatedInPlace(d, path, before);
             EXPECT_EQ(d.names(), std::vector<std::string>{"words.txt"});
         }},
        {"another_owners_writable_file", true, true,
         [](const TempDir& d) {
             const std::string path = regularFile(d);
             ::chmod(path.c_str(), 0666);
             changeOwner(path, kStranger, kStranger);
             // Here nobody could put a new copy into the folder, but could not give that copy to
             // kStranger; only an update in place keeps the owner.
             openUp(d, 0777);
             return path;
         },
         std::nullopt, updatedInPlace},
        {"another_owners_file_as_root", true, false,
         [](const TempDir& d) {
             const std::string path = regularFile(d);
             ::chmod(path.c_str(), 0640);
             // Unlike the row above, the save runs as root and can hand the new copy over, so the
             // file is replaced and the copy must carry owner, group and mode.
             changeOwner(path, kStranger, kStranger);
             return path;
         },
         std::nullopt,
         [](const TempDir& d, const std::string& path, const struct stat& before) {
             replacedWithNewBytes(d, path, before);
             EXPECT_EQ(statOf(path).st_uid, kStranger);
             EXPECT_EQ(statOf(path).st_gid, kStranger);
             EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);
         }},
        {"name_of_255_bytes", false, false,
         [](const TempDir& d) { return regularFile(d, std::string(251, 'w') + ".txt"); },
         std::nullopt,
         [](const TempDir& d, const std::string& path, const struct stat& before) {
             // 251 letters and ".txt" make 255 bytes, the most a name may have on common Linux
             // file systems. A temporary name made by simply adding to it would be too long.
             replacedWithNewBytes(d, path, before);
             EXPECT_EQ(d.names().size(), 1u);
         }},
        {"strangers_link_in_sticky_folder", true, false,
         [](const TempDir& d) { return linkInStickyFolder(d, kStranger); }, kRefused,
         [](const TempDir& d, const std::string&, const struct stat& before) {
             unchanged(d, d.file("words.txt"), before);
         }},
        {"folder_owners_link_in_sticky_folder", true, false,
         [](const TempDir& d) { return linkInStickyFolder(d, kNobody); }, std::nullopt,
         [](const TempDir& d, const std::string&, const struct stat& before) {
             replacedWithNewBytes(d, d.file("words.txt"), before);
         }},
        {"strangers_folder_link_in_sticky_folder", true, false,
         [](const TempDir& d) { return folderLinkInStickyFolder(d, kStranger); }, kRefused,
         [](const TempDir& d, const std::string&, const struct stat& before) {
             unchanged(d, d.file("real/words.txt"), before);
             EXPECT_EQ(test::namesIn(d.path() / "real"), std::vector<std::string>{"words.txt"});
         }},
        {"strangers_folder_link_reached_through_own_link", true, false,
         [](const TempDir& d) {
             folderLinkInStickyFolder(d, kStranger);
             // The user's own link leads to the stranger's one in the sticky folder. Judging only
             // the first link on the path would let the save through.
             std::filesystem::create_directory_symlink("shared/lists", d.path() / "mine");
             return d.file("mine/words.txt");
         },
         kRefused,
         [](const TempDir& d, const std::string&, const struct stat& before) {
             unchanged(d, d.file("real/words.txt"), before);
         }},
        {"folder_owners_folder_link_in_sticky_folder", true, false,
         [](const TempDir& d) { return folderLinkInStickyFolder(d, kNobody); }, std::nullopt,
         [](const TempDir& d, const std::string&, const struct stat& before) {
             replacedWithNewBytes(d, d.file("real/words.txt"), before);
         }},
    };
}

class SaveTarget : public test::TempDirTableTest<TargetCase> {};

TEST_P(SaveTarget, Outcome)
{
    const TargetCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to set owners (CI runs as root)";
    const std::string path = c.make(dir);
    struct stat before {};
    ::stat(path.c_str(), &before);
    // The struct starts zeroed, so an inode of 0 means that stat() failed, as it does for a
    // dangling link. The link itself is described then.
    if (before.st_ino == 0)
        ::lstat(path.c_str(), &before);

    WordStore store;
    store.Separator = ';';
    store.Words[0] = WordPair{"neu", "new"};
    store.WordCount = 1;
    const auto save = [&] { test::writeDictionary(store, path, platform::SaveCalls::real()); };
    // Both branches give the same form of answer, the kind of the error or nothing. The lambda is
    // called on the spot to reduce the caught error to its kind.
    const std::optional<IoError::Kind> refused = c.asNobody ? saveAsNobody(save) : [&] {
        const auto error = ioErrorOf(save);
        return error ? std::optional(error->kind()) : std::nullopt;
    }();

    // Not a fatal assertion: the check of the target and the mode reset below must run even when
    // the outcome is wrong.
    EXPECT_EQ(refused, c.refused);
    c.check(dir, path, before);
    openUp(dir, 0700); // lets the folder be removed
}

INSTANTIATE_TEST_SUITE_P(Table, SaveTarget, ::testing::ValuesIn(targetCases()), test::rowName);

// ---------------------------------------------------------------------------------------------
// ACLs and extended attributes.

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Every extended attribute of the file at `path` but the security labels, which the system
// gives each file, with their values, sorted.
Attributes attributesOf(const std::string& path)
{
    // Linux limits both the list of names and a single value to 64 KiB, so one buffer of that size
    // is enough and no first call is needed to ask for the length.
    std::string list(65536, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), list.data(), list.size());
    if (size < 0)
        throw std::runtime_error("cannot list the attributes of " + path);
    Attributes attributes;
    // The names stand one after the other, each closed by a zero byte. With "user.origin" alone
    // the size is 12: the zero is found at 11, the next start is 12 and the loop ends. A file
    // without attributes gives size 0 and an empty result.
    for (size_t at = 0; at < static_cast<size_t>(size); at = list.find('\0', at) + 1) {
        const std::string name = list.c_str() + at;
        if (name.starts_with("security."))
            continue;
        std::string value(65536, '\0');
        const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (length < 0)
            throw std::runtime_error("cannot read " + name + " of " + path);
        // The value is cut to the length the call reported and not at the first zero byte, because
        // a binary value such as an ACL contains zeros.
        value.resize(static_cast<size_t>(length));
        attributes.emplace_back(name, value);
    }
    // The system promises no order for the names. Sorting lets two lists be compared with ==, and
    // puts "system." names before "user." ones.
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// A POSIX ACL as the kernel stores it: the owner may read and write, so may the user
// kStranger, the owning group may only read, nobody else anything.
std::string aclWithASecondUser()
{
    struct Entry {
        uint16_t tag;
        uint16_t permissions;
        uint32_t id;
    };
    constexpr uint32_t kNoId = ~0u;
    // The kernel accepts the entries only in this order, and an ACL with a named user must have a
    // mask. The mask limits the named user and the owning group: here 6 leaves both as they are.
    const Entry entries[] = {
        {0x01, 6, kNoId},     // the owner
        {0x02, 6, kStranger}, // a named user
        {0x04, 4, kNoId},     // the owning group
        {0x10, 6, kNoId},     // the mask
        {0x20, 0, kNoId},     // others
    };
    // The length is given because the constructor would otherwise stop at the first zero and keep
    // one byte.
    std::string value("\x02\0\0\0", 4); // version 2, little-endian like the entries
    for (const Entry& entry : entries) {
        // Taking the numbers apart byte by byte gives little-endian order on any machine. The id
        // 12345 is 0x3039 and becomes 39 30 00 00. Five entries of 8 bytes after the 4 of the
        // version make 44 in all.
        const unsigned char bytes[] = {static_cast<unsigned char>(entry.tag),
                                       static_cast<unsigned char>(entry.tag >> 8),
                                       static_cast<unsigned char>(entry.permissions),
                                       0,
                                       static_cast<unsigned char>(entry.id),
                                       static_cast<unsigned char>(entry.id >> 8),
                                       static_cast<unsigned char>(entry.id >> 16),
                                       static_cast<unsigned char>(entry.id >> 24)};
        value.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return value;
}

// Sets an attribute; false where the file system has no extended attributes of that kind.
bool setAttribute(const std::string& path, const char* name, const std::string& value)
{
    if (::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0)
        return true;
    // Only missing support counts as a reason to skip the test; any other error throws, so that a
    // broken setup is not taken for a skipped one.
    if (errno == ENOTSUP)
        return false;
    throw std::runtime_error(std::string("cannot set ") + name + " on " + path);
}

// A list with an attribute of another program's and, when `withAcl`, an ACL for a second user;
// false where the file system has no room for them.
bool listWithAttributes(const std::string& path, bool withAcl = true)
{
    writeBytes(path, kOld);
    ::chmod(path.c_str(), 0640);
    // The ACL must come after the chmod: on a file with an ACL, chmod changes the mask entry
    // through the group bits, and the value would no longer be the one that was set.
    return (!withAcl || setAttribute(path, "system.posix_acl_access", aclWithASecondUser())) &&
           setAttribute(path, "user.origin", "an editor's note");
}

WordStore newStore()
{
    WordStore store;
    store.Separator = ';';
    store.Words[0] = WordPair{"neu", "new"};
    store.WordCount = 1;
    return store;
}

TEST_F(Save, AclAndExtendedAttributesTravelWithANewCopy)
{
    const std::string path = dir.file("words.txt");
    if (!listWithAttributes(path))
        GTEST_SKIP() << "no ACLs or user attributes on this file system";
    const Attributes attributes = attributesOf(path);
    // Makes sure that the ACL and the user attribute are both there, since comparing two empty
    // lists later would prove nothing.
    ASSERT_EQ(attributes.size(), 2u);
    const struct stat before = statOf(path);

    test::writeDictionary(newStore(), path, platform::SaveCalls::real());

    EXPECT_EQ(readBytes(path), kNew);
    EXPECT_NE(statOf(path).st_ino, before.st_ino) << "not a new copy";
    // Fatal, because the next line takes the first element; after sorting that is the ACL.
    ASSERT_EQ(attributesOf(path), attributes);
    EXPECT_EQ(attributesOf(path)[0].second, aclWithASecondUser());
    // The group's bits are the ACL's mask, as before: no access the user did not give.
    EXPECT_EQ(statOf(path).st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
}

// A folder's default ACL is given to every new file in it: the copy must not keep one that the
// old file did not have.
TEST_F(Save, NewCopyDropsTheDefaultAclOfItsFolder)
{
    const std::string path = dir.write("words.txt", kOld);
    ::chmod(path.c_str(), 0600);
    // Set only after the file was created, so the old file has no ACL while each file created from
    // now on in the folder inherits one.
    if (!setAttribute(dir.path().string(), "system.posix_acl_default", aclWithASecondUser()))
        GTEST_SKIP() << "no ACLs on this file system";

    test::writeDictionary(newStore(), path, platform::SaveCalls::real());

    EXPECT_EQ(readBytes(path), kNew);
    // An inherited ACL left on the copy would name kStranger as a user of a file that was private
    // before.
    EXPECT_EQ(attributesOf(path), Attributes{});
    EXPECT_EQ(statOf(path).st_mode & 07777, 0600u);
}

// One planned failure while the attributes of the old file are brought over to the new copy,
// together with the setup that makes the save reach that call.
struct AttributeFailure {
    const char* name;
    Call call;
    int err;
    bool aclOnTheFolderInstead; // a default ACL that a new copy gets and the old file has not
};

const AttributeFailure kAttributeFailures[] = {
    {"not_supported", Call::SetAttribute, EOPNOTSUPP, false},
    {"not_permitted", Call::SetAttribute, EPERM, false},
    {"no_room", Call::SetAttribute, ENOSPC, false},
    {"default_acl_not_removable", Call::RemoveAttribute, EPERM, true},
};

class AttributeNotCopied : public test::TempDirTableTest<AttributeFailure> {};

TEST_P(AttributeNotCopied, FileIsUpdatedInPlaceInstead)
{
    const AttributeFailure& row = GetParam();
    const std::string path = dir.file("words.txt");
    // The row with the folder's default ACL keeps the file itself free of one, so that the copy
    // has an inherited ACL to remove.
    if (!listWithAttributes(path, !row.aclOnTheFolderInstead))
        GTEST_SKIP() << "no ACLs or user attributes on this file system";
    if (row.aclOnTheFolderInstead) {
        ASSERT_TRUE(
            setAttribute(dir.path().string(), "system.posix_acl_default", aclWithASecondUser()));
    }
    const Attributes attributes = attributesOf(path);
    const struct stat before = statOf(path);
    PlannedCalls calls;
    calls.failure = PlannedCalls::Failure{row.call, 0, row.err};

    test::writeDictionary(newStore(), path, calls);

    EXPECT_EQ(readBytes(path), kNew);
    // A copy that cannot carry exactly the old attributes must not take the file's place. The file
    // keeps its inode, and with it the attributes compared next.
    EXPECT_EQ(statOf(path).st_ino, before.st_ino) << "not updated in place";
    EXPECT_EQ(attributesOf(path), attributes);
    // The copy that was begun before the failure must be gone as well.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, AttributeNotCopied, ::testing::ValuesIn(kAttributeFailures),
                         test::rowName);

TEST(TemporaryName, NeverLongerThanTheFileSystemAllows)
{
    // The leading dot and the 15 bytes of ".4194304.XXXXXX" leave 239 of the 255 for the name. The
    // lengths up to 237 fit whole, while 255 would give 271 and must be shortened.
    for (const size_t length : {1u, 200u, 236u, 237u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = platform::temporaryName(std::string(length, 'n'), 4194304, 255);
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.front(), '.');
        // Any shortening has to spare the end: mkstemp and its relatives need the six X as the
        // last characters of the template.
        EXPECT_TRUE(name.ends_with(".4194304.XXXXXX")) << name;
    }
}

} // namespace
} // namespace nivordo
