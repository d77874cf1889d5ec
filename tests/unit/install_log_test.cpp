// The installation log and the uninstaller over it, including hostile logs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/entries.h"
#include "startup/startup.h"
#include "install/install_log.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/test_support.h"

namespace {

class InstallLog : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Release, Destination;

    void SetUp() override
    {
        ResetRecorder();
        ReleaseEntryTables();
        ASSERT_TRUE(ReserveEntryTables());
        Release = Dir / "release";
        Destination = Dir / "dest";
        MakeDirs(Release);
        MakeDirs(Destination);
        CopyText(SourceDir, sizeof SourceDir, Release.c_str());
        JoinPath(LogPath, sizeof LogPath, SourceDir, LOG_FILE_NAME);
        CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath,
                 Destination.c_str());
    }

    void Record(const std::vector<std::string> &files, const std::vector<std::string> &dirs)
    {
        FileCount = DirCount = 0;
        for (const std::string &f : files)
            ASSERT_TRUE(AddEntry(&FileTable, &FileCount, f.c_str()));
        for (const std::string &d : dirs)
            ASSERT_TRUE(AddEntry(&DirTable, &DirCount, d.c_str()));
    }
};

TEST_F(InstallLog, WritesSectionsInTheirOrder)
{
    Record({"a/x.txt", "y.txt", "a/b/z.txt"}, {"a/b", "a"});
    ASSERT_TRUE(WriteInstallLog());
    EXPECT_EQ(ReadFile(LogPath), "[Files]\r\n2=a/b/z.txt\r\n1=y.txt\r\n0=a/x.txt\r\n"
                                 "\r\n[Dirs]\r\n0=a\r\n1=a/b\r\n"
                                 "\r\n[BaseDir]\r\n0=" + Destination + "\r\n");
    EXPECT_EQ(FileCount, -1);
    EXPECT_EQ(DirCount, -1);
}

TEST_F(InstallLog, LeavesOutEmptySectionsAndReplacesTheLastLog)
{
    Record({"one.txt"}, {});
    ASSERT_TRUE(WriteInstallLog());
    Record({}, {"d"});
    ASSERT_TRUE(WriteInstallLog());
    EXPECT_EQ(ReadFile(LogPath), "[Dirs]\r\n0=d\r\n\r\n[BaseDir]\r\n0=" + Destination + "\r\n");
    EXPECT_FALSE(Exists(std::string(LogPath) + ".new"));
}

TEST_F(InstallLog, FailedWriteKeepsThePreviousLog)
{
    WriteFile(LogPath, "previous");
    MakeDirs(std::string(LogPath) + ".new"); // the temporary cannot be created
    Record({"one.txt"}, {});
    EXPECT_FALSE(WriteInstallLog());
    EXPECT_EQ(ReadFile(LogPath), "previous");
}

TEST_F(InstallLog, NamesTheReaderWouldChangeAreQuoted)
{
    Record({" lead.txt", "'q'", "plain"}, {});
    ASSERT_TRUE(WriteInstallLog());
    for (const char *name : {" lead.txt", "'q'", "plain"})
        WriteFile(Destination + "/" + name, "x");
    WriteFile(Destination + "/lead.txt", "keep");
    WriteFile(Destination + "/q", "keep");
    RunUninstall(NULL);
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"lead.txt", "q"}));
}

TEST_F(InstallLog, UninstallRemovesFilesDirsDeepestFirstAndTheLog)
{
    MakeDirs(Destination + "/a/b/c");
    WriteFile(Destination + "/a/b/c/f", "");
    WriteFile(Destination + "/a/g", "");
    WriteFile(Destination + "/keep", "");
    // Parents listed before children, which reverse order alone gets wrong.
    Record({"a/b/c/f", "a/g"}, {"a/b/c", "a/b", "a"});
    ASSERT_TRUE(WriteInstallLog());
    RunUninstall(NULL);
    EXPECT_EQ(ListTree(Destination), std::vector<std::string>{"keep"});
    EXPECT_FALSE(Exists(LogPath));
    EXPECT_EQ(Recorder.Statuses.back(), "Successfully Uninstalled!");
    EXPECT_EQ(Recorder.ProgressSets, std::vector<long>{0});
    EXPECT_EQ(Recorder.UninstallEnabled, 0);
}

TEST_F(InstallLog, TamperedLogTouchesNothingOutsideTheDestination)
{
    std::string outside = Dir / "outside";
    MakeDirs(outside + "/empty");
    WriteFile(outside + "/victim", "v");
    WriteFile(Destination + "/inside", "i");
    std::string log = "[Files]\r\n0=../outside/victim\r\n1=" + outside + "/victim\r\n"
                      "2=a/../../outside/victim\r\n3=..\\outside\\victim\r\n4=inside\r\n"
                      "[Dirs]\r\n0=../outside/empty\r\n1=" + outside + "/empty\r\n2=..\r\n"
                      "[BaseDir]\r\n0=" + Destination + "\r\n";
    WriteFile(LogPath, log);
    RunUninstall(NULL);
    EXPECT_EQ(ReadFile(outside + "/victim"), "v");
    EXPECT_TRUE(Exists(outside + "/empty"));
    EXPECT_FALSE(Exists(Destination + "/inside"));
    EXPECT_TRUE(Exists(Destination));
    EXPECT_FALSE(Exists(LogPath));
}

TEST_F(InstallLog, EmptyBaseDirRemovesOnlyTheLog)
{
    // Relative names would land under the current directory; this test's is
    // the release directory.
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(Release.c_str()), 0);
    WriteFile(Release + "/victim", "v");
    WriteFile(LogPath, "[Files]\r\n0=victim\r\n[BaseDir]\r\n0=\r\n");
    RunUninstall(NULL);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_TRUE(Exists(Release + "/victim"));
    EXPECT_FALSE(Exists(LogPath));
}

TEST_F(InstallLog, StopsAtTheFirstMissingOrEmptyKey)
{
    WriteFile(Destination + "/a", "");
    WriteFile(Destination + "/b", "");
    WriteFile(Destination + "/c", "");
    WriteFile(LogPath, "[Files]\r\n0=a\r\n1=\r\n2=b\r\n[Files]\r\n3=c\r\n[BaseDir]\r\n0=" +
                           Destination + "\r\n");
    RunUninstall(NULL);
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"b", "c"}));
}

TEST_F(InstallLog, MissingLogStillReportsUninstalled)
{
    RunUninstall(NULL);
    EXPECT_EQ(Recorder.Statuses.back(), "Successfully Uninstalled!");
    EXPECT_EQ(Recorder.UninstallEnabled, 0);
}

TEST(Removal, SaysWhatBecameOfTheName)
{
    ScratchDir dir;
    WriteFile(dir / "plain", "");
    WriteFile(dir / "other", "");
    MakeDirs(dir / "readonly");
    WriteFile(dir / "readonly/f", "");
    ASSERT_EQ(chmod((dir / "readonly/f").c_str(), 0444), 0);
    ASSERT_EQ(chmod((dir / "readonly").c_str(), 0555), 0);
    MakeDirs(dir / "empty");
    MakeDirs(dir / "full");
    WriteFile(dir / "full/x", "");
    struct Case {
        const char *Name;
        bool Folder;
        PlatformRemoval Expected;
    } cases[] = {
        {"plain", false, REMOVAL_DONE},
        {"readonly/f", false, REMOVAL_DONE},
        {"missing", false, REMOVAL_GONE},
        {"other/under", false, REMOVAL_GONE},   // below a file
        {"empty", false, REMOVAL_FAILED},       // a folder named as a file
        {"empty", true, REMOVAL_DONE},
        {"readonly", true, REMOVAL_DONE},
        {"full", true, REMOVAL_NOT_EMPTY},
        {"missing", true, REMOVAL_GONE},
        {"other/under", true, REMOVAL_GONE},
        {"other", true, REMOVAL_FAILED},        // a file named as a folder
    };
    for (const Case &c : cases) {
        std::string path = dir / c.Name;
        PlatformRemoval got =
            c.Folder ? PlatformRemoveFolder(path.c_str()) : PlatformRemoveFile(path.c_str());
        EXPECT_EQ(got, c.Expected) << c.Name << (c.Folder ? " as a folder" : " as a file");
        bool stays = c.Expected == REMOVAL_FAILED || c.Expected == REMOVAL_NOT_EMPTY;
        EXPECT_EQ(Exists(path), stays) << c.Name;
    }
}

} // namespace
