// The installation log and the uninstaller over it, including hostile logs.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "startup/startup.h"
#include "install/install_log.h"
#include "install/programs_list.h"
#include "install/store.h"
#include "install/trust.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"
#include "tests/null_host.h"

namespace {

// Records written by hand into the store here: what is tested is what the
// uninstaller does with a record it acts on, however odd. What is kept out
// of the store is in store_test.cpp.
class InstallLog : public ReleaseTest {
protected:

    // Replaces Written with exactly these names in this order. Freeing first keeps a second call
    // from appending to the first call's record.
    void Record(const std::vector<std::string> &files, const std::vector<std::string> &dirs)
    {
        FreeRecord(&Written);
        for (const std::string &f : files)
            ASSERT_TRUE(AddEntry(&Written.Files, &Written.FileCount, f.c_str()));
        for (const std::string &d : dirs)
            ASSERT_TRUE(AddEntry(&Written.Dirs, &Written.DirCount, d.c_str()));
    }
};

// An immutable folder: nothing inside it can be removed or added, not even
// by root, until the guard ends. Locked stays false where the filesystem
// has no such flag.
struct ImmutableFolder {
    std::string Path;
    bool Locked;
    // Locked is true only when chattr exits 0. Its errors are discarded, so a filesystem without
    // the flag just leaves Locked false and the test skips.
    explicit ImmutableFolder(const std::string &path)
        : Path(path), Locked(Shell("chattr +i " + Quote(path) + " 2>/dev/null") == 0)
    {
    }
    // Clearing Locked means a second call does nothing, such as the destructor's call after a
    // test's own Unlock.
    void Unlock()
    {
        if (Locked)
            Shell("chattr -i " + Quote(Path));
        Locked = false;
    }
    // Lifts the flag even when a test returns early, so the scratch tree can be deleted
    // afterwards.
    ~ImmutableFolder() { Unlock(); }
};

// A file's mark as the record holds it: hex without leading zeros, each
// number read back whole, the widest too, with the checksum of either kind
// or without one (as an earlier version wrote it).
TEST(FileMarks, ReadBackAsWritten)
{
    // The 0xee fill written as hex gives "ee" per byte. Sixty-four characters is the blake2sp
    // width the expected text carries.
    const std::string blake(64, 'e');
    const struct {
        // Each case holds the mark's numbers, the fill byte for its checksum, and the exact text
        // it must format to. For example, size 15 and time 16 give "f 10".
        unsigned long long Size, Time;
        ContentSumKind Kind;
        unsigned char Sum;
        std::string Text;
    } cases[] = {
        {0, 0, SUM_NONE, 0, "0 0"},
        {15, 16, SUM_NONE, 0, "f 10"},
        {0x123456789abcdefull, 0x8000000000000000ull, SUM_NONE, 0,
         "123456789abcdef 8000000000000000"},
        {~0ull, 1, SUM_NONE, 0, "ffffffffffffffff 1"},
        {0, 2, SUM_CRC32, 0x0c, "0 2 crc32:0c0c0c0c"},
        {~0ull, ~0ull, SUM_BLAKE2SP, 0xee, "ffffffffffffffff ffffffffffffffff blake2sp:" + blake},
    };
    for (const auto &c : cases) {
        // back starts zeroed, so every field compared below comes from the parse.
        FileMark mark = {c.Size, c.Time, 1, c.Kind, {}}, back = {};
        // Filled for every kind, but only the first ContentSums[Kind].Bytes bytes count. For the
        // crc32 case that gives the four bytes "0c0c0c0c".
        memset(mark.Sum, c.Sum, sizeof mark.Sum);
        char text[FILE_MARK_TEXT_SIZE];
        // Both the returned length and the terminating zero are checked, so the text works as a
        // counted string and as a C string.
        size_t length = FormatFileMark(&mark, text);
        EXPECT_EQ(std::string(text, length), c.Text);
        EXPECT_STREQ(text, c.Text.c_str());
        ASSERT_TRUE(ParseFileMark(text, length, &back)) << c.Text;
        EXPECT_EQ(back.Size, c.Size);
        EXPECT_EQ(back.Time, c.Time);
        EXPECT_EQ(back.SumKind, c.Kind);
        // Compares only the bytes the kind uses, so the unused tail of Sum need not survive the
        // round trip.
        EXPECT_EQ(memcmp(back.Sum, mark.Sum, ContentSums[c.Kind].Bytes), 0) << c.Text;
    }
    // What no run writes is no mark: a file carrying it has no
    // fingerprint.
    for (const std::string &bad : std::vector<std::string>{"", "1", "1 ", " 1 2", "1 2 ", "1  2", "1 2 crc32", "1 2 crc32:", "1 2 crc32:0c0c0c0",
          "1 2 crc32:0c0c0c0c0", "1 2 crc32:0C0C0C0C", "1 2 crc32:0c0c0c0c ", "1 2 md5:0c0c0c0c",
          "1 2 :0c0c0c0c", "1 2 blake2sp:" + blake.substr(1), "1 2 crc32:0c0c0c0c crc32:0c0c0c0c",
          "10000000000000000 2", "1 G"}) {
        // A fresh zeroed mark for each text, so Known can only become true through this parse.
        FileMark back = {};
        // The rejects include 17 hex digits (past 64 bits), uppercase hex, a doubled or trailing
        // space, a checksum one digit short or long, an unknown kind, and a second checksum.
        EXPECT_FALSE(ParseFileMark(bad.data(), bad.size(), &back)) << bad;
        // A rejected text must leave no partly read mark flagged as known.
        EXPECT_FALSE(back.Known) << bad;
    }
}

TEST_F(InstallLog, WritesSectionsInTheirOrder)
{
    // Dirs are given child first, to show that the section's order is not simply the recorded one.
    Record({"a/x.txt", "y.txt", "a/b/z.txt"}, {"a/b", "a"});
    ASSERT_TRUE(WriteInstallLog(&Written, Destination.c_str(), LogPath, ReleaseLogPath));
    // Files come out last first, keyed by their recorded index: a/b/z.txt was third, so it gets
    // "2=". Dirs come out as a then a/b, keyed from 0. Sections are split by a blank CRLF line,
    // and BaseDir ends the log.
    EXPECT_EQ(ReadFile(ReleaseLogPath), "[Files]\r\n2=a/b/z.txt\r\n1=y.txt\r\n0=a/x.txt\r\n"
                                 "\r\n[Dirs]\r\n0=a\r\n1=a/b\r\n"
                                 "\r\n[BaseDir]\r\n0=" + Destination + "\r\n");
}


// Past the room the tables start with (and the first stretches of every
// growing buffer), each name and mark is still the one recorded, in place.
TEST_F(InstallLog, ALargeRunKeepsEveryNameAndMarkAsRecorded)
{
    FreeRecord(&Written);
    std::string files, marks;
    // 6000 entries run well past the starting room of each table and buffer.
    const long count = 6000;
    for (long i = 0; i < count; i++) {
        // Names vary from 1 to 40 n's across 60 folders, so growths happen at uneven sizes. For i
        // = 123 this gives "d1/nnnn123.bin".
        std::string name = "d" + std::to_string(i / 100) + "/" + std::string(1 + i % 40, 'n') +
                           std::to_string(i) + ".bin";
        ASSERT_TRUE(AddEntry(&Written.Files, &Written.FileCount, name.c_str()));
        // Size i*7 and a time offset by i keep every mark distinct, so a mark moved to another
        // entry would show.
        FileMark mark = {(unsigned long long)i * 7, 0x1d0000000000000ull + (unsigned long long)i, 1};
        // The mark goes to the entry just added, at index FileCount - 1.
        ASSERT_TRUE(MarkFile(&Written, Written.FileCount - 1, &mark));
        char text[FILE_MARK_TEXT_SIZE];
        FormatFileMark(&mark, text);
        // The log names the files last first.
        files = std::to_string(i) + "=" + name + "\r\n" + files;
        // Prepending builds both sections in the same last-first order the log uses.
        marks = std::to_string(i) + "=" + text + "\r\n" + marks;
    }
    ASSERT_TRUE(WriteInstallLog(&Written, Destination.c_str(), LogPath, ReleaseLogPath));
    // The release's copy holds no marks and, since there are no dirs, no Dirs section.
    EXPECT_EQ(ReadFile(ReleaseLogPath),
              "[Files]\r\n" + files + "\r\n[BaseDir]\r\n0=" + Destination + "\r\n");
    // The marks section is only in the store's log, keyed and ordered like Files.
    EXPECT_NE(ReadFile(LogPath).find("[" + std::string(RecordParts[RECORD_MARKS].Section) + "]\r\n" + marks), std::string::npos);
}
TEST_F(InstallLog, LeavesOutEmptySectionsAndReplacesTheLastLog)
{
    Record({"one.txt"}, {});
    ASSERT_TRUE(WriteInstallLog(&Written, Destination.c_str(), LogPath, ReleaseLogPath));
    // The second record has no files, so a leftover Files section in the result would mean the
    // first log survived.
    Record({}, {"d"});
    ASSERT_TRUE(WriteInstallLog(&Written, Destination.c_str(), LogPath, ReleaseLogPath));
    // The copy now has only Dirs and BaseDir: empty sections are not written.
    EXPECT_EQ(ReadFile(ReleaseLogPath), "[Dirs]\r\n0=d\r\n\r\n[BaseDir]\r\n0=" + Destination + "\r\n");
    // No temporary is left behind once the new log is in place.
    EXPECT_FALSE(Exists(std::string(LogPath) + ".new"));
}

TEST_F(InstallLog, FailedWriteKeepsThePreviousLog)
{
    WriteFile(LogPath, "previous");
    // A folder at the temporary's name makes creating the temporary fail.
    MakeDirs(std::string(LogPath) + ".new"); // the temporary cannot be created
    Record({"one.txt"}, {});
    EXPECT_FALSE(WriteInstallLog(&Written, Destination.c_str(), LogPath, ReleaseLogPath));
    // The old log is untouched, so it is not truncated before the new one is ready.
    EXPECT_EQ(ReadFile(LogPath), "previous");
}

TEST_F(InstallLog, NamesTheReaderWouldChangeAreQuoted)
{
    // A leading space and surrounding quotes are what a reader that trims values or strips quotes
    // would change.
    Record({" lead.txt", "'q'", "plain"}, {});
    for (const char *name : {" lead.txt", "'q'", "plain"})
        WriteFile(Destination + "/" + name, "x");
    WriteRecordAsFound(Destination);
    // Decoys sit at the names such a reader would produce. They must survive while the recorded
    // names go.
    WriteFile(Destination + "/lead.txt", "keep");
    WriteFile(Destination + "/q", "keep");
    NullUninstall();
    // Only the decoys remain, so each name was read back exactly.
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
    // Writes the record with marks taken from the files as they are now. Uninstall needs these
    // before it deletes a file.
    WriteRecordAsFound(Destination);
    UninstallOutcome outcome = NullUninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE);
    EXPECT_STREQ(outcome.Text, "Successfully Uninstalled!");
    // keep was never recorded, so it stays.
    EXPECT_EQ(ListTree(Destination), std::vector<std::string>{"keep"});
    // A finished uninstall removes the log as well.
    EXPECT_FALSE(Exists(LogPath));
}

TEST_F(InstallLog, TamperedLogTouchesNothingOutsideTheDestination)
{
    std::string outside = Dir / "outside";
    MakeDirs(outside + "/empty");
    WriteFile(outside + "/victim", "v");
    WriteFile(Destination + "/inside", "i");
    // Five ways out of the destination: a leading .., an absolute path, .. after a folder, and
    // backslash separators. Dirs use the same tricks plus .. itself. MarksAsFound is given inside
    // alone, at its fifth place.
    std::string log = "[Files]\r\n0=../outside/victim\r\n1=" + outside + "/victim\r\n"
                      "2=a/../../outside/victim\r\n3=..\\outside\\victim\r\n4=inside\r\n"
                      "[Dirs]\r\n0=../outside/empty\r\n1=" + outside + "/empty\r\n2=..\r\n"
                      "[BaseDir]\r\n0=" + Destination + "\r\n" +
                      MarksAsFound({"", "", "", "", "inside"});
    WriteFile(LogPath, log);
    NullUninstall();
    EXPECT_EQ(ReadFile(outside + "/victim"), "v");
    EXPECT_TRUE(Exists(outside + "/empty"));
    // The escaping names do not stop the run: inside, the one valid entry, is still removed.
    EXPECT_FALSE(Exists(Destination + "/inside"));
    // The destination itself survives the ".." folder entry.
    EXPECT_TRUE(Exists(Destination));
    EXPECT_FALSE(Exists(LogPath));
}

TEST_F(InstallLog, ARecordWithoutADestinationRemovesNothingAndStays)
{
    // Relative names would land under the current directory; this test's is
    // the release directory.
    char here[4096];
    // The current folder moves to the release folder, where a relative name resolved without a
    // destination would land on victim.
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(Release.c_str()), 0);
    WriteFile(Release + "/victim", "v");
    // BaseDir is present but its value is empty.
    WriteFile(LogPath, "[Files]\r\n0=victim\r\n[BaseDir]\r\n0=\r\n");
    UninstallOutcome outcome = NullUninstall();
    // The old folder is restored before any check, so a failing check leaves the process where it
    // was.
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(outcome.Result, UNINSTALL_DAMAGED);
    EXPECT_STREQ(outcome.Text, "The record of this installation is damaged: nothing was removed "
                               "(it names no destination)");
    EXPECT_TRUE(Exists(Release + "/victim"));
    // The damaged record is kept for someone to look at.
    EXPECT_TRUE(Exists(LogPath));
}

TEST_F(InstallLog, StopsAtTheFirstMissingOrEmptyKey)
{
    WriteFile(Destination + "/a", "");
    WriteFile(Destination + "/b", "");
    WriteFile(Destination + "/c", "");
    // Key 1 is empty, so reading stops there. Neither "2=b" nor the second Files section's "3=c"
    // is ever reached.
    WriteFile(LogPath, "[Files]\r\n0=a\r\n1=\r\n2=b\r\n[Files]\r\n3=c\r\n[BaseDir]\r\n0=" +
                           Destination + "\r\n" + MarksAsFound({"a", "", "b", "c"}));
    NullUninstall();
    // Only a, before the empty key, was removed.
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"b", "c"}));
}

TEST_F(InstallLog, MissingLogStillReportsUninstalled)
{
    // No log at all counts as nothing left to remove.
    UninstallOutcome outcome = NullUninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE);
    EXPECT_STREQ(outcome.Text, "Successfully Uninstalled!");
}

TEST(Removal, SaysWhatBecameOfTheName)
{
    ScratchDir dir;
    WriteFile(dir / "plain", "");
    WriteFile(dir / "other", "");
    MakeDirs(dir / "readonly");
    WriteFile(dir / "readonly/f", "");
    // A read-only file in a read-only folder, which is expected to go all the same.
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
        // Only a failure or a non-empty folder leaves the name in place. GONE and DONE both mean
        // it is absent.
        bool stays = c.Expected == REMOVAL_FAILED || c.Expected == REMOVAL_NOT_EMPTY;
        EXPECT_EQ(Exists(path), stays) << c.Name;
    }
}

TEST_F(InstallLog, FailedItemsStayInTheLogForARetry)
{
    WriteFile(Destination + "/a.txt", "");
    MakeDirs(Destination + "/locked");
    WriteFile(Destination + "/locked/b.txt", "");
    WriteFile(Destination + "/locked/c.txt", "");
    MakeDirs(Destination + "/empty");
    MakeDirs(Destination + "/user");
    WriteFile(Destination + "/user/mine.txt", "the user's");
    // gone.txt is missing from the start, and "user" holds a file nobody recorded.
    WriteFile(LogPath, "[Files]\r\n0=a.txt\r\n1=locked/b.txt\r\n2=gone.txt\r\n3=locked/c.txt\r\n"
                             "[Dirs]\r\n0=locked\r\n1=empty\r\n2=user\r\n"
                             "[BaseDir]\r\n0=" + Destination + "\r\n" +
                             MarksAsFound({"a.txt", "locked/b.txt", "gone.txt", "locked/c.txt"}));
    // With the flag on locked, its two files and the folder itself cannot be removed.
    ImmutableFolder locked(Destination + "/locked");
    if (!locked.Locked)
        GTEST_SKIP() << "chattr +i does not work on the scratch filesystem";

    UninstallOutcome outcome = NullUninstall();
    // Both files and the immutable folder itself failed; "user" is only kept.
    EXPECT_EQ(outcome.Result, UNINSTALL_LEFT_BEHIND);
    // Three items: locked/b.txt, locked/c.txt and the locked folder. gone.txt and the kept user
    // folder are not counted.
    EXPECT_EQ(outcome.ItemsLeft, 3);
    EXPECT_EQ(std::string(outcome.Text),
              "Uninstalled, but 3 items could not be removed; the first: " + Destination +
                  "/locked/b.txt");
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"locked/", "locked/b.txt", "locked/c.txt",
                                                               "user/", "user/mine.txt"}));
    // Only what remains, in the original order of each section.
    EXPECT_EQ(ReadFile(ReleaseLogPath), "[Files]\r\n1=locked/c.txt\r\n0=locked/b.txt\r\n"
                                 "\r\n[Dirs]\r\n0=locked\r\n1=user\r\n"
                                 "\r\n[BaseDir]\r\n0=" + Destination + "\r\n");

    // The program holding the files has let go: the retry finishes the job.
    locked.Unlock();
    // Over the rewritten log, nothing fails this time.
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"user/", "user/mine.txt"}));
    EXPECT_FALSE(Exists(LogPath));
}

// A file the record names without a fingerprint (no mark, or one no run
// writes) could be anyone's: Uninstall leaves it, says so, and keeps its
// name on the record for someone to look at; such a name that is gone is
// done with. A fingerprinted file beside them goes as usual.
TEST_F(InstallLog, AFileWithoutAFingerprintIsLeftAndStaysRecorded)
{
    // Each file holds its own name, so all four exist with content.
    for (const char *name : {"marked", "unmarked", "garbled", "unknown"})
        WriteFile(Destination + "/" + name, name);
    std::string marked = MarksAsFound({"marked"});
    // Key 2 has a mark no run writes ("zz"), key 3 has an unknown checksum kind, and key 1 has no
    // mark at all. gone has neither a mark nor a file.
    WriteFile(LogPath, "[Files]\r\n0=marked\r\n1=unmarked\r\n2=garbled\r\n3=unknown\r\n"
                       "4=gone\r\n[BaseDir]\r\n0=" + Destination + "\r\n" + marked +
                           "2=6 zz\r\n3=7 1 md5:00112233\r\n");
    // A second run over the rewritten log must give the same outcome, so the names left are
    // stable.
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run ? "the second Uninstall" : "the first Uninstall");
        UninstallOutcome outcome = NullUninstall();
        EXPECT_EQ(outcome.Result, UNINSTALL_LEFT_BEHIND);
        // The three are unmarked, garbled and unknown. gone counts as done.
        EXPECT_EQ(outcome.ItemsLeft, 3);
        EXPECT_EQ(std::string(outcome.Text),
                  "Uninstalled, but 3 items could not be removed; the first: " + Destination +
                      "/unmarked");
        EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"garbled", "unknown", "unmarked"}));
        // marked is gone, and the three names left are rekeyed 0 to 2.
        EXPECT_EQ(ReadFile(ReleaseLogPath), "[Files]\r\n2=unknown\r\n1=garbled\r\n0=unmarked\r\n"
                                            "\r\n[BaseDir]\r\n0=" + Destination + "\r\n");
        // None of the names left carries a fingerprint, so the rewritten log has no marks section.
        EXPECT_EQ(ReadFile(LogPath).find("[" + std::string(RecordParts[RECORD_MARKS].Section) + "]"),
                  std::string::npos);
    }
}

TEST_F(InstallLog, LogThatCannotBeRewrittenStaysWhole)
{
    MakeDirs(Destination + "/locked");
    WriteFile(Destination + "/locked/f", "");
    WriteFile(Destination + "/a", "");
    std::string log = "[Files]\r\n0=a\r\n1=locked/f\r\n[BaseDir]\r\n0=" + Destination +
                      "\r\n" + MarksAsFound({"a", "locked/f"});
    WriteFile(LogPath, log);
    // The rewrite of the log is blocked from the start.
    MakeDirs(std::string(LogPath) + ".new"); // the rewritten log cannot be created
    ImmutableFolder locked(Destination + "/locked");
    if (!locked.Locked)
        GTEST_SKIP() << "chattr +i does not work on the scratch filesystem";

    UninstallOutcome outcome = NullUninstall();
    // The log stays byte for byte even though a was removed, because the rewrite that would drop a
    // failed.
    EXPECT_EQ(ReadFile(LogPath), log);
    EXPECT_FALSE(Exists(Destination + "/a"));
    // The outcome still reports the one item left.
    EXPECT_EQ(outcome.Result, UNINSTALL_LEFT_BEHIND);
    EXPECT_EQ(std::string(outcome.Text),
              "Uninstalled, but 1 items could not be removed; the first: " + Destination +
                  "/locked/f");
}

TEST_F(InstallLog, GoneFilesUsersFoldersAndReadOnlyFilesAreNoFailures)
{
    MakeDirs(Destination + "/ro");
    WriteFile(Destination + "/ro/f.txt", "");
    // A read-only file in a read-only folder, removed without counting as a failure.
    ASSERT_EQ(chmod((Destination + "/ro/f.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod((Destination + "/ro").c_str(), 0555), 0);
    MakeDirs(Destination + "/user");
    WriteFile(Destination + "/user/mine.txt", "the user's");
    // gone.txt has no file. user keeps an unrecorded file, so its folder is kept.
    Record({"ro/f.txt", "gone.txt"}, {"ro", "user"});
    WriteRecordAsFound(Destination);
    // None of these counts as a failure, so the log goes.
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"user/", "user/mine.txt"}));
    EXPECT_FALSE(Exists(LogPath));
}

// The store's record made by a real run, damaged or changed: a record that
// is not provably whole is reported, kept, and acted on in no way.
class DamagedRecord : public ReleaseTest {
protected:
    // Record is the store's full log and Copy is the release's copy, which must be its leading
    // part.
    std::string Record, Copy;

    void SetUp() override
    {
        ReleaseTest::SetUp();
        AddContent("f0", "f0");
        AddContent("sub/g", "g");
        Pack("set.rar");
        // Setup stops at once when the first install does not succeed.
        ASSERT_NO_FATAL_FAILURE(Installed());
    }

    // A fresh installation over the user's f0, which is moved aside.
    void Installed()
    {
        // Clears the last run's files and log, so each call starts from a fresh install.
        Shell("rm -rf " + Quote(Destination) + " " + Quote(LogPath));
        MakeDirs(Destination);
        // The user's own f0 sits where the archive's f0 will go, so the run moves it aside.
        WriteFile(Destination + "/f0", "the user's f0");
        ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
        Record = ReadFile(LogPath);
        Copy = ReadFile(ReleaseLogPath);
        // The copy is the record's leading bytes; the rest holds the store-only sections.
        ASSERT_EQ(Record.substr(0, Copy.size()), Copy);
    }

    // The destination, every name with its bytes.
    std::string Tree()
    {
        std::string tree;
        for (const std::string &name : ListTree(Destination))
            tree += name + (name.back() == '/' ? "\n" : "=" + ReadFile(Destination + "/" + name) + "\n");
        return tree;
    }

    // The record as an earlier version wrote it: without its check.
    std::string Unchecked()
    {
        // The check section must start right after the copy's bytes.
        size_t check = Record.find("\r\n[Check]\r\n");
        EXPECT_EQ(check, Copy.size());
        // Skips the 11-character header, then the one line after it, up to and including its CRLF.
        return Record.substr(0, check) + Record.substr(Record.find("\r\n", check + 11) + 2);
    }
};

TEST_F(DamagedRecord, DamageAtAnyByteIsReportedAndNothingIsRemoved)
{
    std::string before = Tree();
    // The user's f0 is in the tree, so a wrongful restore or removal would change it.
    ASSERT_NE(before.find("the user's f0"), std::string::npos); // aside, in the tree
    enum Kind { CUT, FLIP, ZERO_FROM, ZERO_PAGE };
    for (Kind kind : {CUT, FLIP, ZERO_FROM, ZERO_PAGE}) {
        // Steps byte by byte for the first three kinds, and a page at a time for ZERO_PAGE.
        for (size_t at = 0; at < Record.size(); at += kind == ZERO_PAGE ? 4096 : 1) {
            SCOPED_TRACE("damage " + std::to_string(kind) + " at " + std::to_string(at));
            std::string damaged = Record;
            switch (kind) {
            case CUT: damaged.resize(at); break;
            // XOR with 0x21 changes two bits, so the byte always differs.
            case FLIP: damaged[at] = (char)(damaged[at] ^ 0x21); break;
            // Zeroes everything from at to the end, keeping the size.
            case ZERO_FROM: damaged.replace(at, std::string::npos, Record.size() - at, '\0'); break;
            case ZERO_PAGE:
                // The last page may be shorter than 4096 bytes, hence the min.
                damaged.replace(at, 4096, std::min<size_t>(4096, Record.size() - at), '\0');
                break;
            }
            // The one cut that reads as whole: the person's copy alone, a
            // log of the previous version's form (acted on as such).
            if (kind == CUT && at == Copy.size()) {
                EXPECT_EQ(damaged, Copy);
                // The copy alone reads as whole, so it is skipped instead of uninstalled.
                EXPECT_EQ(StoredRecordDamage(ReleaseLogPath), RECORD_WHOLE);
                continue;
            }
            WriteFile(LogPath, damaged);
            UninstallOutcome outcome = NullUninstall();
            // ASSERT stops at the first case that gets through, instead of repeating the failure
            // for every byte.
            ASSERT_EQ(outcome.Result, UNINSTALL_DAMAGED) << outcome.Text;
            EXPECT_EQ(std::string(outcome.Text).rfind("The record of this installation is damaged: "
                                                      "nothing was removed (", 0), 0u);
            // The damaged record is left exactly as written, and the tree exactly as before.
            EXPECT_EQ(ReadFile(LogPath), damaged);
            ASSERT_EQ(Tree(), before);
        }
    }
    // The installation is still listed.
    char key[KVET_PATH_SIZE];
    // The platform entry for the installation must still be there after all these runs.
    ASSERT_TRUE(ProgramEntryKey(StoreFolder, key, sizeof key));
    EXPECT_TRUE(PlatformUserKeyExists(key));
}

// What is wrong with a record is named; an earlier version's record that
// is whole still uninstalls.
TEST_F(DamagedRecord, EachDamageIsNamedAndAWholeRecordOfAnEarlierVersionStillUninstalls)
{
    // Replaces the first from with to. A missing from fails the test and returns the text
    // unchanged.
    auto Replaced = [](std::string text, const std::string &from, const std::string &to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The BaseDir section as a run writes it, with its full path.
    std::string base = "\r\n[BaseDir]\r\n0=" + Destination + "\r\n";
    struct Case {
        const char *Name;
        std::function<void()> Change;
        const char *Damage; // NULL: uninstalled
    } cases[] = {
        {"an earlier version's, whole", [&] { WriteFile(LogPath, Unchecked()); }, NULL},
        {"made relative, its check kept",
         [&] { WriteFile(LogPath, Replaced(Record, base, "\r\n[BaseDir]\r\n0=dest\r\n")); },
         "it does not match its check"},
        {"an earlier version's, made relative",
         [&] { WriteFile(LogPath, Replaced(Unchecked(), base, "\r\n[BaseDir]\r\n0=dest\r\n")); },
         "its destination is not a full path"},
        {"an earlier version's, without its destination",
         [&] { WriteFile(LogPath, Replaced(Unchecked(), base, "")); }, "it names no destination"},
        {"an earlier version's, its last line cut",
         [&] { WriteFile(LogPath, Unchecked().substr(0, Unchecked().size() - 1)); },
         "it cannot be read whole"},
        {"an earlier version's, with a section of no record",
         [&] { WriteFile(LogPath, Unchecked() + "\r\n[Other]\r\nKey=1\r\n"); },
         "it cannot be read whole"},
        {"checked, marked by another version",
         [&] {
             // Adds a Damage section with a code, then writes the text through WriteRecord with
             // the copy's length. The record therefore carries a check and is damaged only by its
             // mark.
             std::string text = Unchecked() + "\r\n[Damage]\r\nWhat=99 unknown\r\n";
             ASSERT_TRUE(WriteRecord(LogPath, text.data(), text.size(), Copy.size()));
         },
         "it is marked damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh install for each case, so no change carries into the next.
        ASSERT_NO_FATAL_FAILURE(Installed());
        std::string before = Tree();
        c.Change();
        // Read after the change, to show that the uninstall left it alone.
        std::string record = ReadFile(LogPath);
        UninstallOutcome outcome = NullUninstall();
        if (!c.Damage) {
            EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << outcome.Text;
            // Only f0 remains, and it is the user's, moved back.
            EXPECT_EQ(ListTree(Destination), std::vector<std::string>{"f0"});
            EXPECT_EQ(ReadFile(Destination + "/f0"), "the user's f0");
            continue;
        }
        EXPECT_EQ(outcome.Result, UNINSTALL_DAMAGED);
        EXPECT_EQ(std::string(outcome.Text),
                  std::string("The record of this installation is damaged: nothing was removed (") +
                      c.Damage + ")");
        EXPECT_EQ(ReadFile(LogPath), record);
        EXPECT_EQ(Tree(), before);
    }
}

// A run never installs over an installation whose record is damaged, nor
// over one whose dead run's journal is: refused before anything is
// written, the record and the journal kept.
TEST_F(DamagedRecord, AnInstallOverADamagedRecordIsRefusedWithNothingWritten)
{
    // The live journal, and the name under which the store keeps a damaged one.
    std::string journal = std::string(StoreFolder) + "/" + STORE_JOURNAL_NAME;
    std::string kept = std::string(StoreFolder) + "/" + STORE_DAMAGED_JOURNAL_NAME;
    struct Case {
        const char *Name;
        std::function<void()> Damage;
        const char *Why;
    } cases[] = {
        {"a flipped byte",
         [&] {
             std::string damaged = Record;
             // A flipped byte in the middle breaks the record's check.
             damaged[damaged.size() / 2] ^= 0x21;
             WriteFile(LogPath, damaged);
         },
         "it does not match its check"},
        {"a dead run's journal with a zeroed stretch",
         [&] {
             // There is no record, only a dead run's journal whose first 64 bytes are zero, so its
             // damage comes before its single line.
             unlink(LogPath);
             WriteFile(journal, std::string(64, '\0') + "File=f0 00000000\r\n");
         },
         "the journal it was made from is damaged past what it vouched for"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(Installed());
        c.Damage();
        // Any journal present is captured before Install, to compare with the kept copy.
        std::string before = Tree(), damagedJournal = Exists(journal) ? ReadFile(journal) : "";
        InstallOutcome outcome = Install("set.rar");
        EXPECT_EQ(outcome.Result, INSTALL_DAMAGED);
        EXPECT_EQ(std::string(outcome.Text),
                  std::string("The record of this installation is damaged: nothing was installed (") +
                      c.Why + ")");
        EXPECT_EQ(Tree(), before);
        // Install leaves no live journal behind.
        EXPECT_FALSE(Exists(journal));
        // The record that Install refused to install over is still not whole.
        EXPECT_NE(StoredRecordDamage(LogPath), RECORD_WHOLE);
        if (!damagedJournal.empty()) {
            // The damaged journal is kept byte for byte under its own name.
            EXPECT_EQ(ReadFile(kept), damagedJournal);
        }
        // Removed so the next case starts without a kept journal.
        Shell("rm -f " + Quote(kept));
    }
}

} // namespace
