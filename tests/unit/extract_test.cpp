// The extraction run against the real unrar library, on archives made by
// the real rar command and on damaged copies of them.
#include <gtest/gtest.h>

#include <locale.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_names.h"
#include "install/entry_paths.h"
#include "platform/codepage.h"
#include "startup/startup.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/uninstall.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"
#include "tests/null_host.h"

namespace {

// The library and the platform layer convert names through the locale, the
// native stand-in for the ANSI code page; the tests run in UTF-8. Set before
// any test runs.
const bool Utf8Locale = setlocale(LC_ALL, "C.UTF-8") != NULL;

// No file count in the settings: the run cannot tell a cut set (see the
// outcome tests).
class Extraction : public ReleaseTest {};

TEST_F(Extraction, SingleVolumeWithNestedDirectories)
{
    AddContent("top.txt", "top");
    AddContent("a/b/c/deep.bin", Noise(5000, 1));
    AddContent("a/side.txt", "side");
    Pack("one.rar");
    Recorder.DeleteArchives = true;
    SetupSettings.ExpectedFileCount = 3;

    ASSERT_EQ(Install("one.rar").Result, INSTALL_DONE);

    EXPECT_EQ(ListTree(Destination), ListTree(Content));
    EXPECT_EQ(ReadFile(Destination + "/a/b/c/deep.bin"), Noise(5000, 1));
    EXPECT_EQ(Recorder.Statuses.front(), "Installing");
    EXPECT_EQ(Recorder.Statuses.back(), "Processing file: [ " + Release + "/one.rar ]");
    EXPECT_EQ(Recorder.ProgressSteps, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(Recorder.ProgressSets, std::vector<long>{3}); // the full bar
    EXPECT_TRUE(Recorder.Boxes.empty());
    EXPECT_EQ(Recorder.WaitCursor, 0);
    EXPECT_FALSE(Exists(Release + "/one.rar")); // deleted after the log
    // rar stores directories after their contents: each folder is recorded
    // with the first entry inside it, and the log lists the one recorded
    // last first.
    Profile log;
    ProfileLoad(&log, LogPath);
    char value[260];
    ProfileGetString(&log, "Dirs", "0", "", value, sizeof value);
    EXPECT_STREQ(value, "a/b/c");
    ProfileGetString(&log, "BaseDir", "0", "", value, sizeof value);
    EXPECT_EQ(std::string(value), Destination);
    ProfileFree(&log);
    EXPECT_TRUE(Recorder.Commands.empty());
}

TEST_F(Extraction, StartsTheRegistryImportAfterSuccess)
{
    AddContent("x.txt", "x");
    Pack("one.rar");
    CopyText(SetupSettings.RegistryFile, sizeof SetupSettings.RegistryFile, "r.reg");
    CopyText(SetupSettings.RegistryCommand, sizeof SetupSettings.RegistryCommand, "regedit \"r.reg\"");
    ASSERT_EQ(Install("one.rar").Result, INSTALL_DONE);
    EXPECT_EQ(Recorder.Statuses.back(), "Updating registry from r.reg");
    EXPECT_EQ(Recorder.Commands, std::vector<std::string>{"regedit \"r.reg\""});
    EXPECT_TRUE(Exists(Release + "/one.rar")); // box clear: nothing touched

    // The import is waited for: a failed one fails the run and names the
    // file, while the installation stays recorded for Uninstall.
    ResetRecorder();
    Recorder.CommandStatus = 1;
    EXPECT_EQ(Failure(Install("one.rar")),
              "The registry file r.reg could not be imported (exit status 1)");
    EXPECT_NE(ReadFile(LogPath).find("x.txt"), std::string::npos);
}

TEST_F(Extraction, GrowsPastTheInitialTables)
{
    for (int d = 0; d < 300; d++)
        AddContent("dir" + std::to_string(d) + "/f", "");
    for (int i = 0; i < 1800; i++)
        AddContent("many/" + std::to_string(i), "");
    Pack("big.rar");
    ASSERT_EQ(Install("big.rar").Result, INSTALL_DONE);
    Profile log;
    ProfileLoad(&log, LogPath);
    EXPECT_EQ(ProfileFindSection(&log, "Files")->KeyCount, 2100u);
    EXPECT_EQ(ProfileFindSection(&log, "Dirs")->KeyCount, 301u);
    ProfileFree(&log);
    NullUninstall();
    EXPECT_TRUE(ListTree(Destination).empty());
}

// Flips one byte of a file at the offset where a marker text starts.
void Damage(const std::string &path, const std::string &marker, int delta)
{
    std::string data = ReadFile(path);
    size_t at = data.find(marker);
    ASSERT_NE(at, std::string::npos) << marker;
    data[at + delta] ^= 0x55;
    WriteFile(path, data);
}

TEST_F(Extraction, ReportsEveryFailureAndNeverSucceedsSilently)
{
    AddContent("a/first.txt", "first file");
    AddContent("b/second.txt", "second file, stored plain");
    Pack("good.rar");
    std::string good = ReadFile(Release + "/good.rar");
    std::string archive = Release + "/case.rar";

    struct {
        const char *Name;
        std::function<void()> Prepare;
        std::string Message;
    } cases[] = {
        {"missing archive", [&] { unlink(archive.c_str()); }, "Cannot open " + archive},
        {"empty file", [&] { WriteFile(archive, ""); }, archive + " is not RAR archive"},
        {"text file", [&] { WriteFile(archive, "just text\n"); }, archive + " is not RAR archive"},
        {"directory", [&] { MakeDirs(archive); },
         "Cannot open " + archive + ": read error (unrar error 18)"},
        {"damaged data", [&] { WriteFile(archive, good); Damage(archive, "second file", 3); },
         "CRC error"},
        {"damaged file header", [&] { WriteFile(archive, good); Damage(archive, "a/first.txt", 0); },
         "File header broken"},
        {"destination is a file",
         [&] { WriteFile(archive, good); Shell("rm -rf " + Quote(Destination)); WriteFile(Destination, "x"); },
         Destination + " is in the way of the destination: it is not a folder"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Shell("rm -rf " + Quote(archive) + " " + Quote(Destination) + " " + Quote(LogPath));
        MakeDirs(Destination);
        ResetRecorder();
        c.Prepare();
        EXPECT_EQ(Failure(Install("case.rar")), c.Message);
        EXPECT_TRUE(Recorder.Boxes.empty());
        // A log exactly when something was extracted before the failure
        // (the archive's order decides which entry comes first).
        EXPECT_EQ(Exists(LogPath), !ListTree(Destination).empty());
        EXPECT_EQ(Recorder.WaitCursor, 0);
        EXPECT_TRUE(Recorder.ProgressSets.empty()); // never the full bar
        Shell("rm -rf " + Quote(archive));
    }
}

TEST_F(Extraction, PartialLogAfterAFailureUninstallsWhatWasExtracted)
{
    AddContent("a/first.txt", "first file");
    AddContent("b/second.txt", "second file, stored plain");
    Pack("good.rar");
    // rar stores b/ before a/: damage the second entry's data.
    Damage(Release + "/good.rar", "first file", 3);
    ASSERT_EQ(Install("good.rar").Result, INSTALL_FAILED);
    Profile log;
    ProfileLoad(&log, LogPath);
    char value[260];
    ProfileGetString(&log, "Files", "0", "", value, sizeof value);
    EXPECT_STREQ(value, "b/second.txt");
    ProfileGetString(&log, "Files", "1", "", value, sizeof value);
    EXPECT_STREQ(value, ""); // the failed entry is not recorded
    ProfileFree(&log);
    NullUninstall();
    EXPECT_FALSE(Exists(Destination + "/b/second.txt"));
}

TEST_F(Extraction, PasswordProtectedArchiveIsReported)
{
    AddContent("secret.txt", "secret");
    Pack("locked.rar", "-psecret");
    std::string failure = Failure(Install("locked.rar"));
    EXPECT_NE(failure.find("unrar error 22"), std::string::npos) << failure;
    EXPECT_FALSE(Exists(LogPath)); // nothing extracted, nothing recorded
}

TEST_F(Extraction, SetOpenedFromItsSecondVolumeIsAFailure)
{
    for (int i = 0; i < 6; i++)
        AddContent("f" + std::to_string(i), Noise(4000, (unsigned)i));
    Pack("set.rar", "-v10k");
    // Opened from its second volume, the set starts inside a split file.
    EXPECT_EQ(Failure(Install("set.part2.rar")), "CRC error");
}

TEST_F(Extraction, WriteErrorWhenTheFileSizeLimitIsHit)
{
    AddContent("big.bin", Noise(400000, 7));
    Pack("big.rar");
    // In a child, so the limit stays there.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // Room for the run's journal, not for the file.
        struct rlimit limit = {300000, 300000};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool ok = Failure(Install("big.rar")) == "Write error";
        // The library deletes what it wrote of the file: nothing is left
        // that the record does not name.
        ok = ok && !Exists(Destination + "/big.bin");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Extraction, RefusesANameLongerThanTheHeaderCarries)
{
    // rar keeps "../" in stored names only with -ep2 on absolute paths; an
    // overlong name is the entry this build can make: one that fills the
    // header's 260-character field is treated as cut.
    AddContent("ok.txt", "ok");
    std::string longDir(120, 'd');
    AddContent(longDir + "/" + longDir + "/" + std::string(30, 'n'), "deep");
    Pack("long.rar");
    EXPECT_NE(Failure(Install("long.rar")).find("name too long"), std::string::npos);
    EXPECT_FALSE(Exists(Destination + "/" + longDir + "/" + longDir));
    EXPECT_EQ(ReadFile(LogPath).find(longDir), std::string::npos);
}

// The logged names of a section, in log order.
std::vector<std::string> Logged(const char *section)
{
    Profile log;
    std::vector<std::string> names;
    if (!ProfileLoad(&log, LogPath))
        return names;
    for (int n = 0;; n++) {
        char value[KVET_PATH_SIZE];
        ProfileGetString(&log, section, std::to_string(n).c_str(), "", value, sizeof value);
        if (!value[0])
            break;
        names.push_back(value);
    }
    ProfileFree(&log);
    return names;
}

// Volume sets packed from listed files, so that the archive order, and with
// it where the files are split, is the listing's.
class Volumes : public Extraction {
protected:
    std::vector<std::string> Names; // in archive order

    void AddFile(const std::string &name, const std::string &data)
    {
        AddContent(name, data);
        Names.push_back(name);
    }

    void PackVolumes(const std::string &size)
    {
        std::string names;
        for (const std::string &name : Names)
            names += " " + Quote(name);
        Shell("rm -f " + Quote(Release) + "/set.*");
        Pack("set.rar", "-v" + size, names);
    }

    std::string Volume(int n) { return Release + "/set.part" + std::to_string(n) + ".rar"; }

    // The volume whose bytes hold the first or last 64 bytes of a content
    // file (stored, so they are there as they are); 0 when none does.
    int VolumeHolding(const std::string &name, bool tail)
    {
        std::string data = ReadFile(Content + "/" + name);
        std::string piece = tail ? data.substr(data.size() - 64) : data.substr(0, 64);
        for (int n = 1; Exists(Volume(n)); n++) {
            if (ReadFile(Volume(n)).find(piece) != std::string::npos)
                return n;
        }
        return 0;
    }

    // Four volumes of 20 KB with a file split at every boundary; the second
    // holds nothing but the middle of big.bin.
    void MakeFourVolumes()
    {
        AddFile("f0.bin", Noise(4000, 0));
        AddFile("big.bin", Noise(40000, 100));
        for (int i = 1; i <= 8; i++)
            AddFile("f" + std::to_string(i) + ".bin", Noise(4000, (unsigned)i));
        PackVolumes("20k");
        ASSERT_TRUE(Exists(Volume(4)));
        ASSERT_FALSE(Exists(Volume(5)));
        ASSERT_EQ(VolumeHolding("big.bin", false), 1);
        ASSERT_EQ(VolumeHolding("big.bin", true), 3);
        for (int n = 1; n <= 3; n++) {
            bool split = false;
            for (const std::string &name : Names)
                split = split || (VolumeHolding(name, false) <= n && VolumeHolding(name, true) > n);
            ASSERT_TRUE(split) << "no file continues out of volume " << n;
        }
    }

    // Two volumes of empty files: headers only, so the second starts at a
    // header. Returns the first file of the second volume.
    std::string MakeVolumesSplitAtAHeader()
    {
        for (int i = 10; i < 40; i++)
            AddFile("e" + std::to_string(i) + ".x", "");
        PackVolumes("1k");
        EXPECT_TRUE(Exists(Volume(2)));
        EXPECT_FALSE(Exists(Volume(3)));
        std::string second = ReadFile(Volume(2));
        for (const std::string &name : Names) {
            if (second.find(name) != std::string::npos)
                return name;
        }
        ADD_FAILURE() << "no file in the second volume";
        return "";
    }

    // Which of the first count volumes exist: "12-4" when the third is gone.
    std::string Left(int count)
    {
        std::string left;
        for (int n = 1; n <= count; n++)
            left += Exists(Volume(n)) ? (char)('0' + n) : '-';
        return left;
    }

    std::vector<std::string> NamesBefore(const std::string &name)
    {
        return std::vector<std::string>(Names.begin(),
                                        std::find(Names.begin(), Names.end(), name));
    }
};

// A volume goes once the entry that continues out of it is extracted whole,
// the last one after the run; as each entry is reported done, exactly the
// volumes before the one its data ends in are gone.
TEST_F(Volumes, ATickedBoxDeletesEachVolumeOnceNothingOfItIsLeftToExtract)
{
    ASSERT_NO_FATAL_FAILURE(MakeFourVolumes());
    std::vector<std::string> expected;
    for (const std::string &name : Names) {
        int tail = VolumeHolding(name, true);
        expected.push_back(std::string((size_t)tail - 1, '-') + std::string("1234").substr((size_t)tail - 1));
    }
    Recorder.DeleteArchives = true;
    std::vector<std::string> seen;
    Recorder.OnStatus = [&](const std::string &status) {
        if (status.rfind("Processing file: ", 0) == 0)
            seen.push_back(Left(4));
    };

    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Left(4), "----");
    EXPECT_EQ(ListTree(Destination), ListTree(Content));
    EXPECT_EQ(Logged("Files"), Names);
}

TEST_F(Volumes, AVolumeEndingAtAnEntryBoundaryGoesWhenTheNextIsReached)
{
    std::string first = MakeVolumesSplitAtAHeader();
    ASSERT_FALSE(HasFailure());
    const struct {
        const char *Name;
        bool Blocked; // a mount point where the second volume's first file goes
        int Outcome;
        const char *Left;
    } cases[] = {
        {"complete", false, INSTALL_DONE, "--"},
        // The first volume was done when the second was opened.
        {"the second volume's first file fails", true, INSTALL_FAILED, "-2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        PackVolumes("1k");
        Shell("rm -rf " + Quote(Destination) + "/* " + Quote(LogPath));
        // A folder in the way is moved aside; a mount point cannot be.
        if (c.Blocked) {
            MakeDirs(Destination + "/" + first);
            if (mount("none", (Destination + "/" + first).c_str(), "tmpfs", 0, NULL) != 0) {
                GTEST_SKIP() << "no mount here (needs root)";
            }
        }
        ResetRecorder();
        Recorder.DeleteArchives = true;
        EXPECT_EQ(Install("set.part1.rar").Result, c.Outcome);
        if (c.Blocked)
            umount((Destination + "/" + first).c_str());
        EXPECT_EQ(Left(2), c.Left);
        EXPECT_EQ(Logged("Files"), c.Blocked ? NamesBefore(first) : Names);
    }
}

TEST_F(Volumes, AFailedRunKeepsTheVolumeItFailedInAndEveryLaterOne)
{
    ASSERT_NO_FATAL_FAILURE(MakeFourVolumes());
    std::string inThird; // the first file wholly inside the third volume
    for (const std::string &name : Names) {
        if (inThird.empty() && VolumeHolding(name, false) == 3 && VolumeHolding(name, true) == 3)
            inThird = name;
    }
    ASSERT_FALSE(inThird.empty());
    const struct {
        const char *Name;
        std::string File; // whose last bytes, in the third volume, are damaged
        const char *Left;
    } cases[] = {
        // big.bin continues out of the first two: they stay with it.
        {"the end of a file that began in the first volume", "big.bin", "1234"},
        {"a file after it", inThird, "--34"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        PackVolumes("20k");
        std::string data = ReadFile(Content + "/" + c.File);
        Damage(Volume(3), data.substr(data.size() - 64), 10);
        Shell("rm -rf " + Quote(Destination) + "/* " + Quote(LogPath));
        ResetRecorder();
        Recorder.DeleteArchives = true;

        EXPECT_EQ(Failure(Install("set.part1.rar")), "CRC error");
        EXPECT_EQ(Left(4), c.Left);
        EXPECT_EQ(Logged("Files"), NamesBefore(c.File));
    }
}

TEST_F(Volumes, ClearBoxTouchesNoVolume)
{
    ASSERT_NO_FATAL_FAILURE(MakeFourVolumes());
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    EXPECT_EQ(Left(4), "1234");
    EXPECT_EQ(Recorder.ProgressSteps.size(), Names.size());
}

TEST_F(Volumes, AsksForAMissingVolumeUntilItIsThere)
{
    ASSERT_NO_FATAL_FAILURE(MakeFourVolumes());
    ASSERT_EQ(rename(Volume(2).c_str(), (Dir / "away.rar").c_str()), 0);
    int asked = 0;
    Recorder.OnBox = [&](const RecordedBox &box) {
        if (box.Caption != CAPTION_UNRAR_NOTIFY)
            return;
        // The first answer comes without the disk: the prompt returns.
        if (++asked == 2)
            rename((Dir / "away.rar").c_str(), Volume(2).c_str());
    };
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Recorder.Boxes.size(), 2u);
    EXPECT_EQ(Recorder.Boxes[0].Text, "Insert disk with " + Volume(2) + " and click 'OK'");
    EXPECT_EQ(ListTree(Destination), ListTree(Content));
}

// Cancel ends the run as the person asked: no error box, the cancel in the
// status, the log of what came before, and every volume kept that holds
// something not yet extracted.
TEST_F(Volumes, CancelAtTheVolumePromptEndsTheRun)
{
    const struct {
        const char *Name;
        std::function<std::string()> Make; // the first file not extracted
        int Missing;
        std::string Left;
    } cases[] = {
        // big.bin asks for the third volume while it is extracted.
        {"inside an entry", [this] { MakeFourVolumes(); return std::string("big.bin"); }, 3,
         "12-4"},
        // The header read at the end of the first volume asks for the second.
        {"at an entry boundary", [this] { return MakeVolumesSplitAtAHeader(); }, 2, "1-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Names.clear();
        Shell("rm -rf " + Quote(Content) + "/* " + Quote(Destination) + "/* " + Quote(LogPath));
        std::string firstNotLogged = c.Make();
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(rename(Volume(c.Missing).c_str(), (Dir / "away.rar").c_str()), 0);
        ResetRecorder();
        Recorder.DeleteArchives = true;
        Recorder.Cancel = true;
        // Should the prompt come again, the volume ends the run.
        Recorder.OnBox = [&](const RecordedBox &) {
            if (Recorder.Boxes.size() > 1)
                rename((Dir / "away.rar").c_str(), Volume(c.Missing).c_str());
        };

        InstallOutcome outcome = Install("set.part1.rar");
        EXPECT_EQ(outcome.Result, INSTALL_CANCELLED);
        EXPECT_STREQ(outcome.Text, "Installation cancelled");
        ASSERT_EQ(Recorder.Boxes.size(), 1u);
        EXPECT_EQ(Recorder.Boxes[0].Caption, CAPTION_UNRAR_NOTIFY);
        EXPECT_EQ(Recorder.Boxes[0].Text,
                  "Insert disk with " + Volume(c.Missing) + " and click 'OK'");
        EXPECT_EQ(Recorder.WaitCursor, 0);
        EXPECT_TRUE(Recorder.ProgressSets.empty());
        EXPECT_EQ(Logged("Files"), NamesBefore(firstNotLogged));
        EXPECT_EQ(Left((int)c.Left.size()), c.Left);
    }
}

// Names the library would write renamed, or not at all: each is refused,
// after the entry archived before it was extracted and logged.
TEST_F(Extraction, RefusesWhatTheLibraryWouldNotWriteAsNamed)
{
    const struct {
        std::vector<std::string> Names; // archived in this order after "first.txt"
        std::string Refused;
        std::string Reason;
    } cases[] = {
        {{"CON.txt"}, "CON.txt", "device name Windows reserves"},
        {{"sub/lpt3"}, "sub/lpt3", "device name Windows reserves"},
        {{"aux/x.txt"}, "aux/x.txt", "device name Windows reserves"},
        {{"dir /f.txt"}, "dir /f.txt", "trailing dot or blank, which Windows drops"},
        {{"tail."}, "tail.", "trailing dot or blank, which Windows drops"},
        {{"a?b"}, "a?b", "character Windows does not allow in names"},
        {{"x|y.txt"}, "x|y.txt", "character Windows does not allow in names"},
        {{"link"}, "link", "symbolic link"},
        {{"Read.me", "sub/x", "READ.ME"}, "READ.ME",
         "same path as an earlier entry (Windows ignores case)"},
        {{"sub/x", "SUB\\X"}, "SUB\\X", "same path as an earlier entry (Windows ignores case)"},
    };
    AddContent("first.txt", "first");
    AddContent("sub/x", "x");
    for (const auto &c : cases) {
        for (const std::string &name : c.Names) {
            if (name == "link")
                ASSERT_EQ(symlink("first.txt", (Content + "/link").c_str()), 0);
            else if (name != "sub/x")
                AddContent(name, "from " + name);
        }
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Refused);
        Shell("rm -rf " + Quote(Destination) + " " + Quote(Release) + "/*");
        MakeDirs(Destination);
        ResetRecorder();
        std::string names = Quote("first.txt");
        for (const std::string &name : c.Names)
            names += " " + Quote(name);
        // Listed files keep the command line's order; -ol stores links.
        Pack("set.rar", "-ol", names);

        EXPECT_EQ(Failure(Install("set.rar")),
                  "Refused archive entry " + c.Refused + ": " + c.Reason);
        std::vector<std::string> before = {"first.txt"};
        before.insert(before.end(), c.Names.begin(), c.Names.end() - 1);
        EXPECT_EQ(Logged("Files"), before);
        EXPECT_FALSE(Exists(Destination + "/" + c.Refused));
        for (const std::string &name : before)
            EXPECT_EQ(ReadFile(Destination + "/" + name), ReadFile(Content + "/" + name)) << name;
    }
}

// An archive need not list the folders its files lie in; the library
// creates them all the same, and Uninstall must find them. A folder that
// was there before is the user's: not recorded, and kept.
TEST_F(Extraction, RecordsTheFoldersItsFilesLieIn)
{
    AddContent("top.txt", "top");
    AddContent("sub/deep/x.txt", "x");
    AddContent("sub/deep/y.txt", "y");
    AddContent("sub/z.txt", "z");
    AddContent("other/w.txt", "w");
    Pack("flat.rar", "", "sub/deep/x.txt other/w.txt sub/deep/y.txt top.txt sub/z.txt");
    MakeDirs(Destination + "/other");
    WriteFile(Destination + "/other/mine.txt", "the user's");

    ASSERT_EQ(Install("flat.rar").Result, INSTALL_DONE);
    std::vector<std::string> dirs = Logged("Dirs");
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, (std::vector<std::string>{"sub", "sub/deep"}));
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"other/", "other/mine.txt"}));
}

// The destination and the names reach the library wide: nothing passes
// through another code page on the way to the disk or the log.
TEST_F(Extraction, NamesOutsideAsciiAreWrittenAndLoggedExactly)
{
    ASSERT_TRUE(Utf8Locale);
    Destination = Dir / "DÉST ünd Ziel";
    MakeDirs(Destination);
    ASSERT_TRUE(CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath,
                         Destination.c_str()));
    AddContent("Über.txt", "umlaut");
    AddContent("Ordner ß/naïve – 日本.txt", "mixed");
    Pack("names.rar");

    InstallOutcome outcome = Install("names.rar");
    ASSERT_EQ(outcome.Result, INSTALL_DONE) << outcome.Text;
    EXPECT_EQ(ListTree(Destination), ListTree(Content));
    EXPECT_EQ(ReadFile(Destination + "/Ordner ß/naïve – 日本.txt"), "mixed");
    std::vector<std::string> files = Logged("Files");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Ordner ß/naïve – 日本.txt", "Über.txt"}));
    EXPECT_EQ(Logged("Dirs"), std::vector<std::string>{"Ordner ß"});
    EXPECT_EQ(Logged("BaseDir"), std::vector<std::string>{Destination});
    NullUninstall();
    EXPECT_TRUE(ListTree(Destination).empty());
}

// In a locale without those characters (as an ANSI code page without
// them), such a name could not be logged as written: refused.
TEST_F(Extraction, RefusesNamesTheCodePageCannotHold)
{
    AddContent("a.txt", "a");
    AddContent("Über.txt", "umlaut");
    Pack("set.rar", "", "a.txt Über.txt");
    setlocale(LC_ALL, "C");
    std::string failure = Failure(Install("set.rar"));
    setlocale(LC_ALL, "C.UTF-8");

    EXPECT_NE(failure.find(": characters outside the ANSI code page"), std::string::npos)
        << failure;
    EXPECT_EQ(Logged("Files"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ListTree(Destination), std::vector<std::string>{"a.txt"});
}

TEST(EntryPaths, EqualAsWindowsComparesNames)
{
    ASSERT_TRUE(Utf8Locale);
    EntryPathSet set = {};
    const EntryPathKind F = PATH_OF_FILE, D = PATH_OF_FOLDER, P = PATH_OF_PARENT;
    const struct {
        const wchar_t *Path;
        EntryPathKind Kind;
        EntryPathNote Note;
    } steps[] = {
        {L"dir/File.txt", F, ENTRY_PATH_NEW},  {L"DIR\\FILE.TXT", F, ENTRY_PATH_TWIN},
        {L"dir/File.tx", F, ENTRY_PATH_NEW},   {L"dir/File.txt2", F, ENTRY_PATH_NEW},
        {L"dir", D, ENTRY_PATH_NEW},           {L"Dir", D, ENTRY_PATH_TWIN},
        {L"über/ä", F, ENTRY_PATH_NEW},        {L"ÜBER/Ä", F, ENTRY_PATH_TWIN},
        {L"dir/file.txt", F, ENTRY_PATH_TWIN},
        // The folders an entry lies in, noted before or after the archive's
        // own entry of the folder, are recorded once.
        {L"sub", P, ENTRY_PATH_NEW},           {L"SUB", P, ENTRY_PATH_KNOWN_FOLDER},
        {L"Sub", D, ENTRY_PATH_KNOWN_FOLDER},  {L"sub", D, ENTRY_PATH_TWIN},
        {L"dir", P, ENTRY_PATH_KNOWN_FOLDER},  {L"über", P, ENTRY_PATH_NEW},
        {L"dir/File.txt", P, ENTRY_PATH_TWIN}, {L"sub", F, ENTRY_PATH_TWIN},
    };
    for (const auto &step : steps)
        EXPECT_EQ(NoteEntryPath(&set, step.Path, step.Kind), step.Note) << step.Path;

    // Past the first table and pool: every path found again after growing.
    for (int i = 0; i < 5000; i++)
        ASSERT_EQ(NoteEntryPath(&set, (L"many/f" + std::to_wstring(i)).c_str(), F), ENTRY_PATH_NEW)
            << i;
    for (int i = 0; i < 5000; i++)
        ASSERT_EQ(NoteEntryPath(&set, (L"MANY\\F" + std::to_wstring(i)).c_str(), F),
                  ENTRY_PATH_TWIN)
            << i;

    // A set of its own knows nothing of another's paths.
    EntryPathSet other = {};
    EXPECT_EQ(NoteEntryPath(&other, L"DIR/file.txt", PATH_OF_FILE), ENTRY_PATH_NEW);
    ForgetEntryPaths(&other);
    ForgetEntryPaths(&set);
    EXPECT_EQ(NoteEntryPath(&set, L"DIR/file.txt", PATH_OF_FILE), ENTRY_PATH_NEW);
    ForgetEntryPaths(&set);
}

TEST(EntryNames, OnlyPlainRelativePathsPass)
{
    const struct {
        const char *Name;
        bool Safe;
    } cases[] = {
        {"a/b.txt", true},     {"a\\b.txt", true},     {"..a/b", true},    {"a../b", false},
        {"../x", false},       {"a/../../x", false},   {"a\\..\\x", false}, {"/etc/x", false},
        {"\\x", false},        {"C:x", false},         {"C:\\x", false},   {"a\tb", false},
        {"", false},           {".. /x", false},       {"a/.../x", false}, {"a/./b", false},
        // Windows's own rules for every component.
        {"CON", false},        {"con.txt", false},     {"a/Com1.log/b", false}, {"LPT0", false},
        {"NUL .txt", false},   {"aux.tar.gz", false},  {"CONSOLE", true},  {"COM10", true},
        {"xcon", true},        {"COM", true},          {"lpt", true},      {"con_/x", true},
        {"dir /x", false},     {"a/b.", false},        {"a/b ", false},    {" a", true},
        {".profile", true},    {"a.b.c", true},        {"a?b", false},     {"a*b", false},
        {"a<b", false},        {"a>b", false},         {"a|b", false},     {"a\"b", false},
        {"a//b", false},       {"a/", false},          {"a\x7f", false},   {"\xdc" "ber", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryNameProblem(c.Name) == NULL, c.Safe) << c.Name;
}

// The check of a name whose folder the name before passed looks at less,
// and must answer the same as the whole check, whatever came before.
TEST(EntryNames, TheNameBeforeChangesNoAnswer)
{
    const char *names[] = {
        "a/b.txt", "a/c.txt",  "a//c",      "a/",       "a/../x",   "a/con",     "a/b/c",
        "a/b/../", "a/b/ok",   "a/b//",     "a/b/nul.x", "ab/c",    "a",         "a.b/c",
        "a/b.",    "a/b/c/d",  "a\\b",    "a\\b\\c", "a\\b/c ", "/a/b",   "a/b/c/d/e",
        "a\\..",  "a/b\\c", "a/b/c.",   "x/y",      "x/y/",     "a/b/c/d/", "a/b/c/d/f",
    };
    for (const char *before : names) {
        for (const char *name : names) {
            PassedFolder passed = {};
            NextEntryNameProblem(&passed, before);
            const char *fast = NextEntryNameProblem(&passed, name);
            const char *whole = EntryNameProblemIn(name, PlatformIsLeadByte);
            EXPECT_STREQ(fast ? fast : "", whole ? whole : "") << before << " then " << name;
        }
    }
}

// In code page 932 the second byte of a character may be '\' or '|': only a
// walk that steps over whole characters finds the real separators.

TEST(EntryNames, DoubleByteCharactersAreWalkedWhole)
{
    const struct {
        const char *Name;
        bool SafeIn932, SafeByteByByte;
    } cases[] = {
        {"\x95\x5c", true, false},      // a character ending in 0x5C
        {"\x95\x5c\\x", true, false},   // the same, then a file in it
        {"d/\x95\x5c/x", true, false},
        {"\x83\x7c.txt", true, false},  // a character ending in '|'
        {"\x95\x5c.", false, false},    // still a trailing dot
        {"\x81\x40 ", false, false},    // a wide blank, then a blank
        {"\x95\x5c/../x", false, false},
        {"a\x95", true, true},           // a lead byte with nothing after it
        {"CON\x95\x5c", true, false},   // no device name either way
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EntryNameProblemIn(c.Name, IsLeadByte932) == NULL, c.SafeIn932) << c.Name;
        EXPECT_EQ(EntryNameProblemIn(c.Name, NULL) == NULL, c.SafeByteByByte) << c.Name;
    }
    const char lone[] = "\x95";
    EXPECT_EQ(NextCharacter(lone, IsLeadByte932), lone + 1); // never past the end
    EXPECT_EQ(NextCharacter("\x95\x5c", IsLeadByte932)[0], '\0');
}

} // namespace

namespace {

TEST(ErrorTables, EveryCodeHasItsMessageAndLogRule)
{
    char text[512];
    const struct {
        int Code;
        const char *Message;
    } open[] = {
        {11, "Not enough memory"},
        {12, "R: archive header broken"},
        {13, "R is not RAR archive"},
        {15, "Cannot open R"},
        {14, "Cannot open R: unknown archive format (unrar error 14)"},
        {22, "Cannot open R: the archive is encrypted and needs a password (unrar error 22)"},
        {99, "Cannot open R: unexpected result (unrar error 99)"},
    };
    for (const auto &c : open) {
        OpenErrorMessage(c.Code, "R", text, sizeof text);
        EXPECT_STREQ(text, c.Message) << c.Code;
    }
    const struct {
        int Code;
        const char *Message;
    } extract[] = {
        {12, "CRC error"},
        {13, "Bad volume"},
        {14, "Unknown archive format"},
        {15, "Volume open error"},
        {16, "File create error"},
        {17, "File close error"},
        {18, "Read error"},
        {19, "Write error"},
        {21, "Extraction failed: unknown error (unrar error 21)"},
        {24, "Extraction failed: wrong password (unrar error 24)"},
    };
    for (const auto &c : extract) {
        ExtractErrorMessage(c.Code, text, sizeof text);
        EXPECT_STREQ(text, c.Message) << c.Code;
    }
}

} // namespace
