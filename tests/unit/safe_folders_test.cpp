// Folders that must never be a destination or a BaseDir: the rule over a
// machine's list.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "install/safe_folders.h"
#include "platform/folders.h"

namespace {

ProtectedFolder Folder(const std::string &path, const char *what,
                       ProtectedReach reach = PROTECT_FOLDER)
{
    ProtectedFolder folder = {"", what, reach};
    EXPECT_TRUE(CopyText(folder.Path, sizeof folder.Path, path.c_str())) << path;
    return folder;
}

// What the rule says of a path: its reason, or "" for a folder of its own.
std::string Verdict(const std::string &path, const std::vector<ProtectedFolder> &list)
{
    char why[160] = "unchanged";
    if (!FolderIsProtectedAmong(path.c_str(), list.data(), list.size(), why, sizeof why))
        return "";
    EXPECT_NE(std::string(why), "unchanged") << path;
    return why;
}

// A Windows machine whose documents were moved to another drive.
const std::vector<ProtectedFolder> &WindowsMachine()
{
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
    for (const auto &row : rows)
        EXPECT_EQ(Verdict(row.Path, WindowsMachine()), row.Verdict) << row.Path;
}

TEST(SafeFolders, NativePathsAreMadeFullFirst)
{
    char *here = getcwd(NULL, 0);
    ASSERT_NE(here, nullptr);
    std::string cwd = here;
    free(here);
    std::vector<ProtectedFolder> list = {Folder(cwd, "the user's profile folder")};
    EXPECT_EQ(Verdict("/", list), "a drive root");
    EXPECT_EQ(Verdict(".", list), "the user's profile folder");
    EXPECT_EQ(Verdict("sub/..", list), "the user's profile folder");
    EXPECT_EQ(Verdict("sub", list), "");
    EXPECT_EQ(Verdict("..", list), "a folder holding the user's profile folder");
    // An empty list protects the roots only.
    EXPECT_EQ(Verdict(cwd, {}), "");
    EXPECT_EQ(Verdict("", {}), "a folder whose full path cannot be formed");
}

} // namespace
