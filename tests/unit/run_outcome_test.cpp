// What a run reports against what happened: a set cut short, the log of a
// run that extracted something (and only of such a run), and the two
// places a log can go.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "startup/startup.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"
#include "tests/null_host.h"

namespace {

class RunOutcome : public ReleaseTest {
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        for (int i = 0; i < 6; i++)
            AddContent("f" + std::to_string(i), Noise(3000, (unsigned)i));
    }

    // file, cut where the end block of the same archive holding fewer
    // entries begins: exactly at an entry boundary, as a truncated copy or
    // an interrupted download leaves it.
    void CutLike(const std::string &file, const std::string &shorter)
    {
        std::string data = ReadFile(file);
        size_t boundary = ReadFile(shorter).size() - 8; // the RAR5 end block
        ASSERT_EQ(data.compare(0, boundary, ReadFile(shorter), 0, boundary), 0);
        WriteFile(file, data.substr(0, boundary));
    }
};

TEST_F(RunOutcome, ASetCutAtAnEntryBoundaryIsNotASuccess)
{
    std::string scratch = Dir / "scratch";
    MakeDirs(scratch);
    struct {
        const char *Name, *Switches, *First, *Last;
    } sets[] = {
        {"single archive", "", "one.rar", "one.rar"},
        {"last volume", "-v10k", "set.part1.rar", "set.part2.rar"},
    };
    for (const auto &set : sets) {
        SCOPED_TRACE(set.Name);
        Shell("rm -rf " + Quote(Release) + "/* " + Quote(scratch) + "/* " + Quote(Destination) +
              "/*");
        ResetRecorder();
        std::string base = std::string(set.First).substr(0, std::string(set.First).find('.'));
        Pack(base + ".rar", set.Switches, "f0 f1 f2 f3 f4 f5");
        Pack(scratch + "/" + base + ".rar", set.Switches, "f0 f1 f2 f3 f4");
        CutLike(Release + "/" + set.Last, scratch + "/" + set.Last);
        SetupSettings.ExpectedFileCount = 6;
        Recorder.DeleteArchives = true;

        InstallOutcome outcome = Install(set.First);
        EXPECT_EQ(Failure(outcome), "The archive set ended early: 5 of 6 files were installed");
        EXPECT_EQ(outcome.FilesInstalled, 5);
        EXPECT_EQ(outcome.FilesExpected, 6);
        EXPECT_TRUE(Recorder.ProgressSets.empty()); // never the full bar
        // The partial installation can be removed, and the last volume is
        // kept for another try.
        std::string log = ReadFile(Release + "/Install.log");
        EXPECT_NE(log.find("=f4\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("=f5\r\n"), std::string::npos) << log;
        EXPECT_TRUE(Exists(Release + "/" + set.Last));
    }
}

TEST_F(RunOutcome, FilesZeroOrAbsentCannotTellAndTheRegistryWaitsForACompleteSet)
{
    std::string scratch = Dir / "scratch";
    MakeDirs(scratch);
    Pack("one.rar", "", "f0 f1 f2 f3 f4 f5");
    Pack(scratch + "/" + "one.rar", "", "f0 f1");
    CutLike(Release + "/one.rar", scratch + "/one.rar");
    CopyText(SetupSettings.RegistryCommand, sizeof SetupSettings.RegistryCommand, "regedit x");

    SetupSettings.ExpectedFileCount = 0; // no count: nothing to compare with
    EXPECT_EQ(Install("one.rar").Result, INSTALL_DONE);
    EXPECT_EQ(Recorder.Commands.size(), 1u);

    ResetRecorder();
    SetupSettings.ExpectedFileCount = 3;
    EXPECT_EQ(Install("one.rar").Result, INSTALL_FAILED);
    EXPECT_TRUE(Recorder.Commands.empty()); // no import after an incomplete set
}

TEST_F(RunOutcome, ARunThatExtractedNothingKeepsTheEarlierLog)
{
    Pack("good.rar", "", "f0 f1");
    ASSERT_EQ(Install("good.rar").Result, INSTALL_DONE);
    std::string earlier = ReadFile(Release + "/Install.log");
    ASSERT_NE(earlier.find("=f1"), std::string::npos);

    // An encrypted archive fails before its first entry, and a create error
    // on the first entry leaves nothing behind either.
    Pack("locked.rar", "-psecret", "f2");
    EXPECT_EQ(Install("locked.rar").Result, INSTALL_FAILED);
    EXPECT_EQ(ReadFile(Release + "/Install.log"), earlier);

    Shell("rm -rf " + Quote(Destination) + " && echo x >" + Quote(Destination));
    EXPECT_EQ(Failure(Install("good.rar")),
              Destination + " is in the way of the destination: it is not a folder");
    EXPECT_EQ(ReadFile(Release + "/Install.log"), earlier);
}

TEST_F(RunOutcome, ACreateErrorMidSetStillLogsWhatWasWritten)
{
    Pack("set.rar", "", "f0 f1 f2");
    // A mount point where the second file goes: it cannot be moved aside,
    // and the library cannot create the file.
    MakeDirs(Destination + "/f1");
    if (mount("none", (Destination + "/f1").c_str(), "tmpfs", 0, NULL) != 0)
        GTEST_SKIP() << "no mount here (needs root)";
    WriteFile(Destination + "/f1/keep", "the user's");
    std::string failure = Failure(Install("set.rar"));
    umount((Destination + "/f1").c_str());
    EXPECT_EQ(failure, Destination + "/f1 is in the way and could not be moved aside: it was left "
                                     "as it was");
    std::string log = ReadFile(Release + "/Install.log");
    EXPECT_NE(log.find("0=f0\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("=f1"), std::string::npos) << log;
}

// A folder of the installation that became a link is not entered: what
// the link leads to is not touched, the items below it are left and
// counted, and the record keeps them with what puts the destination back.
// Once the folder is back, Uninstall finishes. A file that became a link
// goes as the link.
TEST_F(RunOutcome, ALinkInPlaceOfAnInstalledFolderIsNotEntered)
{
    AddContent("sub/a", "a");
    AddContent("sub/b", "b");
    AddContent("top", "top");
    AddContent("lone", "lone");
    Pack("set.rar");
    WriteFile(Destination + "/top", "the user's top");
    std::string outside = Dir / "outside", kept = Dir / "kept";
    MakeDirs(outside);
    WriteFile(outside + "/a", "a");
    WriteFile(outside + "/b", "the user's b");
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);

    ASSERT_EQ(rename((Destination + "/sub").c_str(), kept.c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (Destination + "/sub").c_str()), 0);
    ASSERT_EQ(unlink((Destination + "/lone").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/a").c_str(), (Destination + "/lone").c_str()), 0);
    UninstallOutcome outcome = NullUninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_LEFT_BEHIND);
    EXPECT_EQ(outcome.ItemsLeft, 3); // both files and the folder
    EXPECT_EQ(ListTree(outside), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ReadFile(outside + "/a"), "a");
    EXPECT_EQ(ReadFile(Destination + "/top"), "the user's top");
    EXPECT_FALSE(Exists(Destination + "/lone"));

    ASSERT_EQ(unlink((Destination + "/sub").c_str()), 0);
    ASSERT_EQ(rename(kept.c_str(), (Destination + "/sub").c_str()), 0);
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ListTree(Destination), std::vector<std::string>{"top"});
}

// The folders a run made, the destination and those above it included,
// go with the installation; those that were there stay.
TEST_F(RunOutcome, TheFoldersTheRunMadeGoAndThoseThatWereThereStay)
{
    AddContent("sub/deep/a", "a");
    AddContent("shared/b", "b");
    Pack("set.rar");
    std::string made = Dir / "made";
    Destination = made + "/above/dest";
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_EQ(ReadFile(Destination + "/sub/deep/a"), "a");
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Exists(made));

    Destination = Dir / "dest";
    MakeDirs(Destination + "/shared");
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ListTree(Destination), std::vector<std::string>{"shared/"});
}

// A read-only release directory (a disc, a write-protected share): a
// read-only mount refuses even root.
class ReadOnlyRelease : public RunOutcome {
protected:
    void TearDown() override { umount(Release.c_str()); }

    bool MountReadOnly()
    {
        Pack("one.rar", "", "f0 f1");
        std::string copy = ReadFile(Release + "/one.rar");
        if (mount("none", Release.c_str(), "tmpfs", 0, NULL) != 0)
            return false;
        WriteFile(Release + "/one.rar", copy);
        return mount(NULL, Release.c_str(), NULL, MS_REMOUNT | MS_RDONLY, NULL) == 0;
    }
};

// The record lives in the store: a release on a disc or a read-only share
// is installed and uninstalled as any other, and keeps no copy.
TEST_F(ReadOnlyRelease, IsRecordedInTheStore)
{
    if (!MountReadOnly())
        GTEST_SKIP() << "no read-only mount here (needs root)";
    UseRelease(Release);
    EXPECT_EQ(Install("one.rar").Result, INSTALL_DONE);
    EXPECT_FALSE(Exists(Release + "/Install.log"));
    ASSERT_TRUE(FindInstallLog());
    EXPECT_EQ(std::string(LogPath).rfind(std::string(getenv("LOCALAPPDATA")) + "/KVET/installs/", 0),
              0u);
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_TRUE(ListTree(Destination).empty());
}

// Without a store that takes a journal nothing is extracted, and the run
// says that no record could be kept.
TEST_F(RunOutcome, WithoutTheStoreNothingIsInstalled)
{
    Pack("one.rar", "", "f0 f1");
    ASSERT_EQ(Shell("rm -rf " + Quote(Dir / "localappdata")), 0);
    WriteFile(Dir / "localappdata", "not a folder");
    InstallOutcome outcome = Install("one.rar");
    EXPECT_EQ(outcome.Result, INSTALL_NO_RECORD);
    EXPECT_NE(std::string(outcome.Text).find("No record of the installation could be kept"),
              std::string::npos)
        << outcome.Text;
    EXPECT_TRUE(ListTree(Destination).empty());
}

// The run records the destination it was handed, the folder the library
// extracted into, whatever the settings' default says.
TEST_F(RunOutcome, TheLogAndTheJournalRecordTheFolderExtractedInto)
{
    Pack("one.rar", "", "f0 f1");
    ASSERT_TRUE(CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath,
                         (Dir / "default").c_str()));
    std::string journal, journalFile = std::string(StoreFolder) + "/Install.journal";
    Recorder.OnStatus = [&](const std::string &) {
        if (journal.empty() && Exists(journalFile))
            journal = ReadFile(journalFile);
    };
    ASSERT_EQ(Install("one.rar").Result, INSTALL_DONE);
    EXPECT_EQ(ReadFile(Destination + "/f1"), Noise(3000, 1));
    EXPECT_FALSE(Exists(Dir / "default"));
    EXPECT_NE(ReadFile(Release + "/Install.log").find("[BaseDir]\r\n0=" + Destination + "\r\n"),
              std::string::npos);
    EXPECT_NE(journal.find("\r\nBaseDir=" + Destination + " "), std::string::npos) << journal;
}

} // namespace
