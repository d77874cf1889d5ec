// The journal of a run: written ahead of the library, held for the run's
// life, gone with its record once the log is written, and at the next start
// turned into the log when its run died, but only when its record vouches
// for it. Natively a journal is held by an exclusive flock on it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/trust.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "platform/trust.h"
#include "startup/startup.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"

namespace {

class Journal : public ReleaseTest {
protected:
    std::string LogFile, JournalFile;

    void SetUp() override
    {
        ReleaseTest::SetUp();
        LogFile = Release + "/Install.log";
        JournalFile = Release + "/Install.journal";
        for (const char *name : {"f0", "f1", "sub/g"})
            AddContent(name, name);
        AddContent("big", std::string(25000, 'b'));
    }

    void TearDown() override { EndJournal(1); }

    // The record of a file, as the trust records name it; empty for none.
    static std::string Record(const std::string &path)
    {
        unsigned char digest[32], data[128];
        char name[65];
        size_t length;
        EXPECT_TRUE(PlatformPathDigest(path.c_str(), digest));
        FormatHex(digest, sizeof digest, name);
        if (!PlatformLoadRecord(name, data, sizeof data, &length))
            return "";
        return std::string((const char *)data, length);
    }

    static void PutRecord(const std::string &path, const std::string &record)
    {
        unsigned char digest[32];
        char name[65];
        ASSERT_TRUE(PlatformPathDigest(path.c_str(), digest));
        FormatHex(digest, sizeof digest, name);
        ASSERT_TRUE(PlatformStoreRecord(name, (const unsigned char *)record.data(), record.size()));
    }

    // What a run killed after naming these entries leaves: its journal and
    // the journal's record (the log place is the release directory).
    void KilledRun(const std::vector<std::string> &files, const std::vector<std::string> &dirs)
    {
        CopyText(LogPath, sizeof LogPath, ReleaseLogPath);
        ASSERT_TRUE(StartJournal(Destination.c_str()));
        for (const auto &dir : dirs)
            JournalEntry(dir.c_str(), 1);
        for (const auto &file : files)
            JournalEntry(file.c_str(), 0);
        EndJournal(0); // closed, kept, as the kill leaves it
        ASSERT_TRUE(Exists(JournalFile));
    }

    // The log a finished run that extracted these entries writes.
    std::string LogOf(const std::vector<std::string> &files, const std::vector<std::string> &dirs)
    {
        StartEntryTables();
        for (const auto &file : files)
            EXPECT_TRUE(AddEntry(&FileTable, &FileCount, file.c_str()));
        for (const auto &dir : dirs)
            EXPECT_TRUE(AddEntry(&DirTable, &DirCount, dir.c_str()));
        char *text;
        size_t size;
        EXPECT_TRUE(FormatInstallLog(Destination.c_str(), &text, &size));
        std::string log(text, size);
        free(text);
        return log;
    }

};

// A run names each entry before the library writes it and holds the
// journal (a start-up then leaves it alone); at its end only the log is
// left. The volume prompt comes while the library is writing an entry that
// continues on the next volume: the kill happens there. What the run had
// named becomes the log at the next start; a last line the kill cut is no
// entry.
TEST_F(Journal, AKilledRunsEntriesBecomeTheLogAtTheNextStart)
{
    Pack("set.rar", "-r -v10k", "f0 sub big f1");
    SetupSettings.ExpectedFileCount = 4;
    std::string part2 = Release + "/set.part2.rar", away = Dir / "away.rar";
    ASSERT_EQ(rename(part2.c_str(), away.c_str()), 0);
    std::string atKill, recordAtKill;
    Recorder.OnBox = [&](const RecordedBox &box) {
        if (box.Caption != CAPTION_UNRAR_NOTIFY)
            return;
        atKill = ReadFile(JournalFile);
        recordAtKill = Record(JournalFile);
        // Another start finds the journal held: not touched, no log made.
        EXPECT_EQ(RecoverJournals(), 0);
        EXPECT_EQ(ReadFile(JournalFile), atKill);
        EXPECT_FALSE(Exists(LogFile));
        rename(away.c_str(), part2.c_str());
    };
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    ASSERT_FALSE(atKill.empty());
    // Written ahead: the entry being written is named, the next one not.
    EXPECT_NE(atKill.find("\r\nBaseDir=" + Destination + "\r\n"), std::string::npos) << atKill;
    EXPECT_NE(atKill.find("\r\nFile=big\r\n"), std::string::npos) << atKill;
    EXPECT_EQ(atKill.find("=f1"), std::string::npos) << atKill;
    EXPECT_FALSE(recordAtKill.empty());
    // The finished run leaves its log, and neither the journal nor its record.
    EXPECT_FALSE(Exists(JournalFile));
    EXPECT_TRUE(Record(JournalFile).empty());
    EXPECT_EQ(CheckLogTrust(LogFile.c_str()), LOG_TRUSTED);

    // The kill, replayed: the journal and its record as they stood, the
    // finished log never written, and the next line cut short.
    ASSERT_EQ(PlatformRemoveFile(LogFile.c_str()), REMOVAL_DONE);
    ForgetLogRecord(LogFile.c_str());
    WriteFile(JournalFile, atKill + "File=f");
    PutRecord(JournalFile, recordAtKill);

    ASSERT_EQ(RecoverJournals(), 1);
    // The folder the library made for sub/g is recorded, as a finished
    // run records it; the archive's own entry for it was not reached.
    EXPECT_EQ(ReadFile(LogFile), LogOf({"f0", "sub/g", "big"}, {"sub"}));
    EXPECT_EQ(CheckLogTrust(LogFile.c_str()), LOG_TRUSTED);
    EXPECT_FALSE(Exists(JournalFile));
    EXPECT_TRUE(Record(JournalFile).empty());
    // Uninstall removes what the journal named, and only that; a named
    // entry the library had not yet written counts as removed.
    ASSERT_EQ(PlatformRemoveFile((Destination + "/big").c_str()), REMOVAL_DONE);
    ASSERT_TRUE(FindInstallLog(NULL));
    EXPECT_EQ(RunUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Exists(LogFile));
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"f1"}));
}

// A run whose log cannot be written keeps its journal: the next start
// makes the log from it. A run that fails having extracted nothing leaves
// no journal. Where a journal is in the way, the run goes on without one
// and leaves that file alone.
TEST_F(Journal, TheJournalStaysWhereTheLogCouldNotBeWrittenAndAnotherIsLeftAlone)
{
    Pack("set.rar", "", "f0 f1");
    WriteFile(JournalFile, "shipped\r\n");
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_EQ(ReadFile(JournalFile), "shipped\r\n");
    EXPECT_EQ(CheckLogTrust(LogFile.c_str()), LOG_TRUSTED);
    for (const std::string &file : {JournalFile, LogFile}) {
        ASSERT_EQ(PlatformRemoveFile(file.c_str()), REMOVAL_DONE);
        ForgetLogRecord(file.c_str());
    }

    // The log writer's temporary file is in the way once the run started.
    Recorder.OnStatus = [&](const std::string &status) {
        if (status.rfind("Processing file", 0) == 0)
            MakeDirs(LogFile + ".new");
    };
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE_WITHOUT_LOG);
    EXPECT_FALSE(Exists(LogFile));
    ASSERT_TRUE(Exists(JournalFile));

    ASSERT_EQ(Shell("rmdir " + Quote(LogFile + ".new")), 0);
    ASSERT_EQ(RecoverJournals(), 1);
    EXPECT_EQ(ReadFile(LogFile), LogOf({"f0", "f1"}, {}));
    EXPECT_FALSE(Exists(JournalFile));

    Recorder.OnStatus = nullptr;
    EXPECT_EQ(Install("missing.rar").Result, INSTALL_FAILED);
    EXPECT_FALSE(Exists(JournalFile));
    EXPECT_TRUE(Record(JournalFile).empty());
}

// The log made from a journal replaces an earlier one as a finished run's
// would: the earlier installation's files are no longer recorded, in
// either place. A journal that names no entry just goes, with its record.
TEST_F(Journal, RecoveryReplacesAnEarlierLogAndAnEmptyJournalJustGoes)
{
    WriteTrustedLog(LogFile, LogOf({"old"}, {}));
    PlatformCreateFoldersFor(FallbackLogPath);
    WriteTrustedLog(FallbackLogPath, LogOf({"older"}, {}));
    std::string earlier = ReadFile(LogFile);

    KilledRun({}, {});
    EXPECT_EQ(RecoverJournals(), 0);
    EXPECT_FALSE(Exists(JournalFile));
    EXPECT_TRUE(Record(JournalFile).empty());
    EXPECT_EQ(ReadFile(LogFile), earlier);

    KilledRun({"a/b", "c"}, {"a"});
    ASSERT_EQ(RecoverJournals(), 1);
    EXPECT_EQ(ReadFile(LogFile), LogOf({"a/b", "c"}, {"a"}));
    EXPECT_EQ(CheckLogTrust(LogFile.c_str()), LOG_TRUSTED);
    EXPECT_FALSE(Exists(FallbackLogPath));
}

// A journal is acted on only when its record vouches for its first lines
// at its own path, and only when every line is one a run writes. Any other
// is left byte for byte, with no log made from it.
TEST_F(Journal, AJournalItsRecordDoesNotVouchForIsLeftAlone)
{
    std::string other = Dir / "other";
    MakeDirs(other);
    auto Append = [&](const std::string &lines) -> std::function<void()> {
        return [&, lines] { WriteFile(JournalFile, ReadFile(JournalFile) + lines); };
    };
    struct Case {
        const char *Name;
        std::function<void()> Change; // from a dead run's verified journal
        std::string Where;            // the release the start happens in
    } cases[] = {
        {"copied into another release",
         [&] { WriteFile(other + "/Install.journal", ReadFile(JournalFile)); }, other},
        {"first line forged",
         [&] {
             std::string text = ReadFile(JournalFile);
             text[0] = text[0] == '0' ? '1' : '0';
             WriteFile(JournalFile, text);
         },
         Release},
        {"destination changed",
         [&] {
             std::string text = ReadFile(JournalFile);
             text.replace(text.find(Destination), Destination.size(), Dir.Path);
             WriteFile(JournalFile, text);
         },
         Release},
        {"without a record", [&] { ForgetLogRecord(JournalFile.c_str()); }, Release},
        {"a name no run writes", Append("File=../x\r\n"), Release},
        {"a line not ended by CR LF", Append("File=y\nFile=z\r\n"), Release},
        {"a line of no kind", Append("Key=z\r\n"), Release},
        {"a path named twice", Append("File=F0\r\n"), Release},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Shell("rm -f " + Quote(JournalFile) + " " + Quote(other) + "/*");
        UseRelease(Release);
        KilledRun({"f0"}, {});
        c.Change();
        UseRelease(c.Where);
        std::string journal = c.Where + "/Install.journal";
        std::string before = ReadFile(journal);

        EXPECT_EQ(RecoverJournals(), 0);
        EXPECT_EQ(ReadFile(journal), before);
        EXPECT_FALSE(Exists(c.Where + "/Install.log"));
    }
}

} // namespace

namespace {

// The platform's journal file: what a reader sees while a run holds it (the
// lines, then zero bytes up to the mapping's end, past its first growths)
// and once it is closed (the lines alone).
TEST(JournalFile, GrowsHeldAndEndsWithItsLastLine)
{
    ScratchDir dir;
    std::string path = dir / "run.journal", lines;
    void *journal = PlatformCreateJournal(path.c_str(), 1000);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(PlatformCreateJournal(path.c_str(), 1000), nullptr); // never one that is there
    for (int i = 0; lines.size() < 700 * 1024; i++) {
        std::string line =
            "File=folder/entry" + std::to_string(i) + std::string(i % 97, 'x') + "\r\n";
        ASSERT_EQ(PlatformAppendJournal(journal, line.data(), line.size()), 1) << i;
        lines += line;
    }
    char *data;
    size_t size;
    EXPECT_EQ(PlatformReadIdleFile(path.c_str(), &data, &size), IDLE_READ_HELD);
    std::string seen = ReadFile(path);
    ASSERT_GE(seen.size(), lines.size());
    EXPECT_EQ(seen.substr(0, lines.size()), lines);
    EXPECT_EQ(seen.find_first_not_of('\0', lines.size()), std::string::npos);
    EXPECT_EQ(PlatformFlushJournal(journal), 1);

    PlatformCloseJournal(journal);
    ASSERT_EQ(PlatformReadIdleFile(path.c_str(), &data, &size), IDLE_READ_DONE);
    EXPECT_EQ(std::string(data, size), lines);
    free(data);
}

} // namespace
