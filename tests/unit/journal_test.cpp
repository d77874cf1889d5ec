// The journal of a run: written ahead of the library, held for the run's
// life, gone with its record once the log is written, and at the next start
// turned into the log when its run died, but only when its record vouches
// for it. Natively a journal is held by an exclusive flock on it.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/store.h"
#include "install/trust.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "platform/trust.h"
#include "startup/startup.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"
#include "tests/null_host.h"

namespace {

// A journal's lines as a person reads them: each line's check left off,
// and the zero bytes of its unused room after the last.
std::string Lines(const std::string &journal)
{
    std::string lines, rest = journal.substr(0, journal.find('\0'));
    for (size_t end; (end = rest.find("\r\n")) != std::string::npos; rest.erase(0, end + 2))
        lines += rest.substr(0, end >= 9 ? end - 9 : end) + "\r\n";
    return lines + rest;
}

// A journal as the kill left it, its next line cut short: the line's
// beginning where the unused room started.
std::string CutShort(const std::string &journal, const std::string &cut)
{
    size_t room = std::min(journal.find('\0'), journal.size());
    std::string killed = journal.substr(0, room) + cut;
    return killed + std::string(journal.size() > killed.size() ? journal.size() - killed.size() : 0,
                                '\0');
}

class Journal : public ReleaseTest {
protected:
    std::string JournalFile;
    RunJournal Run = {};

    void SetUp() override
    {
        ReleaseTest::SetUp();
        JournalFile = std::string(StoreFolder) + "/Install.journal";
        for (const char *name : {"f0", "f1", "sub/g"})
            AddContent(name, name);
        AddContent("big", std::string(25000, 'b'));
    }

    void TearDown() override { EndJournal(&Run, 1); }

    // What a run killed after naming these entries leaves: its journal.
    void KilledRun(const std::vector<std::string> &files, const std::vector<std::string> &dirs)
    {
        ASSERT_TRUE(StartJournal(&Run, Destination.c_str()));
        for (const auto &dir : dirs)
            JournalEntry(&Run, dir.c_str(), 1);
        for (const auto &file : files)
            JournalEntry(&Run, file.c_str(), 0);
        EndJournal(&Run, 0); // closed, kept, as the kill leaves it
        ASSERT_TRUE(Exists(JournalFile));
    }

    // Installs f0, sub/g, big and f1, big continuing on a second volume
    // that is away until the volume prompt: there, where a kill would
    // strike, atPrompt runs.
    void InstallThroughThePrompt(const std::function<void()> &atPrompt)
    {
        Pack("set.rar", "-r -v10k", "f0 sub big f1");
        SetupSettings.ExpectedFileCount = 4;
        std::string part2 = Release + "/set.part2.rar", away = Dir / "away.rar";
        ASSERT_EQ(rename(part2.c_str(), away.c_str()), 0);
        Recorder.OnBox = [&](const RecordedBox &box) {
            if (box.Caption != CAPTION_UNRAR_NOTIFY)
                return;
            atPrompt();
            rename(away.c_str(), part2.c_str());
        };
        ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    }

    // The log a finished run that extracted these entries writes, as the
    // release's copy holds it.
    std::string LogOf(const std::vector<std::string> &files, const std::vector<std::string> &dirs)
    {
        return LogOf(files, dirs, Destination);
    }
    std::string LogOf(const std::vector<std::string> &files, const std::vector<std::string> &dirs,
                      const std::string &destination)
    {
        FreeRecord(&Written);
        for (const auto &file : files)
            EXPECT_TRUE(AddEntry(&Written.Files, &Written.FileCount, file.c_str()));
        for (const auto &dir : dirs)
            EXPECT_TRUE(AddEntry(&Written.Dirs, &Written.DirCount, dir.c_str()));
        char *text;
        size_t size;
        EXPECT_TRUE(FormatInstallLog(&Written, destination.c_str(), &text, &size));
        std::string log(text, size);
        free(text);
        return log;
    }
};

// A run names each entry before the library writes it and holds the
// journal and the release's lock (a start-up then leaves it alone); at its
// end only the record is left. The volume prompt comes while the library
// is writing an entry that continues on the next volume: the kill happens
// there. What the run had named becomes the record at the next start; a
// last line the kill cut is no entry.
TEST_F(Journal, AKilledRunsEntriesBecomeTheRecordAtTheNextStart)
{
    std::string atKill;
    ASSERT_NO_FATAL_FAILURE(InstallThroughThePrompt([&] {
        atKill = ReadFile(JournalFile);
        // Another start finds the run going: not touched, no record made.
        EXPECT_TRUE(RunBusy(""));
        EXPECT_EQ(RecoverJournals(), 0);
        EXPECT_EQ(ReadFile(JournalFile), atKill);
        EXPECT_FALSE(FindInstallLog());
    }));
    ASSERT_FALSE(atKill.empty());
    // Written ahead: the entry being written is named, the next one not.
    EXPECT_NE(Lines(atKill).find("\r\nBaseDir=" + Destination + "\r\n"), std::string::npos)
        << atKill;
    EXPECT_NE(Lines(atKill).find("\r\nFile=big\r\n"), std::string::npos) << atKill;
    EXPECT_EQ(atKill.find("=f1"), std::string::npos) << atKill;
    // The finished run leaves its record, and no journal.
    EXPECT_FALSE(Exists(JournalFile));
    EXPECT_TRUE(FindInstallLog());

    // The kill, replayed: the journal as it stood, the finished record
    // never written, and the next line cut short.
    ASSERT_EQ(PlatformRemoveFile(LogPath), REMOVAL_DONE);
    WriteFile(JournalFile, CutShort(atKill, "File=f"));

    ASSERT_EQ(RecoverJournals(), 1);
    // The folder the library made for sub/g is recorded, as a finished
    // run records it; the archive's own entry for it was not reached.
    EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf({"f0", "sub/g", "big"}, {"sub"}));
    EXPECT_FALSE(Exists(JournalFile));
    // Uninstall removes what the journal named, and only that; a named
    // entry the library had not yet written counts as removed.
    ASSERT_EQ(PlatformRemoveFile((Destination + "/big").c_str()), REMOVAL_DONE);
    ASSERT_TRUE(FindInstallLog());
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(FindInstallLog());
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"f1"}));
}

// The file the killed run was writing has no mark in its journal: the
// record made of it fingerprints it as found, by its size and time (no
// checksum vouches for part of a file), so that Uninstall, which deletes
// no file without a fingerprint, removes it while it is as found. The
// files written whole carry the archive's checksum.
TEST_F(Journal, TheFileAKilledRunWasWritingIsFingerprintedAsFound)
{
    std::string atKill;
    ASSERT_NO_FATAL_FAILURE(InstallThroughThePrompt([&] { atKill = ReadFile(JournalFile); }));
    ASSERT_EQ(PlatformRemoveFile(LogPath), REMOVAL_DONE);
    WriteFile(JournalFile, atKill);
    // What the library had written of big when the run died.
    WriteFile(Destination + "/big", std::string(10000, 'b'));
    ASSERT_EQ(PlatformRemoveFile((Destination + "/f1").c_str()), REMOVAL_DONE);
    ASSERT_EQ(RecoverJournals(), 1);

    std::string record = ReadFile(LogPath), marks = MarksAsFound({"f0", "sub/g", "big"});
    std::string big = marks.substr(marks.find("\r\n2=") + 2);
    EXPECT_NE(record.find(big), std::string::npos) << big << " not in\n" << record;
    for (const char *line : {"0=2 ", "1=5 "}) {
        size_t at = record.find(std::string("\r\n") + line);
        ASSERT_NE(at, std::string::npos) << line << " not in\n" << record;
        EXPECT_EQ(record.substr(record.find(' ', record.find(' ', at) + 1) + 1, 6), "crc32:")
            << record;
    }
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ListTree(Destination), std::vector<std::string>{});
}

// A killed run's journal names the original it moved out of the way and
// the mark of each file once written: the record made from it puts the
// original back, and keeps a named file the user has changed since.
TEST_F(Journal, AKilledRunsMovedOriginalsAndMarksAreRecovered)
{
    WriteFile(Destination + "/f0", "the user's f0");
    ASSERT_EQ(Shell("touch -d @981173106 " + Quote(Destination + "/f0")), 0);
    std::string atKill;
    ASSERT_NO_FATAL_FAILURE(InstallThroughThePrompt([&] { atKill = ReadFile(JournalFile); }));
    ASSERT_EQ(ReadFile(Destination + "/f0"), "f0");
    EXPECT_NE(Lines(atKill).find("\r\nMoved=0:f0\r\nFile=f0\r\nMark=2 "), std::string::npos)
        << atKill;

    // The kill, replayed; sub/g is changed after the run.
    ASSERT_EQ(PlatformRemoveFile(LogPath), REMOVAL_DONE);
    WriteFile(JournalFile, atKill);
    ASSERT_EQ(RecoverJournals(), 1);
    WriteFile(Destination + "/sub/g", "changed");
    UninstallOutcome outcome = NullUninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE);
    EXPECT_EQ(outcome.FilesKept, 1);
    EXPECT_EQ(std::string(outcome.Text),
              "Uninstalled; 1 changed files were kept, the first: " + Destination + "/sub/g");
    // f1 was written after the kill: no record names it.
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"f0", "f1", "sub/", "sub/g"}));
    EXPECT_EQ(ReadFile(Destination + "/f0"), "the user's f0");
    struct stat info;
    ASSERT_EQ(stat((Destination + "/f0").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 981173106);
}

// A run killed while installing over another installation (its f0 in the
// way, its folder sub in place) journaled whose they are before it moved
// or used them: the record made at the next start says so, and the base
// then uninstalled first takes back its own, leaving nothing of it.
TEST_F(Journal, AKilledRunOverAnotherInstallationKeepsWhoseItsOriginalsAre)
{
    std::string layer = Content, top = Release, base = Dir / "base";
    Content = Dir / "base-content";
    Release = base;
    MakeDirs(base);
    AddContent("f0", "the base's f0");
    AddContent("sub/a", "the base's a");
    WriteFile(base + "/kvet.ini", "[KVET]\r\nName=base\r\n");
    Pack("base.rar", "-r");
    ASSERT_TRUE(CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName, "base.rar"));
    UseRelease(base);
    ASSERT_EQ(Install("base.rar").Result, INSTALL_DONE);

    Content = layer;
    Release = top;
    ASSERT_TRUE(CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName,
                         "set.part1.rar"));
    UseRelease(top); // before its volumes are made: found by its settings
    std::string topFolder = StoreFolder;
    topFolder = topFolder.substr(topFolder.rfind('/') + 1);
    std::string atKill;
    ASSERT_NO_FATAL_FAILURE(InstallThroughThePrompt([&] { atKill = ReadFile(JournalFile); }));
    std::string lines = Lines(atKill);
    size_t owner = lines.find("\r\nOwner=0:"), moved = lines.find("\r\nMoved=0:f0\r\n");
    EXPECT_TRUE(owner != std::string::npos && owner < moved) << lines;
    EXPECT_NE(lines.find(":sub\r\n"), std::string::npos) << lines;

    ASSERT_EQ(PlatformRemoveFile(LogPath), REMOVAL_DONE);
    WriteFile(JournalFile, atKill);
    ASSERT_EQ(RecoverJournals(), 1);
    UseRelease(base);
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(ReadFile(Destination + "/f0"), "f0");
    ASSERT_TRUE(UseInstallation(topFolder.c_str()));
    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    // f1 was written after the kill: no record names it.
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"f1"}));
}

// A run whose record cannot be written keeps its journal: the next start
// makes the record from it. A run that fails having extracted nothing
// leaves no journal. A journal in the release directory (shipped, another
// user's) is nobody's business: the run keeps its own in the store.
TEST_F(Journal, TheJournalStaysWhereTheRecordCouldNotBeWrittenAndTheReleasesIsNotOne)
{
    Pack("set.rar", "", "f0 f1");
    std::string shipped = Release + "/Install.journal";
    WriteFile(shipped, "shipped\r\n");
    std::string journal;
    Recorder.OnStatus = [&](const std::string &status) {
        if (status.rfind("Processing file", 0) == 0 && journal.empty())
            journal = ReadFile(JournalFile);
    };
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_NE(journal.find("File=f0"), std::string::npos) << journal;
    EXPECT_EQ(ReadFile(shipped), "shipped\r\n");
    ASSERT_EQ(PlatformRemoveFile(LogPath), REMOVAL_DONE);

    // The record's temporary file is in the way once the run started.
    Recorder.OnStatus = [&](const std::string &status) {
        if (status.rfind("Processing file", 0) == 0)
            MakeDirs(std::string(LogPath) + ".new");
    };
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_FALSE(FindInstallLog());
    ASSERT_TRUE(Exists(JournalFile));

    ASSERT_EQ(Shell("rmdir " + Quote(std::string(LogPath) + ".new")), 0);
    ASSERT_EQ(RecoverJournals(), 1);
    EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf({"f0", "f1"}, {}));
    EXPECT_FALSE(Exists(JournalFile));

    Recorder.OnStatus = nullptr;
    EXPECT_EQ(Install("missing.rar").Result, INSTALL_FAILED);
    EXPECT_FALSE(Exists(JournalFile));
    // The earlier installation is still recorded, set aside with its entry.
    char latest[INSTALLATION_NAME_SIZE];
    EXPECT_TRUE(LatestInstallation(latest, sizeof latest));
    EXPECT_NE(strchr(latest, EARLIER_INSTALLATION_MARK), nullptr) << latest;
}

// The record made from a journal replaces an earlier one as a finished
// run's would. A journal that names no entry just goes.
TEST_F(Journal, RecoveryReplacesAnEarlierRecordAndAnEmptyJournalJustGoes)
{
    WriteFile(LogPath, LogOf({"old"}, {}));
    std::string earlier = ReadFile(LogPath);

    KilledRun({}, {});
    EXPECT_EQ(RecoverJournals(), 0);
    EXPECT_FALSE(Exists(JournalFile));
    EXPECT_EQ(ReadFile(LogPath), earlier);

    KilledRun({"a/b", "c"}, {"a"});
    ASSERT_EQ(RecoverJournals(), 1);
    EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf({"a/b", "c"}, {"a"}));
    EXPECT_NE(ReadFile(LogPath).find("\r\n1=c\r\n0=a/b\r\n"), std::string::npos);
}

// A journal is read up to its first line that is not whole, verified and
// one a run writes: what comes before it becomes the record, marked
// damaged when anything follows, so that nothing acts on it; the journal
// is kept beside the record, byte for byte. Lines appended to a journal
// elsewhere (the release folder) reach no record at all.
TEST_F(Journal, AJournalIsReadUpToItsFirstLineThatIsNotWholeAndVerified)
{
    WriteFile(Destination + "/f0", "f0");
    WriteFile(Destination + "/f1", "f1");
    std::string inRelease = Release + "/Install.journal", kept = std::string(StoreFolder) + "/" +
                                                                  STORE_DAMAGED_JOURNAL_NAME;
    // Another run's journal, for a line that is whole and checked, but not
    // for this journal's id.
    KilledRun({"f1"}, {});
    std::string other = ReadFile(JournalFile);
    std::string otherLine = other.substr(other.find("File=f1"));
    Shell("rm -f " + Quote(JournalFile));
    struct Case {
        const char *Name;
        std::string Appended; // to a dead run's journal that named f0
        bool Damaged;
    } cases[] = {
        {"a line without its check", "File=f1\r\n", true},
        {"a line of another run's journal", otherLine, true},
        {"a line cut by the kill", "File=f", false},
        {"a line cut between its CR and LF", otherLine.substr(0, otherLine.size() - 1), false},
        {"zero bytes of the unused room", std::string(300, '\0'), false},
        {"zero bytes, then a line", std::string(300, '\0') + otherLine, true},
        {"a line not ended by CR LF", "File=y\nFile=z\r\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Shell("rm -f " + Quote(JournalFile) + " " + Quote(LogPath) + " " + Quote(kept));
        KilledRun({"f0"}, {});
        WriteFile(JournalFile, ReadFile(JournalFile) + c.Appended);
        std::string before = ReadFile(JournalFile);

        ASSERT_EQ(RecoverJournals(), c.Damaged ? RECOVERED_DAMAGED : RECOVERED_RECORD);
        EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf({"f0"}, {}));
        EXPECT_FALSE(Exists(JournalFile));
        if (!c.Damaged) {
            EXPECT_EQ(StoredRecordDamage(LogPath), RECORD_WHOLE);
            EXPECT_FALSE(Exists(kept));
            continue;
        }
        EXPECT_EQ(StoredRecordDamage(LogPath), DAMAGE_TORN_JOURNAL);
        EXPECT_EQ(ReadFile(kept), before);
        std::string record = ReadFile(LogPath);
        UninstallOutcome outcome = NullUninstall();
        EXPECT_EQ(outcome.Result, UNINSTALL_DAMAGED);
        EXPECT_EQ(std::string(outcome.Text),
                  "The record of this installation is damaged: nothing was removed (the journal "
                  "it was made from is damaged past what it vouched for)");
        EXPECT_EQ(ReadFile(LogPath), record);
        EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"f0", "f1"}));
        // Later starts read it no more.
        EXPECT_EQ(RecoverJournals(), 0);
        EXPECT_EQ(ReadFile(kept), before);
    }
    Shell("rm -f " + Quote(JournalFile) + " " + Quote(LogPath) + " " + Quote(kept));
    KilledRun({"f0"}, {});
    ASSERT_EQ(rename(JournalFile.c_str(), inRelease.c_str()), 0);
    WriteFile(inRelease, ReadFile(inRelease) + "File=victim\r\n");
    EXPECT_EQ(RecoverJournals(), 0);
    EXPECT_FALSE(FindInstallLog());
}

// A journal of the previous version carries no checks: read the same way,
// up to its first line that is not one a run writes.
TEST_F(Journal, APreviousVersionsJournalIsStillRecovered)
{
    std::string head = std::string(2 * JOURNAL_ID_BYTES, 'a') + "\r\nBaseDir=" + Destination +
                       "\r\nDir=sub\r\nFile=sub/g\r\nFile=f0\r\n";
    WriteFile(JournalFile, head + "File=f");
    ASSERT_EQ(RecoverJournals(), 1);
    EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf({"sub/g", "f0"}, {"sub"}));
    EXPECT_EQ(StoredRecordDamage(LogPath), RECORD_WHOLE);
    EXPECT_FALSE(Exists(JournalFile));

    WriteFile(JournalFile, head + "File=../x\r\nFile=f1\r\n");
    ASSERT_EQ(RecoverJournals(), RECOVERED_DAMAGED);
    EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf({"sub/g", "f0"}, {"sub"}));
    EXPECT_EQ(StoredRecordDamage(LogPath), DAMAGE_TORN_JOURNAL);
    EXPECT_TRUE(Exists(std::string(StoreFolder) + "/" + STORE_DAMAGED_JOURNAL_NAME));
}

// Damage at every byte of a killed run's journal: cut there, a byte
// flipped there, or zeroed from there on; and each 4 KiB page of a larger
// one zeroed. The lines whole before the damage are recovered exactly; the
// record is marked damaged exactly when what follows them is not what a
// kill leaves, and then the journal is kept and Uninstall removes nothing.
TEST_F(Journal, DamageAnywhereRecoversTheWholeLinesBeforeItAndNeverMore)
{
    std::string kept = std::string(StoreFolder) + "/" + STORE_DAMAGED_JOURNAL_NAME;
    // Recovers damaged, a journal whose lines named files from the fourth
    // line on (the third names sub), with the line before `from` whole.
    auto Check = [&](const std::string &journal, const std::string &damaged, size_t from,
                     const std::vector<std::string> &files, bool torn) {
        size_t whole = 0;
        for (size_t at = journal.find('\n'); at < from; at = journal.find('\n', at + 1))
            whole++;
        std::vector<std::string> named(files.begin(),
                                       files.begin() + (whole > 3 ? std::min(whole - 3, files.size()) : 0));
        std::vector<std::string> dirs;
        if (whole >= 3)
            dirs.push_back("sub");
        for (const std::string &path : {JournalFile, std::string(LogPath), kept,
                                        std::string(ReleaseLogPath)})
            unlink(path.c_str());
        WriteFile(JournalFile, damaged);

        int made = RecoverJournals();
        EXPECT_FALSE(Exists(JournalFile));
        if (!torn) {
            EXPECT_FALSE(Exists(kept));
            EXPECT_EQ(made, whole >= 3);
            if (whole >= 3) {
                EXPECT_EQ(StoredRecordDamage(LogPath), RECORD_WHOLE);
                EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf(named, dirs));
            }
            return;
        }
        ASSERT_EQ(made, RECOVERED_DAMAGED);
        EXPECT_EQ(ReadFile(kept), damaged);
        EXPECT_EQ(StoredRecordDamage(LogPath), DAMAGE_TORN_JOURNAL);
        EXPECT_EQ(ReadFile(ReleaseLogPath), LogOf(named, dirs, whole >= 2 ? Destination : ""));
        EXPECT_EQ(NullUninstall().Result, UNINSTALL_DAMAGED);
        EXPECT_TRUE(Exists(LogPath));
    };

    std::vector<std::string> files = {"f0", "sub/g", "f1"};
    MakeDirs(Destination + "/sub");
    for (const auto &file : files)
        WriteFile(Destination + "/" + file, file);
    KilledRun(files, {"sub"});
    std::string journal = ReadFile(JournalFile);
    ASSERT_EQ(std::count(journal.begin(), journal.end(), '\n'), 6);
    enum Kind { CUT, FLIP, ZERO_FROM };
    for (Kind kind : {CUT, FLIP, ZERO_FROM}) {
        for (size_t at = 0; at < journal.size(); at++) {
            SCOPED_TRACE("damage " + std::to_string(kind) + " at " + std::to_string(at));
            std::string damaged = journal;
            switch (kind) {
            case CUT: damaged.resize(at); break;
            case FLIP: damaged[at] = (char)(damaged[at] ^ 0x21); break;
            case ZERO_FROM: damaged.replace(at, std::string::npos, journal.size() - at, '\0'); break;
            }
            // Only a flip before the last line end leaves more than a kill.
            Check(journal, damaged, at, files, kind == FLIP && at != journal.size() - 1);
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"f0", "f1", "sub/", "sub/g"}));

    // Four pages of lines, and the unused room after them.
    files.clear();
    for (int i = 0; i < 150; i++)
        files.push_back("sub/" + std::string(80, 'n') + std::to_string(i));
    Shell("rm -f " + Quote(JournalFile));
    KilledRun(files, {"sub"});
    journal = ReadFile(JournalFile);
    size_t lines = journal.size();
    ASSERT_GT(lines, 3u * 4096);
    journal += std::string(24 * 1024 - lines, '\0');
    for (size_t page = 0; page < journal.size(); page += 4096) {
        SCOPED_TRACE("page at " + std::to_string(page));
        std::string damaged = journal;
        damaged.replace(page, 4096, 4096, '\0');
        // A page zeroed up to the room is what a kill could leave.
        Check(journal, damaged, page, files, page + 4096 < lines);
        if (HasFatalFailure())
            return;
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

    PlatformCloseJournal(journal, 1);
    ASSERT_EQ(PlatformReadIdleFile(path.c_str(), &data, &size), IDLE_READ_DONE);
    EXPECT_EQ(std::string(data, size), lines);
    free(data);
}

// A journal on a disk that fills up: the growth that finds no room fails,
// and the lines before it stay, rather than the run dying at a later line
// (a mapped page the disk cannot take kills the process).
TEST(JournalFile, AFullDiskStopsItsGrowthWithItsLinesKept)
{
    ScratchDir dir;
    std::string disk = dir / "disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    // Room for the first mapping and a little more.
    std::string options = "size=" + std::to_string(JOURNAL_FIRST_ROOM + 64 * 1024);
    if (mount("none", disk.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "no tmpfs mount here (needs root)";
    std::string path = disk + "/run.journal";
    // In a child: on a failure the process dies of SIGBUS.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        void *journal = PlatformCreateJournal(path.c_str(), 1000);
        std::string lines, line = "File=folder/" + std::string(100, 'n') + "\r\n";
        while (journal && lines.size() < 4 * JOURNAL_FIRST_ROOM &&
               PlatformAppendJournal(journal, line.data(), line.size()))
            lines += line;
        bool stopped = journal && lines.size() > JOURNAL_FIRST_ROOM - line.size() &&
                       lines.size() < 4 * JOURNAL_FIRST_ROOM;
        if (journal)
            PlatformCloseJournal(journal, 1);
        _exit(stopped && ReadFile(path) == lines ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    umount(disk.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "");
}

} // namespace
