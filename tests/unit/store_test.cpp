// The installer's own store: found by the release's identity, the only
// record Uninstall acts on, one run at a time per release and destination,
// and a previous version's trusted log taken over once.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/release_identity.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "platform/shared.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"
#include "tests/null_host.h"

namespace {

class Store : public ReleaseTest {
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        AddContent("a.txt", "a");
        AddContent("sub/b.txt", "b");
        WriteFile(Release + "/kvet.ini", "[KVET]\r\nFiles=2\r\n");
        SetupSettings.ExpectedFileCount = 2;
        ASSERT_TRUE(CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName, "set.rar"));
        Pack("set.rar");
        UseRelease(Release);
    }

    std::string Folder() { return StoreFolder; }
};

// The same release through a link to its folder and as a copy of its
// folder finds the same installation; other settings or another first
// volume are another release. With the first volume deleted (by "Delete
// processed archives") the release is still found.
TEST_F(Store, AReleaseIsFoundByWhatItIsNotByItsPath)
{
    std::string home = Folder();
    std::string link = Dir / "link", copy = Dir / "copy";
    ASSERT_EQ(symlink(Release.c_str(), link.c_str()), 0);
    ASSERT_EQ(Shell("cp -a " + Quote(Release) + " " + Quote(copy)), 0);
    UseRelease(link);
    EXPECT_EQ(Folder(), home);
    UseRelease(copy);
    EXPECT_EQ(Folder(), home);

    WriteFile(copy + "/kvet.ini", "[KVET]\r\nFiles=3\r\n");
    UseRelease(copy);
    EXPECT_NE(Folder(), home);
    ASSERT_EQ(Shell("cp -a " + Quote(Release + "/kvet.ini") + " " + Quote(copy)), 0);
    WriteFile(copy + "/set.rar", ReadFile(copy + "/set.rar") + "x");
    UseRelease(copy);
    EXPECT_NE(Folder(), home);

    // Installed from, then its first volume deleted.
    UseRelease(Release);
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    ASSERT_EQ(unlink((Release + "/set.rar").c_str()), 0);
    UseRelease(Release);
    EXPECT_EQ(Folder(), home);
    EXPECT_TRUE(FindInstallLog());
}

// A run of another release with the same settings that fails before it
// writes anything leaves the word of which release they last installed as
// it was: the first release, its volume deleted, still finds its own.
TEST_F(Store, ARunThatWroteNothingKeepsWhichReleaseWasInstalled)
{
    std::string home = Folder(), other = Dir / "other";
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    ASSERT_EQ(unlink((Release + "/set.rar").c_str()), 0);

    MakeDirs(other);
    ASSERT_EQ(Shell("cp -a " + Quote(Release + "/kvet.ini") + " " + Quote(other)), 0);
    WriteFile(other + "/set.rar", "This is not an archive.\r\n");
    UseRelease(other);
    ASSERT_NE(Folder(), home);
    std::string release = Release;
    Release = other;
    EXPECT_NE(Install("set.rar").Result, INSTALL_DONE);
    Release = release;

    UseRelease(Release);
    EXPECT_EQ(Folder(), home);
    EXPECT_TRUE(FindInstallLog());
}

// A release in three volumes, the last file beginning in the second:
// releases packed from content that differs only there share their first
// volume byte for byte.
class Identity : public ReleaseTest {
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        WriteFile(Release + "/kvet.ini", "[KVET]\r\nFiles=2\r\n");
        SetupSettings.ExpectedFileCount = 2;
        ASSERT_TRUE(CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName,
                             "set.part1.rar"));
        PackRelease(Release, 1);
        UseRelease(Release);
    }

    // A release of its own in folder (or Release) from the same settings,
    // its last file's bytes from seed.
    void PackRelease(const std::string &folder, unsigned seed)
    {
        MakeDirs(folder);
        AddContent("a.bin", Noise(50000, 7));
        AddContent("z.bin", Noise(30000, seed));
        ASSERT_EQ(Shell("touch -d 2020-01-01 " + Quote(Content + "/a.bin") + " " +
                        Quote(Content + "/z.bin")),
                  0);
        Pack(folder + "/set.rar", "-v30k", "a.bin z.bin");
        if (folder != Release) {
            ASSERT_EQ(Shell("cp " + Quote(Release + "/kvet.ini") + " " + Quote(folder)), 0);
        }
    }

    InstallOutcome InstallFrom(const std::string &folder, const std::string &destination)
    {
        std::string release = Release, into = Destination;
        Release = folder;
        Destination = destination;
        MakeDirs(destination);
        UseRelease(folder);
        InstallOutcome outcome = Install("set.part1.rar");
        Release = release;
        Destination = into;
        return outcome;
    }

    std::string Latest()
    {
        char name[INSTALLATION_NAME_SIZE];
        return LatestInstallation(name, sizeof name) ? name : "";
    }
};

// Two releases with the same settings and first volume that differ in a
// later one are two: the second is not refused as installed, and each one
// finds only its own installation.
TEST_F(Identity, AReleaseDifferingInALaterVolumeIsAReleaseOfItsOwn)
{
    std::string other = Dir / "other";
    PackRelease(other, 2);
    ASSERT_EQ(ReadFile(other + "/set.part1.rar"), ReadFile(Release + "/set.part1.rar"));
    ASSERT_NE(ReadFile(other + "/set.part2.rar"), ReadFile(Release + "/set.part2.rar"));

    ASSERT_EQ(InstallFrom(Release, Destination).Result, INSTALL_DONE);
    std::string mine = Latest();
    ASSERT_FALSE(mine.empty());
    UseRelease(other);
    EXPECT_EQ(Latest(), "");
    EXPECT_EQ(AmbiguousRelease(), nullptr);
    ASSERT_EQ(InstallFrom(other, Dir / "dest2").Result, INSTALL_DONE);
    std::string theirs = Latest();
    EXPECT_NE(theirs, mine);

    // Each release's volumes there, some or all, name its own.
    UseRelease(Release);
    EXPECT_EQ(Latest(), mine);
    ASSERT_EQ(unlink((other + "/set.part1.rar").c_str()), 0);
    ASSERT_EQ(unlink((other + "/set.part3.rar").c_str()), 0);
    UseRelease(other);
    EXPECT_EQ(Latest(), theirs);
}

// Installed with "Delete processed archives", each of two releases with one
// kvet.ini keeps finding its own installation from its folder; a third
// folder with those settings alone cannot tell them apart, and says so,
// naming both destinations, with none of them its installation.
TEST_F(Identity, ReleasesWithOneSettingsFileAndNoVolumesLeft)
{
    std::string other = Dir / "other", third = Dir / "third";
    PackRelease(other, 2);
    Recorder.DeleteArchives = true;
    ASSERT_EQ(InstallFrom(Release, Destination).Result, INSTALL_DONE);
    std::string mine = Latest();
    ASSERT_EQ(InstallFrom(other, Dir / "dest2").Result, INSTALL_DONE);
    std::string theirs = Latest();
    ASSERT_FALSE(Exists(Release + "/set.part2.rar"));
    ASSERT_FALSE(Exists(other + "/set.part2.rar"));
    ASSERT_NE(mine, theirs);

    UseRelease(Release);
    EXPECT_EQ(Latest(), mine);
    EXPECT_EQ(AmbiguousRelease(), nullptr);
    UseRelease(other);
    EXPECT_EQ(Latest(), theirs);

    MakeDirs(third);
    ASSERT_EQ(Shell("cp " + Quote(Release + "/kvet.ini") + " " + Quote(third)), 0);
    UseRelease(third);
    ASSERT_NE(AmbiguousRelease(), nullptr);
    std::string said = AmbiguousRelease();
    EXPECT_NE(said.find(Destination), std::string::npos) << said;
    EXPECT_NE(said.find(Dir / "dest2"), std::string::npos) << said;
    EXPECT_EQ(Latest(), "");
    EXPECT_FALSE(FindInstallLog());
}

// Volume names of both forms, numbered from the first volume, in any case.
TEST(VolumeNames, NumberedFromTheFirst)
{
    const struct {
        const char *First, *Name;
        int Is;
        unsigned long Number;
    } rows[] = {
        {"set.part1.rar", "set.part1.rar", 1, 0},
        {"set.part1.rar", "set.part2.rar", 1, 1},
        {"set.part01.rar", "SET.PART12.RAR", 1, 11},
        {"set.part9.rar", "set.part10.rar", 1, 1},
        {"set.part1.rar", "set.part.rar", 0, 0},
        {"set.part1.rar", "other.part2.rar", 0, 0},
        {"set.part1.rar", "set.part2.rar.txt", 0, 0},
        {"set.rar", "set.r00", 1, 1},
        {"set.rar", "set.r99", 1, 100},
        {"set.rar", "set.s00", 1, 101},
        {"set.rar", "set.part2.rar", 0, 0},
        {"set.rar", "set.rxx", 0, 0},
        {"my.partial.rar", "my.partial.r00", 1, 1},
        {"set.exe", "set.r00", 0, 0},
    };
    for (const auto &row : rows) {
        unsigned long number = 99;
        EXPECT_EQ(VolumeNumber(row.First, row.Name, &number), row.Is) << row.Name;
        if (row.Is) {
            EXPECT_EQ(number, row.Number) << row.Name;
        }
    }
}

// Uninstall acts on the store's record alone: a release's Install.log is
// the person's copy, and whatever it is made to say changes nothing. The
// copy goes with the installation only while it is the run's own.
TEST_F(Store, TheReleasesLogIsOnlyACopy)
{
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    std::string copy = ReadFile(ReleaseLogPath);
    EXPECT_EQ(copy, "[Files]\r\n1=a.txt\r\n0=sub/b.txt\r\n\r\n[Dirs]\r\n0=sub\r\n\r\n[BaseDir]\r\n0=" +
                        Destination + "\r\n");
    // The record adds its check, the release, then what puts the
    // destination back.
    std::string record = ReadFile(LogPath);
    std::string check = copy + "\r\n[Check]\r\nSHA256=";
    EXPECT_EQ(record.substr(0, check.size()), check);
    std::string head = "\r\n[Release]\r\nFolder=" + Release + "\r\nName=\r\n";
    size_t release = check.size() + DIGEST_HEX_LENGTH + 2;
    EXPECT_EQ(record.substr(release, head.size()), head);
    EXPECT_EQ(record.substr(release + head.size(), 11), "\r\n[Marks]\r\n");

    WriteFile(Destination + "/victim", "the user's");
    std::string forged = "[Files]\r\n0=victim\r\n[BaseDir]\r\n0=" + Destination + "\r\n";
    WriteFile(ReleaseLogPath, forged);
    ASSERT_TRUE(FindInstallLog());
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ListTree(Destination), std::vector<std::string>{"victim"});
    EXPECT_EQ(ReadFile(ReleaseLogPath), forged);
    EXPECT_FALSE(FindInstallLog());
    // Nothing of the installation is left in the store.
    EXPECT_FALSE(Exists(Folder()));

    // Installed again in the same session, the store's folder made anew.
    ASSERT_EQ(unlink(ReleaseLogPath), 0);
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Exists(ReleaseLogPath));
}

// The copy is written under a fresh name and moved over Install.log: a link
// planted there is replaced, never written through, and a folder in the
// way keeps the copy out without failing the run.
TEST_F(Store, APlantedLinkCannotRedirectTheCopy)
{
    std::string outside = Dir / "outside.txt";
    WriteFile(outside, "the user's");
    ASSERT_EQ(symlink(outside.c_str(), ReleaseLogPath), 0);
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_EQ(ReadFile(outside), "the user's");
    struct stat info;
    ASSERT_EQ(lstat(ReleaseLogPath, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    ASSERT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    MakeDirs(ReleaseLogPath);
    UseRelease(Release);
    EXPECT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_TRUE(FindInstallLog());
    EXPECT_EQ(ListTree(Release), (std::vector<std::string>{"Install.log/", "kvet.ini", "set.rar"}));
}

// One run at a time: while another holds the release, or the destination
// however it is spelled, a run does nothing and says so.
TEST_F(Store, ARunHeldByAnotherDoesNothing)
{
    int held;
    void *other = LockRun((Dir / "elsewhere").c_str(), &held);
    ASSERT_TRUE(other);
    InstallOutcome outcome = Install("set.rar");
    EXPECT_EQ(outcome.Result, INSTALL_BUSY);
    EXPECT_STREQ(outcome.Text, ANOTHER_RUN_MESSAGE);
    EXPECT_TRUE(RunBusy(""));
    UnlockRun(other);
    EXPECT_FALSE(RunBusy(""));
    EXPECT_TRUE(ListTree(Destination).empty());

    // Another release installing into the same folder, spelled otherwise.
    std::string link = Dir / "DeSt";
    std::string home = StoreFolder;
    ASSERT_TRUE(CopyText(StoreFolder, sizeof StoreFolder, (Dir / "other-release").c_str()));
    MakeDirs(StoreFolder);
    other = LockRun(link.c_str(), &held);
    ASSERT_TRUE(other);
    ASSERT_TRUE(CopyText(StoreFolder, sizeof StoreFolder, home.c_str()));
    EXPECT_EQ(Install("set.rar").Result, INSTALL_BUSY);
    UnlockRun(other);
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);

    other = LockRun("", &held);
    ASSERT_TRUE(other);
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_BUSY);
    EXPECT_TRUE(Exists(Destination + "/a.txt"));
    UnlockRun(other);
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
}

// A run that cannot make its journal extracts nothing; a journal that
// cannot grow stops the run with what was extracted recorded.
TEST_F(Store, NoJournalNoInstallation)
{
    ASSERT_EQ(Shell("rm -rf " + Quote(Folder())), 0);
    WriteFile(Folder(), "a file where the folder goes");
    InstallOutcome outcome = Install("set.rar");
    EXPECT_EQ(outcome.Result, INSTALL_NO_RECORD);
    EXPECT_NE(std::string(outcome.Text).find("nothing was installed"), std::string::npos)
        << outcome.Text;
    EXPECT_TRUE(ListTree(Destination).empty());
    ASSERT_EQ(unlink(Folder().c_str()), 0);

    // The journal cannot grow past its first mapping: the run stops there,
    // and what it extracted is recorded (its journal becomes the record).
    for (int i = 0; i < 1400; i++)
        AddContent("many/" + std::string(180, 'n') + std::to_string(i), "x");
    Pack("big.rar");
    SetupSettings.ExpectedFileCount = 0;
    UseRelease(Release);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit = {JOURNAL_FIRST_ROOM + 4096, JOURNAL_FIRST_ROOM + 4096};
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        InstallOutcome limited = Install("big.rar");
        bool stopped = limited.Result == INSTALL_NO_RECORD &&
                       strstr(limited.Text, "nothing more was installed") != NULL &&
                       limited.FilesInstalled > 100 && limited.FilesInstalled < 1400;
        _exit(stopped ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RecoverJournals();
    ASSERT_TRUE(FindInstallLog());
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_TRUE(ListTree(Destination).empty());
}

// A log the previous version trusted, in the release directory or its
// fallback place, becomes the store's record once; after that it is only a
// file.
TEST_F(Store, APreviousVersionsLogIsTakenOverOnce)
{
    WriteFile(Destination + "/old.txt", "installed");
    std::string log = "[Files]\r\n0=old.txt\r\n[BaseDir]\r\n0=" + Destination + "\r\n";
    WriteTrustedLog(ReleaseLogPath, log);
    EXPECT_FALSE(FindInstallLog());
    ASSERT_TRUE(AdoptPreviousLog());
    // That version kept no fingerprints: the file has the one it is found
    // with, and Uninstall, which deletes no file without one, removes it.
    std::string record = ReadFile(LogPath);
    EXPECT_EQ(StoredRecordDamage(LogPath), RECORD_WHOLE);
    EXPECT_NE(record.find("[Files]\r\n0=old.txt\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find(MarksAsFound({"old.txt"})), std::string::npos) << record;
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Exists(Destination + "/old.txt"));
    UseRelease(Release);
    EXPECT_FALSE(AdoptPreviousLog());

    // A shipped log, never vouched for, is never taken.
    WriteFile(ReleaseLogPath, log);
    EXPECT_FALSE(AdoptPreviousLog());
}

// What a /LOG= file must not name: the store, and the release's log,
// settings and volumes, however spelled.
TEST(StorePaths, ReservedForTheInstaller)
{
    ScratchDir dir;
    std::string release = dir / "Rel";
    MakeDirs(release);
    const struct {
        std::string Path;
        bool Reserved;
    } rows[] = {
        {release + "/Install.log", true},
        {release + "/INSTALL.LOG", true},
        {release + "/kvet.ini", true},
        {release + "/demo.part2.rar", true},
        {release + "/demo.r07", true},
        {std::string(getenv("LOCALAPPDATA")) + "/KVET/installs/x/Install.log", true},
        {release + "/run.log", false},
        {release + "/sub/Install.log", false},
        {dir / "Install.log", false},
        {release + "/demo.rar.txt", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PathIsReserved(row.Path.c_str(), (release + "/").c_str()), row.Reserved) << row.Path;
}

} // namespace
