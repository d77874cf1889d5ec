// The runs without the main window: /S, /U and the kept copy's uninstall
// from the programs list, through the recording host on a release packed
// by the real rar. Each case names the exit status, a line the log must
// hold and how the run ends its log.
#include <gtest/gtest.h>

#include <string.h>

#include <ostream>
#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/journal.h"
#include "install/programs_list.h"
#include "install/store.h"
#include "platform/folders.h"
#include "startup/command_line.h"
#include "startup/unattended.h"
#include "tests/unit/release_fixture.h"

namespace {

// The start as the program makes it: the fixture has the release ready,
// and a dead run's journal would be made the record.
int ReleaseReady(const Host *host)
{
    LogReleaseStarted(host, RecoverJournals());
    return 1;
}

int ReleaseUnusable(const Host *host)
{
    return LogStartFailure(host, "unrar.dll cannot be loaded");
}

// What stands before the run.
enum Before {
    NOTHING = 0,
    INSTALLED = 1,        // the release installed, through the engine
    OTHER_RUN = 2,        // another run holds the release's lock
    NO_ROOM = 4,          // the settings ask for more space than any drive has
    VOLUME_GONE = 8,      // the set's second volume is missing
    START_FAILS = 16,     // start-up cannot use unrar.dll
    STRANGE_JOURNAL = 32, // a journal no run writes, and no record
    PROTECTED = 64,       // the destination is a folder of the user's
    RECORD_BLOCKED = 128, // no record can be written (as on a full disk)
};

struct Case {
    const char *Name;
    bool KeptCopy;    // the shared copy's removal, not /S or /U
    const char *Line; // the command line; {dest} is the destination
    int Before;       // Before's flags
    bool Cancel;      // the answer to a question or prompt
    int Status;       // the exit status
    // A line the log holds ({dest}, {record} and {store} filled in; a
    // trailing '*' matches any end), and its last line.
    const char *Logged;
    const char *End;
    const char *Asked;    // the kept copy's question, or NULL for none
    const char *Reported; // its report, or NULL for none
    int SetAfter;         // whether the set is at {dest} afterwards; -1: not looked at
};

// A failing case names itself.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Unattended : public ReleaseTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        MakeDemoRelease("set.rar", "-v40k", "set.part1.rar");
        UseRelease(Release);
    }

    std::string Fill(std::string text)
    {
        const std::pair<std::string, std::string> marks[] = {
            {"{dest}", Destination}, {"{record}", LogPath}, {"{store}", StoreFolder}};
        for (const auto &mark : marks)
            for (size_t at; (at = text.find(mark.first)) != std::string::npos;)
                text.replace(at, mark.first.size(), mark.second);
        return text;
    }

    static bool Matches(const std::string &line, const std::string &expected)
    {
        if (!expected.empty() && expected.back() == '*')
            return line.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
        return line == expected;
    }

    std::string Lines()
    {
        std::string all;
        for (const std::string &line : Recorder.LogLines)
            all += "  " + line + "\n";
        return all;
    }
};

TEST_P(Unattended, DecidesTheExitStatusAndLogsIt)
{
    const Case &c = GetParam();
    if (c.Before & INSTALLED) {
        ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
        ASSERT_TRUE(Exists(Destination + "/sub/b.bin"));
    }
    if (c.Before & NO_ROOM)
        SetupSettings.NeededMegabytes = 0x7FFFFFFF;
    if (c.Before & VOLUME_GONE) {
        ASSERT_EQ(rename((Release + "/set.part2.rar").c_str(), (Dir / "away.rar").c_str()), 0);
    }
    if (c.Before & PROTECTED) {
        ProtectedFolder home = {"", "the user's profile folder", PROTECT_FOLDER};
        ASSERT_TRUE(CopyText(home.Path, sizeof home.Path, Destination.c_str()));
        PlatformSetProtectedFolders(&home, 1);
    }
    if (c.Before & STRANGE_JOURNAL)
        WriteFile(std::string(StoreFolder) + "/" + STORE_JOURNAL_NAME, "not a journal line\n");
    if (c.Before & RECORD_BLOCKED)
        MakeDirs(std::string(LogPath) + ".new");
    void *other = NULL;
    if (c.Before & OTHER_RUN) {
        int held;
        other = LockRun((Dir / "elsewhere").c_str(), &held);
        ASSERT_TRUE(other);
    }
    ResetRecorder();
    Recorder.Cancel = c.Cancel;

    std::string line = Fill(c.Line);
    CommandLine options;
    char problem[512];
    ASSERT_TRUE(ParseCommandLine(line.c_str(), &options, problem, sizeof problem)) << problem;
    Host host = RecorderHost();
    int status;
    if (c.KeptCopy) {
        std::string store = StoreFolder;
        status = RunKeptRemoval(&host, &options, store.substr(store.size() - DIGEST_HEX_LENGTH).c_str());
    } else {
        status = RunUnattended(&host, &options, line.c_str(),
                               c.Before & START_FAILS ? ReleaseUnusable : ReleaseReady);
    }
    if (other)
        UnlockRun(other);
    PlatformSetProtectedFolders(NULL, 0);

    EXPECT_EQ(status, c.Status) << Lines();
    ASSERT_FALSE(Recorder.LogLines.empty());
    EXPECT_EQ(Recorder.LogLines.front().compare(0, 7, "Start: "), 0) << Lines();
    bool found = false;
    for (const std::string &logged : Recorder.LogLines)
        found |= Matches(logged, Fill(c.Logged));
    EXPECT_TRUE(found) << "no line " << Fill(c.Logged) << " in\n" << Lines();
    EXPECT_TRUE(Matches(Recorder.LogLines.back(), Fill(c.End))) << Lines();

    if (c.KeptCopy) {
        ASSERT_EQ(Recorder.Boxes.size(), c.Asked ? 1u : 0u);
        if (c.Asked) {
            EXPECT_EQ(Recorder.Boxes[0].Text, Fill(c.Asked));
            EXPECT_EQ(Recorder.Boxes[0].Caption, CAPTION_NOTIFY);
        }
        ASSERT_EQ(Recorder.Reports.size(), c.Reported ? 1u : 0u);
        if (c.Reported) {
            EXPECT_EQ(Recorder.Reports[0].Text, Fill(c.Reported));
            EXPECT_EQ(Recorder.Reports[0].Caption, CAPTION_NOTIFY);
            EXPECT_EQ(Recorder.Reports[0].Warning, c.Status != EXIT_DONE);
        }
    }
    if (c.SetAfter >= 0) {
        EXPECT_EQ(Exists(Destination + "/a.bin") && Exists(Destination + "/sub/b.bin"),
                  c.SetAfter == 1);
    }
}

// /S /REPLACE into another folder keeps every earlier installation
// recorded and listed, a failed run's (which wrote one file) and the
// first; /U takes back the most recent one each time, until none is left.
TEST_F(Unattended, ReplaceKeepsEveryEarlierInstallation)
{
    const std::string first = Dir / "first", second = Dir / "second", third = Dir / "third";
    Host host = RecorderHost();
    auto run = [&](const std::string &line) {
        CommandLine options;
        char problem[512];
        EXPECT_TRUE(ParseCommandLine(line.c_str(), &options, problem, sizeof problem)) << problem;
        ResetRecorder();
        Recorder.Cancel = true; // as without a window: a missing volume ends the run
        return RunUnattended(&host, &options, line.c_str(), ReleaseReady);
    };
    auto installed = [&](const std::string &folder) {
        return Exists(folder + "/a.bin") && Exists(folder + "/sub/b.bin");
    };
    auto listed = [&](const std::string &name) {
        char folder[KVET_PATH_SIZE], key[KVET_PATH_SIZE];
        return InstallationFolder(name.c_str(), folder, sizeof folder) &&
               ProgramEntryKey(folder, key, sizeof key) && PlatformUserKeyExists(key);
    };
    const std::string release = std::string(StoreFolder).substr(strlen(StoreFolder) -
                                                                 DIGEST_HEX_LENGTH);

    ASSERT_EQ(run("/S /D=" + first), EXIT_DONE) << Lines();
    // Cut short at its second volume, having written a.bin.
    ASSERT_EQ(rename((Release + "/set.part2.rar").c_str(), (Dir / "away.rar").c_str()), 0);
    ASSERT_EQ(run("/S /REPLACE /D=" + second), EXIT_FAILED) << Lines();
    ASSERT_EQ(rename((Dir / "away.rar").c_str(), (Release + "/set.part2.rar").c_str()), 0);
    EXPECT_TRUE(Exists(second + "/a.bin"));
    ASSERT_EQ(run("/S /D=" + third), EXIT_EARLIER_INSTALL) << Lines();
    ASSERT_EQ(run("/S /REPLACE /D=" + third), EXIT_DONE) << Lines();
    EXPECT_TRUE(installed(first) && installed(third));
    EXPECT_TRUE(listed(release) && listed(release + "-1") && listed(release + "-2"));

    // The first from its own entry (the kept copy in its folder), then /U
    // takes the most recent, then the one before it.
    CommandLine quiet;
    char problem[512];
    ASSERT_TRUE(ParseCommandLine("/U", &quiet, problem, sizeof problem)) << problem;
    ASSERT_TRUE(UseInstallation((release + "-1").c_str()));
    ResetRecorder();
    ASSERT_EQ(RunKeptRemoval(&host, &quiet, (release + "-1").c_str()), EXIT_DONE) << Lines();
    UseReleaseInstallation();
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(listed(release + "-1"));
    EXPECT_TRUE(installed(third) && Exists(second + "/a.bin"));

    ASSERT_EQ(run("/U"), EXIT_DONE) << Lines();
    EXPECT_FALSE(Exists(third + "/a.bin"));
    EXPECT_TRUE(Exists(second + "/a.bin"));
    EXPECT_FALSE(listed(release));
    ASSERT_EQ(run("/U"), EXIT_DONE) << Lines();
    EXPECT_FALSE(Exists(second));
    EXPECT_FALSE(listed(release + "-2"));
    EXPECT_EQ(run("/U"), EXIT_NO_LOG) << Lines();
}

// A start finds an earlier installation whose entry a release's registry
// file deleted, and lists it again; a folder set aside without its record
// (a run ended half-way) is cleared away.
TEST_F(Unattended, EarlierInstallationsAreListedAgainAtStart)
{
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    char earlier[KVET_PATH_SIZE], key[KVET_PATH_SIZE], orphan[KVET_PATH_SIZE];
    std::string name = std::string(StoreFolder).substr(strlen(StoreFolder) - DIGEST_HEX_LENGTH);
    ASSERT_TRUE(InstallationFolder((name + "-1").c_str(), earlier, sizeof earlier));
    ASSERT_TRUE(Exists(std::string(earlier) + "/" + STORE_RECORD_NAME));
    ASSERT_TRUE(ProgramEntryKey(earlier, key, sizeof key));
    ASSERT_TRUE(PlatformDeleteUserKey(key));
    ASSERT_TRUE(InstallationFolder((name + "-7").c_str(), orphan, sizeof orphan));
    MakeDirs(orphan);
    WriteFile(std::string(orphan) + "/" + KEPT_PROGRAM_NAME, "a copy");

    RelistInstallations();
    EXPECT_TRUE(PlatformUserKeyExists(key));
    EXPECT_FALSE(Exists(orphan));
}

const char *const NotAsked = NULL;
const char *const NotReported = NULL;

const Case Cases[] = {
    // /S
    {"Installs", false, "/S", NOTHING, true, EXIT_DONE, INSTALLED_MESSAGE,
     "End (exit status 0): install done; 2 of 2 files extracted", NotAsked, NotReported, 1},
    {"InstallsWhereDSays", false, "/S /D={dest}/given/", NOTHING, true, EXIT_DONE,
     "Destination: {dest}/given", "End (exit status 0): install done; 2 of 2 files extracted",
     NotAsked, NotReported, -1},
    {"RefusesAnEmptyDestination", false, "/S /D=", NOTHING, true, EXIT_FAILED,
     "Choose a destination folder: \"\"",
     "End (exit status 1): install failed; 0 of 2 files extracted", NotAsked, NotReported, 0},
    {"RefusesAProtectedFolder", false, "/S /D={dest}", PROTECTED, true, EXIT_FAILED,
     "Choose a folder of its own: {dest} cannot be uninstalled safely",
     "End (exit status 1): install failed; 0 of 2 files extracted", NotAsked, NotReported, 0},
    // The installer's store, and the folder that holds it: a run there
    // could plant a record for another installation.
    {"RefusesTheStore", false, "/S /D={store}/x", NOTHING, true, EXIT_FAILED,
     "Choose a folder of its own: *",
     "End (exit status 1): install failed; 0 of 2 files extracted", NotAsked, NotReported, -1},
    {"RefusesAFolderHoldingTheStore", false, "/S /D={store}/../../..", NOTHING, true,
     EXIT_FAILED, "Choose a folder of its own: *",
     "End (exit status 1): install failed; 0 of 2 files extracted", NotAsked, NotReported, -1},
    {"StopsWithoutRoom", false, "/S", NO_ROOM, true, EXIT_NO_SPACE,
     "Not enough space on drive /: (*",
     "End (exit status 5): install not enough space; 0 of 2 files extracted", NotAsked,
     NotReported, 0},
    {"RefusesAnEarlierInstallation", false, "/S", INSTALLED, true, EXIT_EARLIER_INSTALL,
     "An earlier installation is recorded in {record}: run kvet.exe /U first, or pass /REPLACE "
     "to install anyway",
     "End (exit status 6): install refused over an earlier installation; 0 of 2 files extracted",
     NotAsked, NotReported, 1},
    // Room makes no difference to a run refused over an earlier one.
    {"NamesTheEarlierInstallationBeforeTheRoom", false, "/S", INSTALLED | NO_ROOM, true,
     EXIT_EARLIER_INSTALL, "An earlier installation is recorded in {record}: run kvet.exe /U*",
     "End (exit status 6): install refused over an earlier installation; 0 of 2 files extracted",
     NotAsked, NotReported, 1},
    {"ReplacesWithReplace", false, "/S /REPLACE", INSTALLED, true, EXIT_DONE,
     "An earlier installation is recorded in {record}: /REPLACE, it stays recorded and listed",
     "End (exit status 0): install done; 2 of 2 files extracted", NotAsked, NotReported, 1},
    // Nobody can insert a disk.
    {"FailsAtAMissingVolume", false, "/S", VOLUME_GONE, true, EXIT_FAILED,
     "Installation cancelled", "End (exit status 1): install failed; 1 of 2 files extracted",
     NotAsked, NotReported, -1},
    {"WaitsForNoOtherRun", false, "/S", OTHER_RUN, true, EXIT_BUSY, ANOTHER_RUN_MESSAGE,
     "End (exit status 9): install refused: another run is going; 0 of 2 files extracted",
     NotAsked, NotReported, 0},
    {"EndsAtAFailedStart", false, "/S", START_FAILS, true, EXIT_CRITICAL,
     "Critical error: unrar.dll cannot be loaded",
     "End (exit status 3): install critical error; 0 of 2 files extracted", NotAsked,
     NotReported, 0},
    // /U
    {"UninstallsTheRecord", false, "/U", INSTALLED, true, EXIT_DONE,
     "Installation record: {record}", "End (exit status 0): uninstall done", NotAsked,
     NotReported, 0},
    // A dead run's journal that no run writes: the record made from it is
    // damaged, and neither /S, /S /REPLACE nor /U acts on it.
    {"InstallRefusesADamagedRecord", false, "/S /REPLACE", STRANGE_JOURNAL, true, EXIT_DAMAGED,
     "The record of this installation is damaged: nothing was installed (*",
     "End (exit status 10): install refused: the record is damaged*", NotAsked, NotReported, 0},
    {"StartSaysTheDeadRunsJournalIsDamaged", false, "/U", STRANGE_JOURNAL, true, EXIT_DAMAGED,
     RECOVERED_DAMAGED_MESSAGE,
     "End (exit status 10): uninstall refused: the record is damaged", NotAsked, NotReported,
     0},
    {"UninstallRefusesADamagedRecord", false, "/U", STRANGE_JOURNAL, true, EXIT_DAMAGED,
     "The record of this installation is damaged: nothing was removed (*",
     "End (exit status 10): uninstall refused: the record is damaged", NotAsked, NotReported,
     0},
    // A dead run's journal that cannot be made the record is no "nothing
    // to uninstall": what it names stays for another /U.
    {"UninstallKeepsAJournalThatCannotBeRecorded", false, "/U", STRANGE_JOURNAL | RECORD_BLOCKED,
     true, EXIT_LEFT_BEHIND,
     "An interrupted installation's journal could not be made its record: nothing was removed*",
     "End (exit status 4): uninstall items left behind", NotAsked, NotReported, 0},
    {"KeptCopyKeepsAJournalThatCannotBeRecorded", true, "/U", STRANGE_JOURNAL | RECORD_BLOCKED,
     true, EXIT_LEFT_BEHIND,
     "An interrupted installation's journal could not be made its record: nothing was removed*",
     "End (exit status 4): uninstall items left behind", NotAsked,
     "An interrupted installation's journal could not be made its record: nothing was removed; "
     "make room on the drive of {store} and run /U again",
     0},
    {"FindsNoLogToUninstall", false, "/U", NOTHING, true, EXIT_NO_LOG,
     "No installation log: nothing to uninstall",
     "End (exit status 7): uninstall found no installation log", NotAsked, NotReported, 0},
    // The release's run that goes has no record yet.
    {"UninstallWaitsForARunThatRecordedNothingYet", false, "/U", OTHER_RUN, true, EXIT_BUSY,
     ANOTHER_RUN_MESSAGE, "End (exit status 9): uninstall refused: another run is going",
     NotAsked, NotReported, 0},
    {"UninstallsNothingWhileAnotherRunGoes", false, "/U", INSTALLED | OTHER_RUN, true, EXIT_BUSY,
     ANOTHER_RUN_MESSAGE, "End (exit status 9): uninstall refused: another run is going",
     NotAsked, NotReported, 1},
    // /VERIFY: the status of each way it can end; what it finds of each
    // file is in verify_test.cpp.
    {"VerifiesTheRecord", false, "/VERIFY", INSTALLED, true, EXIT_DONE,
     "All 2 files in {dest} are as installed", "End (exit status 0): verify done", NotAsked,
     NotReported, 1},
    {"FindsNoLogToVerify", false, "/VERIFY", NOTHING, true, EXIT_NO_LOG,
     "No installation log: nothing to check",
     "End (exit status 7): verify found no installation log", NotAsked, NotReported, 0},
    {"VerifiesNothingWhileAnotherRunGoes", false, "/VERIFY", INSTALLED | OTHER_RUN, true,
     EXIT_BUSY, ANOTHER_RUN_MESSAGE, "End (exit status 9): verify refused: another run is going",
     NotAsked, NotReported, 1},
    {"VerifyRefusesADamagedRecord", false, "/VERIFY", STRANGE_JOURNAL, true, EXIT_DAMAGED,
     "The record of this installation is damaged: nothing was checked (*",
     "End (exit status 10): verify refused: the record is damaged", NotAsked, NotReported, 0},
    {"VerifyWithAJournalThatCannotBeRecorded", false, "/VERIFY",
     STRANGE_JOURNAL | RECORD_BLOCKED, true, EXIT_NO_LOG,
     "An interrupted installation's journal could not be made its record: nothing was checked; "
     "make room on the drive of {store} and run /VERIFY again",
     "End (exit status 7): verify found no installation log", NotAsked, NotReported, 0},
    {"VerifyEndsAtAFailedStart", false, "/VERIFY", START_FAILS, true, EXIT_CRITICAL,
     "Critical error: unrar.dll cannot be loaded", "End (exit status 3): verify critical error",
     NotAsked, NotReported, 0},
    // The programs list's uninstall, by the shared copy of the kept one.
    {"KeptCopyAsksRemovesAndReports", true, "", INSTALLED, false, EXIT_DONE,
     "Start: uninstall from the programs list ({store})", "End (exit status 0): uninstall done",
     "Uninstall Demo 1.0 from {dest}?", "Successfully Uninstalled!", 0},
    {"KeptCopyCancelledRemovesNothing", true, "", INSTALLED, true, EXIT_FAILED,
     "Installation record: {record}", "End (exit status 1): uninstall failed",
     "Uninstall Demo 1.0 from {dest}?", NotReported, 1},
    {"KeptCopyWithUAsksNothing", true, "/U", INSTALLED, true, EXIT_DONE,
     "Successfully Uninstalled!", "End (exit status 0): uninstall done", NotAsked,
     "Successfully Uninstalled!", 0},
    {"KeptCopyFindsNoLog", true, "", NOTHING, false, EXIT_NO_LOG,
     "No installation log: nothing to uninstall",
     "End (exit status 7): uninstall found no installation log", NotAsked,
     "No installation log: nothing to uninstall", 0},
    // A journal that no run writes becomes a record marked damaged: the
    // kept copy says so at once, asks nothing and removes nothing; no
    // other run is said to be going.
    {"KeptCopyReportsAJournalItCannotRead", true, "", STRANGE_JOURNAL, false, EXIT_DAMAGED,
     "The record of this installation is damaged: nothing was removed (*",
     "End (exit status 10): uninstall refused: the record is damaged", NotAsked,
     "The record of this installation is damaged: nothing was removed (the journal it was made "
     "from is damaged past what it vouched for)",
     0},
};

INSTANTIATE_TEST_SUITE_P(Runs, Unattended, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.Name);
                         });

// Only /U and /LOG= go with a kept copy: it never installs.
TEST(KeptCopy, RefusesTheSwitchesOfAnInstallation)
{
    const struct {
        const char *Line;
        bool Refused;
    } cases[] = {{"", false},        {"/U", false},    {"/U /LOG=x.log", false},
                 {"/S", true},       {"/DELETE", true}, {"/S /REPLACE", true},
                 {"/D=C:\\x", true}, {"/VERIFY", true}};
    for (const auto &c : cases) {
        CommandLine options;
        char problem[512];
        ASSERT_TRUE(ParseCommandLine(c.Line, &options, problem, sizeof problem)) << c.Line;
        const char *refusal = KeptCopyRefusal(&options);
        EXPECT_EQ(refusal != NULL, c.Refused) << c.Line;
        if (refusal) {
            EXPECT_STREQ(refusal, "A copy kept in the store only uninstalls: /U and /LOG= go with it");
        }
    }
}

} // namespace
