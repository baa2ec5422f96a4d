// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"
#include "platform/runtime/io_error.h"
#include "tests/support/as_nobody.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

// One row of the decision table. Whether the folder is read-only is given as a value instead of
// being probed, so a row can name folders that need not exist on the machine running the test.
struct LocationCase {
    const char* name;
    std::string executableFolder;
    bool readOnly;
    std::string xdgConfigHome;
    std::string home;
    std::string expected;
};

// Two things send the file away from the executable: readOnly, or a folder ending in the whole
// components lib/nivordo. So "/opt/my apps/lib/nivordo" counts as installed though readOnly is
// false, while "/home/me/mylib/nivordo" and "/home/me/lib/nivordo-2.3" keep the file beside the
// program. Once sent away, an absolute xdgConfigHome wins, and otherwise .config under home is
// used.
const LocationCase kLocationCases[] = {
    {"writable_folder", "/opt/nivordo", false, "/home/me/.cfg", "/home/me",
     "/opt/nivordo/nivordo.ini"},
    {"writable_folder_without_environment", "/home/me/my programs", false, "", "",
     "/home/me/my programs/nivordo.ini"},
    // Root may write the installed folder, but an installed copy keeps out of its prefix.
    {"installed_writable_uses_xdg_config_home", "/usr/lib/nivordo", false, "/root/.cfg", "/root",
     "/root/.cfg/nivordo/nivordo.ini"},
    {"installed_other_prefix_uses_home", "/opt/my apps/lib/nivordo", false, "", "/root",
     "/root/.config/nivordo/nivordo.ini"},
    {"build_folder_named_like_a_library", "/home/me/mylib/nivordo", false, "", "/home/me",
     "/home/me/mylib/nivordo/nivordo.ini"},
    {"unpacked_copy_in_lib", "/home/me/lib/nivordo-2.3", false, "", "/home/me",
     "/home/me/lib/nivordo-2.3/nivordo.ini"},
    {"read_only_uses_xdg_config_home", "/usr/lib/nivordo", true, "/home/me/.cfg", "/home/me",
     "/home/me/.cfg/nivordo/nivordo.ini"},
    {"read_only_without_xdg_uses_home", "/usr/lib/nivordo", true, "", "/home/me",
     "/home/me/.config/nivordo/nivordo.ini"},
    {"relative_xdg_is_ignored", "/usr/lib/nivordo", true, "cfg", "/home/me",
     "/home/me/.config/nivordo/nivordo.ini"},
    {"blanks_and_utf8_kept", "/usr/lib/nivordo", true, "", "/home/J\xC3\xA4ger und Sohn",
     "/home/J\xC3\xA4ger und Sohn/.config/nivordo/nivordo.ini"},
};

class SettingsLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(SettingsLocation, Decision)
{
    const LocationCase& c = GetParam();
    EXPECT_EQ(chooseSettingsFilePath(c.executableFolder, c.readOnly, c.xdgConfigHome, c.home),
              c.expected);
}

// Each row runs as a test of its own, so one wrong row does not hide the result of the others.
INSTANTIATE_TEST_SUITE_P(Table, SettingsLocation, ::testing::ValuesIn(kLocationCases),
                         test::rowName);

// A fresh temporary folder, with XDG_CONFIG_HOME pointing at its "config" until the test says
// otherwise, and put back as it was afterwards.
class SettingsFolder : public test::TempDirTest {
protected:
    std::string path(const std::string& name) const { return dir.file(name); }

    // The base class is constructed before this member, so path() can already use dir here. The
    // variable only names "config"; the folder itself is not created, which lets tests check
    // whether a write made it.
    test::ScopedEnvironment xdgConfigHome{"XDG_CONFIG_HOME", path("config")};
};

// These cases turn on what kind of entry the path names, not on permission bits, so they hold for
// root as well.
TEST_F(SettingsFolder, ReadOnlyFolders)
{
    test::writeBytes(path("plain"), "x");
    EXPECT_FALSE(isReadOnlyFolder(dir.path().string()));
    EXPECT_TRUE(isReadOnlyFolder(path("plain")));        // a file, not a folder
    EXPECT_TRUE(isReadOnlyFolder(path("plain/inside"))); // a folder under a file
    EXPECT_FALSE(isReadOnlyFolder(path("missing")));     // stays beside the executable
}

// Permission bits do not stop root, so this case only means something for other users.
TEST_F(SettingsFolder, FolderWithoutWritePermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    fs::create_directory(path("locked"));
    ::chmod(path("locked").c_str(), 0555);
    // EXPECT does not leave the test on failure, so the mode is still put back below.
    EXPECT_TRUE(isReadOnlyFolder(path("locked")));
    ::chmod(path("locked").c_str(), 0755);
}

TEST_F(SettingsFolder, WritableExecutableFolderKeepsTheFileBesideIt)
{
    const std::string file = settingsFilePath(dir.path().string());
    EXPECT_EQ(file, path("nivordo.ini"));
    writeSettings(file, {"/words.txt", "german"}, platform::SaveCalls::real());
    EXPECT_EQ(test::readBytes(file), "/words.txt\r\ngerman\r\n");
    // XDG_CONFIG_HOME is set here too, so this shows that a writable folder wins over it and that
    // no settings folder appears as a side effect.
    EXPECT_FALSE(fs::exists(path("config")));
}

// A writable folder of the installed layout, as /usr/lib/nivordo is for root.
TEST_F(SettingsFolder, InstalledCopyNeverWritesBesideItself)
{
    // The temporary prefix does not matter: the path ends in lib/nivordo. The folder is writable,
    // so only its layout can send the file elsewhere.
    const std::string program = path("usr/lib/nivordo");
    fs::create_directories(program);
    const std::string file = settingsFilePath(program);
    EXPECT_EQ(file, path("config/nivordo/nivordo.ini"));
    writeSettings(file, {"/words.txt", "german"}, platform::SaveCalls::real());
    EXPECT_EQ(test::readBytes(file), "/words.txt\r\ngerman\r\n");
    EXPECT_TRUE(fs::is_empty(program));
}

// The executable's "folder" is a regular file: read-only even for root, like an installed copy.
TEST_F(SettingsFolder, ReadOnlyExecutableFolderUsesXdgConfigHome)
{
    test::writeBytes(path("program"), "");
    const std::string file = settingsFilePath(path("program"));
    EXPECT_EQ(file, path("config/nivordo/nivordo.ini"));

    writeSettings(file, {"/my words.txt", "french"}, platform::SaveCalls::real());
    EXPECT_EQ(test::readBytes(file), "/my words.txt\r\nfrench\r\n");
    // ASSERT stops the test if stat fails, since st would then hold no mode to check. The mask
    // drops the file type bits, leaving the permissions: the folder made on demand is open to its
    // owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(path("config/nivordo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The path is worked out afresh, as at a next start, so writing and reading must agree on the
    // place. The blank in the list's name must survive the round trip.
    const Settings settings =
        readSettings(settingsFilePath(path("program")), platform::SaveCalls::real());
    EXPECT_EQ(settings.dictionaryPath, "/my words.txt");
    EXPECT_EQ(settings.langName, "french");
}

TEST_F(SettingsFolder, ReadOnlyExecutableFolderFallsBackToHomeConfig)
{
    test::writeBytes(path("program"), "");
    fs::create_directory(path("home"));
    const test::ScopedEnvironment home("HOME", path("home"));
    for (const char* xdg : {"", "relative/config"}) {
        SCOPED_TRACE(xdg);
        xdgConfigHome.set(xdg);
        // Clears what the previous round made, so each value has to create .config and nivordo
        // again. In the first round there is nothing to remove, which is not an error.
        fs::remove_all(path("home/.config"));
        const std::string file = settingsFilePath(path("program"));
        EXPECT_EQ(file, path("home/.config/nivordo/nivordo.ini"));
        writeSettingsFirstLine(file, "/words.txt", platform::SaveCalls::real());
        EXPECT_EQ(test::readBytes(file), "/words.txt\r\n");
    }
    // An unset variable is a separate case from the empty one in the loop; both must lead to the
    // home folder.
    xdgConfigHome.set(std::nullopt);
    EXPECT_EQ(settingsFilePath(path("program")), path("home/.config/nivordo/nivordo.ini"));
}

// Only the user's settings folder is made on demand; any other missing folder is an error.
TEST_F(SettingsFolder, OtherMissingFoldersAreNotCreated)
{
    // The first path lies outside the configuration folder. The second lies inside it but in
    // "other" instead of "nivordo", so being under XDG_CONFIG_HOME is not enough to have a folder
    // made.
    for (const std::string& file :
         {path("elsewhere/nivordo.ini"), path("config/other/nivordo.ini")}) {
        SCOPED_TRACE(file);
        try {
            writeSettings(file, {"/words.txt", "german"}, platform::SaveCalls::real());
            ADD_FAILURE() << "no error";
        } catch (const IoError& error) {
            EXPECT_EQ(error.kind(), IoError::Kind::InvalidFilename);
        }
    }
    EXPECT_FALSE(fs::exists(path("elsewhere")));
    // Not even the parent of "other" may be left behind by the failed write.
    EXPECT_FALSE(fs::exists(path("config")));
}

// A settings folder that cannot be made is reported by its cause, as the user must fix that.
TEST_F(SettingsFolder, FolderThatCannotBeMadeIsReportedByItsCause)
{
    fs::create_directory(path("locked"));
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(path("locked").c_str(), 0555);
    // Must match the path written below: only then is the folder one that is made on demand.
    // Otherwise the write would fail as InvalidFilename, like any other missing folder, before
    // permissions played a part.
    xdgConfigHome.set(path("locked/config"));
    // The error's kind travels as an exit code, which kindOfExit turns back into a kind for the
    // comparison. The write runs as another user because root would not be stopped by mode 0555.
    const auto outcome = [&] {
        return test::exitCodeOf([&] {
            writeSettings(path("locked/config/nivordo/nivordo.ini"), {"/words.txt", "german"},
                          platform::SaveCalls::real());
        });
    };
    EXPECT_EQ(test::kindOfExit(test::runAsNobody(outcome)), IoError::Kind::AccessDenied);
    EXPECT_FALSE(fs::exists(path("locked/config")));
    ::chmod(path("locked").c_str(), 0755);
}

} // namespace
} // namespace nivordo
