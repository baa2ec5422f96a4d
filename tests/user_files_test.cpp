// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"
#include "app/user_dictionaries.h"
#include "tests/support/as_nobody.h"
#include "tests/support/named_rows.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir_test.h"

#include "platform/runtime/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nivordo {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

struct DataFolderCase {
    const char* name;
    std::string xdgDataHome;
    std::string home;
    std::string expected;
};

const DataFolderCase kDataFolderCases[] = {
    {"xdg_data_home", "/home/me/data", "/home/me", "/home/me/data/nivordo"},
    {"unset_uses_home", "", "/home/me", "/home/me/.local/share/nivordo"},
    {"relative_xdg_is_ignored", "data", "/home/me", "/home/me/.local/share/nivordo"},
    {"blanks_and_utf8_kept", "", "/home/J\xC3\xA4ger und Sohn",
     "/home/J\xC3\xA4ger und Sohn/.local/share/nivordo"},
};

class UserDataFolder : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(UserDataFolder, Decision)
{
    const DataFolderCase& c = GetParam();
    EXPECT_EQ(platform::userDataFolder(c.xdgDataHome, c.home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UserDataFolder, ::testing::ValuesIn(kDataFolderCases),
                         test::rowName);

// A shipped folder of two lists, and the user's folder below a data folder not made yet.
class UserDictionaries : public test::TempDirTest {
protected:
    UserDictionaries()
    {
        dir.write("shipped/english-german.txt", kGerman);
        dir.write("shipped/english-french.txt", kFrench);
    }

    bool provide() { return provideUserDictionaries(shipped, user, platform::SaveCalls::real()); }

    static constexpr const char* kGerman = ";\r\ndog;der Hund\r\ncat;die Katze\r\n";
    static constexpr const char* kFrench = ";\r\ndog;le chien\r\n";
    static constexpr const char* kSpanish = ";\r\ndog;el perro\r\n";
    const std::string shipped = dir.file("shipped");
    const std::string user = dir.file("data/nivordo/dictionaries");
};

TEST_F(UserDictionaries, MadeWithACopyOfEveryListWhenMissing)
{
    EXPECT_TRUE(provide());
    EXPECT_EQ(test::namesIn(user),
              (std::vector<std::string>{"english-french.txt", "english-german.txt"}));
    EXPECT_EQ(dir.read("data/nivordo/dictionaries/english-german.txt"), kGerman);
    EXPECT_EQ(dir.read("data/nivordo/dictionaries/english-french.txt"), kFrench);
    // Only the folder itself is left in its parent: no temporary folder.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"data", "shipped"}));
    EXPECT_EQ(test::namesIn(dir.file("data/nivordo")),
              (std::vector<std::string>{"dictionaries", "offered-lists"}));
    EXPECT_EQ(dir.read("data/nivordo/offered-lists"), "english-french.txt\nenglish-german.txt\n");
    // A data folder the program makes is the user's alone, as the XDG rules ask.
    EXPECT_EQ(fs::status(dir.file("data")).permissions(), fs::perms::owner_all);
}

// The user deleted a word from one list and the other list whole; a later start of a newer
// version that ships a third list brings in that list alone, once.
TEST_F(UserDictionaries, OnlyNewlyShippedListsArrive)
{
    ASSERT_TRUE(provide());
    dir.write("data/nivordo/dictionaries/english-german.txt", ";\r\ndog;der Hund\r\n");
    fs::remove(dir.file("data/nivordo/dictionaries/english-french.txt"));
    EXPECT_TRUE(provide());
    EXPECT_EQ(test::namesIn(user), std::vector<std::string>{"english-german.txt"});

    dir.write("shipped/english-spanish.txt", kSpanish);
    EXPECT_TRUE(provide());
    EXPECT_EQ(test::namesIn(user),
              (std::vector<std::string>{"english-german.txt", "english-spanish.txt"}));
    EXPECT_EQ(dir.read("data/nivordo/dictionaries/english-german.txt"), ";\r\ndog;der Hund\r\n");
    EXPECT_EQ(dir.read("data/nivordo/dictionaries/english-spanish.txt"), kSpanish);

    // Offered once: removed by the user, it stays away.
    fs::remove(dir.file("data/nivordo/dictionaries/english-spanish.txt"));
    EXPECT_TRUE(provide());
    EXPECT_EQ(test::namesIn(user), std::vector<std::string>{"english-german.txt"});
}

// A folder made by a version that kept no record: the lists shipped now count as offered, so
// none the user removed comes back; a list shipped later still arrives.
TEST_F(UserDictionaries, AFolderWithoutRecordGetsLaterListsOnly)
{
    dir.write("data/nivordo/dictionaries/english-german.txt", kGerman);
    EXPECT_TRUE(provide());
    EXPECT_EQ(test::namesIn(user), std::vector<std::string>{"english-german.txt"});
    EXPECT_EQ(dir.read("data/nivordo/offered-lists"), "english-french.txt\nenglish-german.txt\n");

    dir.write("shipped/english-spanish.txt", kSpanish);
    EXPECT_TRUE(provide());
    EXPECT_EQ(test::namesIn(user),
              (std::vector<std::string>{"english-german.txt", "english-spanish.txt"}));
}

// A new list whose name the user has already given a list of their own: theirs stays.
TEST_F(UserDictionaries, ANewListNeverReplacesTheUsersFile)
{
    ASSERT_TRUE(provide());
    dir.write("data/nivordo/dictionaries/english-spanish.txt", ";\r\nmine;mío\r\n");
    dir.write("shipped/english-spanish.txt", kSpanish);
    EXPECT_TRUE(provide());
    EXPECT_EQ(dir.read("data/nivordo/dictionaries/english-spanish.txt"), ";\r\nmine;mío\r\n");
    // No copy is left behind under a hidden name.
    EXPECT_EQ(test::namesIn(user),
              (std::vector<std::string>{"english-french.txt", "english-german.txt",
                                        "english-spanish.txt"}));
}

TEST_F(UserDictionaries, NothingMadeWithoutListsOrWhereTheFolderCannotBe)
{
    fs::remove_all(shipped);
    EXPECT_FALSE(provide());
    EXPECT_EQ(dir.names(), std::vector<std::string>{});

    dir.write("shipped/english-german.txt", kGerman);
    dir.write("data", "a file where the data folder should be");
    EXPECT_FALSE(provide());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"data", "shipped"}));
}

// A list that cannot be read: no half-filled folder is left, and a later start tries again.
TEST_F(UserDictionaries, AFailedCopyLeavesNothing)
{
    fs::create_directories(dir.file("data/nivordo"));
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.file("data/nivordo").c_str(), test::kNobodyId, test::kNobodyId), 0);
    }
    fs::permissions(dir.file("shipped/english-german.txt"), fs::perms::none);
    EXPECT_EQ(test::runAsNobody([this] { return provide() ? 1 : 0; }), 0);
    EXPECT_EQ(test::namesIn(dir.file("data/nivordo")), std::vector<std::string>{});

    fs::permissions(dir.file("shipped/english-german.txt"), fs::perms::owner_read);
    EXPECT_TRUE(provide());
    EXPECT_EQ(dir.read("data/nivordo/dictionaries/english-german.txt"), kGerman);
}

// What the open dialogs list: the shipped folder for a copy run from its own folder, the
// user's copies for an installed one.
TEST_F(UserDictionaries, TheDialogsListTheUsersCopiesOnlyForAnInstalledCopy)
{
    const test::ScopedEnvironment data("XDG_DATA_HOME", dir.file("data"));
    const std::string built = dir.file("build");
    dir.write("build/dictionaries/english-german.txt", kGerman);
    EXPECT_EQ(dictionaryFolder(built, platform::SaveCalls::real()), built + "/dictionaries");

    const std::string installed = dir.file("usr/lib/nivordo");
    fs::create_directories(installed);
    fs::create_directory_symlink(shipped, installed + "/dictionaries");
    EXPECT_EQ(dictionaryFolder(installed, platform::SaveCalls::real()), user);
    EXPECT_EQ(dir.read("data/nivordo/dictionaries/english-german.txt"), kGerman);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"build", "data", "shipped", "usr"}));
}

TEST_F(UserDictionaries, TheShippedFolderWhenNoCopiesCanBeMade)
{
    dir.write("data", "a file where the data folder should be");
    const test::ScopedEnvironment data("XDG_DATA_HOME", dir.file("data"));
    const std::string installed = dir.file("usr/lib/nivordo");
    fs::create_directories(installed);
    fs::create_directory_symlink(shipped, installed + "/dictionaries");
    EXPECT_EQ(dictionaryFolder(installed, platform::SaveCalls::real()),
              installed + "/dictionaries");
}

struct RecentCase {
    const char* name;
    std::vector<std::string> before;
    std::string loaded;
    std::vector<std::string> after;
};

const std::vector<std::string> kTen = {"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"};

const RecentCase kRecentCases[] = {
    {"first", {}, "/a.txt", {"/a.txt"}},
    {"newest_first", {"/a.txt"}, "/b.txt", {"/b.txt", "/a.txt"}},
    {"moves_up_once", {"/a.txt", "/b.txt", "/c.txt"}, "/b.txt", {"/b.txt", "/a.txt", "/c.txt"}},
    {"oldest_drops_out",
     kTen,
     "/new",
     {"/new", "/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
    {"line_end_in_the_path_is_not_kept", {"/a.txt"}, "/a\nb.txt", {"/a.txt"}},
    {"blanks_and_utf8_kept", {}, "/my w\xC3\xB6rter.txt", {"/my w\xC3\xB6rter.txt"}},
};

class RecentLists : public test::TempDirTableTest<RecentCase> {};

// The list after a Load, and what the next run reads back from the file.
TEST_P(RecentLists, NewestFirstEachOnceAtMostTen)
{
    const RecentCase& c = GetParam();
    const std::vector<std::string> lists = withRecentList(c.before, c.loaded);
    EXPECT_EQ(lists, c.after);
    const std::string file = dir.file("nivordo-recent");
    writeRecentLists(file, lists, platform::SaveCalls::real());
    EXPECT_EQ(readRecentLists(file, platform::SaveCalls::real()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, RecentLists, ::testing::ValuesIn(kRecentCases), test::rowName);

TEST(RecentListsFile, BesideTheSettingsFileWrittenWithCrLf)
{
    EXPECT_EQ(recentListsPath("/home/me/.config/nivordo/nivordo.ini"),
              "/home/me/.config/nivordo/nivordo-recent");
    test::TempDir dir;
    writeRecentLists(dir.file("nivordo-recent"), {"/b.txt", "/a.txt"}, platform::SaveCalls::real());
    EXPECT_EQ(dir.read("nivordo-recent"), "/b.txt\r\n/a.txt\r\n");
}

// A missing or odd file gives what it can, never an error: the lists are only a convenience.
TEST(RecentListsFile, ReadsWhatItCan)
{
    test::TempDir dir;
    EXPECT_EQ(readRecentLists(dir.file("missing"), platform::SaveCalls::real()),
              std::vector<std::string>{});
    EXPECT_EQ(readRecentLists(dir.path().string(), platform::SaveCalls::real()),
              std::vector<std::string>{});
    dir.write("lf", "/b.txt\n\n/a.txt");
    EXPECT_EQ(readRecentLists(dir.file("lf"), platform::SaveCalls::real()),
              (std::vector<std::string>{"/b.txt", "/a.txt"}));
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "/" + std::to_string(i) + "\r\n";
    dir.write("twelve", twelve);
    EXPECT_EQ(readRecentLists(dir.file("twelve"), platform::SaveCalls::real()), kTen);
}

} // namespace
} // namespace nivordo
