// Folders that must never be a destination or a BaseDir: the rule over a
// machine's list, and the uninstaller refusing a log whose BaseDir is one.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/install_log.h"
#include "install/safe_folders.h"
#include "install/uninstall.h"
#include "platform/folders.h"
#include "startup/startup.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"
#include "tests/null_host.h"

namespace {

// Builds a list entry for the rule from a path, its reason text and its reach. The path is copied
// into the fixed Path buffer, and a path too long for it fails the test instead of being silently
// cut, so every table below holds exactly the paths it spells.
ProtectedFolder Folder(const std::string &path, const char *what,
                       ProtectedReach reach = PROTECT_FOLDER)
{
    // Path starts empty and CopyText fills it next. The reach defaults to PROTECT_FOLDER, which in
    // the rows below covers only the folder itself and the folders holding it. PROTECT_TREE also
    // covers everything below it.
    ProtectedFolder folder = {"", what, reach};
    EXPECT_TRUE(CopyText(folder.Path, sizeof folder.Path, path.c_str())) << path;
    return folder;
}

// What the rule says of a path: its reason, or "" for a folder of its own.
std::string Verdict(const std::string &path, const std::vector<ProtectedFolder> &list)
{
    // why is preset to a marker so that a yes from FolderIsProtectedAmong that leaves the buffer
    // untouched shows up as a failure. 160 bytes holds the longest reason tested here, "a folder
    // holding the user's roaming application data".
    char why[160] = "unchanged";
    // A false result means the path is a folder of its own, and "" is returned whatever the
    // function may have left in why.
    if (!FolderIsProtectedAmong(path.c_str(), list.data(), list.size(), why, sizeof why))
        return "";
    EXPECT_NE(std::string(why), "unchanged") << path;
    return why;
}

// A Windows machine whose documents were moved to another drive.
const std::vector<ProtectedFolder> &WindowsMachine()
{
    // Built on the first call and kept for the rest of the test program. The documents entry ends
    // in a separator and sits on another drive, so the rows also check that a trailing separator
    // in the list does not matter and that protection is not tied to C:.
    static const std::vector<ProtectedFolder> list = {
        Folder("C:\\Windows", "the Windows folder", PROTECT_TREE),
        Folder("C:\\Program Files", "a program files folder"),
        Folder("C:\\Program Files (x86)", "a program files folder"),
        Folder("C:\\ProgramData", "the application data of all users"),
        Folder("C:\\Users", "the folder holding the user profiles"),
        Folder("C:\\Users\\Ana", "the user's profile folder"),
        Folder("C:\\Users\\Ana\\Desktop", "the user's desktop"),
        Folder("D:\\Files\\Ana\\Documents\\", "the user's documents"),
        Folder("C:\\Users\\Ana\\Downloads", "the user's downloads"),
        Folder("C:\\Users\\Ana\\AppData\\Local", "the user's local application data"),
        Folder("C:\\Users\\Ana\\AppData\\Roaming", "the user's roaming application data"),
    };
    return list;
}

TEST(SafeFolders, RootsAndTheMachinesFoldersAreRefused)
{
    const struct {
        const char *Path;
        const char *Verdict;
    } rows[] = {
        // Drive and share roots, in every spelling.
        {"C:\\", "a drive root"},
        {"e:/", "a drive root"},
        {"C:\\\\", "a drive root"},
        {"C:\\.", "a drive root"},
        {"C:\\Games\\..", "a drive root"},
        {"C:\\..\\..", "a drive root"},
        {"\\\\?\\C:\\", "a drive root"},
        {"\\\\.\\D:\\", "a drive root"},
        {"\\\\server\\share", "a share root"},
        {"\\\\server\\share\\", "a share root"},
        {"//server/share", "a share root"},
        {"\\\\server", "a share root"},
        {"\\\\server\\share\\..\\..", "a share root"},
        {"\\\\?\\UNC\\server\\share", "a share root"},
        {"\\\\?\\Volume{5e1f9d2c}\\", "a share root"},
        {"\\\\server\\share\\Games", ""},
        // The Windows folder and everything in it.
        {"C:\\Windows", "the Windows folder"},
        {"c:\\WINDOWS\\", "the Windows folder"},
        {"C:\\Windows.", "the Windows folder"},
        {"C:\\Windows\\System32", "inside the Windows folder"},
        {"C:\\Windows.\\System32\\drivers", "inside the Windows folder"},
        {"C:\\Windows \\Temp", "inside the Windows folder"},
        {"C:/Windows/Temp/Game", "inside the Windows folder"},
        {"\\\\?\\C:\\Windows\\Temp", "inside the Windows folder"},
        {"C:\\Games\\..\\Windows\\x", "inside the Windows folder"},
        {"C:\\Windows2", ""},
        {"C:\\WindowsApps", ""},
        // Only the roots of the others.
        {"C:\\Program Files", "a program files folder"},
        {"C:\\PROGRAM FILES (X86)", "a program files folder"},
        {"C:\\Program Files\\Game", ""},
        {"C:\\ProgramData", "the application data of all users"},
        {"C:\\ProgramData\\Game", ""},
        {"C:\\Users", "the folder holding the user profiles"},
        {"C:\\Users\\Ana", "the user's profile folder"},
        {"C:\\Users\\ana\\desktop", "the user's desktop"},
        {"C:\\Users\\Ana\\Desktop\\Game", ""},
        {"D:\\Files\\Ana\\Documents", "the user's documents"},
        {"D:\\Files\\Ana\\Documents\\Game", ""},
        {"C:\\Users\\Ana\\Downloads", "the user's downloads"},
        {"C:\\Users\\Ana\\Downloads\\..\\Desktop", "the user's desktop"},
        {"C:\\Users\\Ana\\AppData\\Local", "the user's local application data"},
        {"C:\\Users\\Ana\\AppData\\Roaming", "the user's roaming application data"},
        {"C:\\Users\\Ana\\AppData\\Local\\Game", ""},
        // A folder that holds one of them would lose it too.
        {"C:\\Users\\Ana\\AppData", "a folder holding the user's local application data"},
        {"D:\\Files", "a folder holding the user's documents"},
        {"D:\\Files\\Ana\\", "a folder holding the user's documents"},
        {"D:\\Files\\Anna", ""},
        {"C:\\Games\\Demo", ""},
        {"D:\\Games", ""},
    };
    // Every row is checked against the same shared list, and the path is printed on failure since
    // the rows carry no other label.
    for (const auto &row : rows)
        EXPECT_EQ(Verdict(row.Path, WindowsMachine()), row.Verdict) << row.Path;
}

// On the native platform a relative path is made full against the current directory first. The
// list here holds only the current directory, so "." and "sub/.." both land on it.
TEST(SafeFolders, NativePathsAreMadeFullFirst)
{
    char *here = getcwd(NULL, 0);
    ASSERT_NE(here, nullptr);
    std::string cwd = here;
    free(here);
    std::vector<ProtectedFolder> list = {Folder(cwd, "the user's profile folder")};
    // "/" is refused as a drive root although the list does not name it: roots are refused by the
    // rule itself.
    EXPECT_EQ(Verdict("/", list), "a drive root");
    EXPECT_EQ(Verdict(".", list), "the user's profile folder");
    EXPECT_EQ(Verdict("sub/..", list), "the user's profile folder");
    EXPECT_EQ(Verdict("sub", list), "");
    // ".." holds the current directory, so it is refused as a folder holding the protected one.
    EXPECT_EQ(Verdict("..", list), "a folder holding the user's profile folder");
    // An empty list protects the roots only.
    EXPECT_EQ(Verdict(cwd, {}), "");
    // An empty path cannot be made full, and that is refused too rather than treated as a folder
    // of its own.
    EXPECT_EQ(Verdict("", {}), "a folder whose full path cannot be formed");
}

// The uninstaller acts on a trusted log of this program, whose BaseDir is a
// machine's protected folder (by mistake or otherwise).
class ProtectedBaseDir : public ReleaseTest {
protected:
    // Home is a scratch folder playing the user's profile. SetUp registers it and its Documents
    // folder as the platform's protected folders, and TearDown clears that list so later tests see
    // none.
    std::string Home;

    void SetUp() override
    {
        ReleaseTest::SetUp();
        Home = Dir / "home";
        MakeDirs(Home + "/Documents");
        std::vector<ProtectedFolder> list = {Folder(Home, "the user's profile folder"),
                                             Folder(Home + "/Documents", "the user's documents")};
        // The list is handed to the platform layer, so the uninstaller's check uses these two
        // folders.
        PlatformSetProtectedFolders(list.data(), list.size());
    }

    void TearDown() override { PlatformSetProtectedFolders(NULL, 0); }

    // Writes the log a run into folder would have written.
    void InstallInto(const std::string &folder)
    {
        // Any earlier record is freed first, so each call writes a log with exactly these two
        // files and one folder, even when the test calls it in a loop.
        FreeRecord(&Written);
        for (const char *name : {"Documents/thesis.doc", "notes.txt"})
            ASSERT_TRUE(AddEntry(&Written.Files, &Written.FileCount, name));
        ASSERT_TRUE(AddEntry(&Written.Dirs, &Written.DirCount, "Documents"));
        // The log names folder as its BaseDir and is written to both the store's LogPath and the
        // release's log path.
        ASSERT_TRUE(WriteInstallLog(&Written, folder.c_str(), LogPath, ReleaseLogPath));
        // The user's files are written under Home after the log, so a refused uninstall can be
        // checked to have left them in place.
        WriteFile(Home + "/Documents/thesis.doc", "the user's own");
        WriteFile(Home + "/notes.txt", "the user's own");
    }
};

TEST_F(ProtectedBaseDir, IsRefusedWithNothingRemoved)
{
    const struct {
        std::string Folder;
        std::string Why;
    } rows[] = {
        {Home, "the user's profile folder"},
        {Dir.Path, "a folder holding the user's profile folder"},
    };
    // For each protected BaseDir the log is rewritten. The uninstall must refuse with the rule's
    // reason, remove neither user file and leave the log byte for byte as it was.
    for (const auto &row : rows) {
        ResetRecorder();
        InstallInto(row.Folder);
        std::string log = ReadFile(LogPath);
        UninstallOutcome outcome = NullUninstall();
        EXPECT_EQ(outcome.Result, UNINSTALL_REFUSED);
        EXPECT_EQ(std::string(outcome.Text),
                  "Nothing was uninstalled: the log's folder " + row.Folder + " is " + row.Why);
        EXPECT_TRUE(Exists(Home + "/Documents/thesis.doc"));
        EXPECT_TRUE(Exists(Home + "/notes.txt"));
        // The log is compared whole, so a refusal may not mark or rewrite it either.
        EXPECT_EQ(ReadFile(LogPath), log);
    }
    // A folder of its own below them is uninstalled as usual.
    MakeDirs(Home + "/Game");
    WriteFile(Home + "/Game/notes.txt", "installed");
    // The same entries with Home/Game as BaseDir: only Game/notes.txt exists under it, and
    // Home/Game is not in the protected list.
    InstallInto(Home + "/Game");
    WriteRecordAsFound(Home + "/Game");
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Exists(Home + "/Game/notes.txt"));
    // Home/notes.txt has the same relative name as the removed file but lies outside the BaseDir,
    // so it must survive.
    EXPECT_TRUE(Exists(Home + "/notes.txt"));
}

} // namespace
