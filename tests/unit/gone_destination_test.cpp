// An installation whose destination the person moved or deleted: Uninstall
// says so and removes nothing; the record and the entry in the list of
// programs go only when the installation is forgotten, which /U does
// unasked and the kept copy's boxes do at Yes.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "install/journal.h"
#include "install/programs_list.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "startup/command_line.h"
#include "startup/unattended.h"
#include "tests/unit/release_fixture.h"

namespace {

class GoneDestination : public ReleaseTest {
protected:
    std::string Key, Record, Copy, Moved;

    void SetUp() override
    {
        ReleaseTest::SetUp();
        MakeDemoRelease("set.rar", "", "set.rar");
        UseRelease(Release);
        char key[KVET_PATH_SIZE];
        ASSERT_TRUE(ProgramEntryKey(StoreFolder, key, sizeof key));
        Key = key;
        Record = LogPath;
        Copy = Release + "/Install.log";
        Moved = Dir / "moved";
        ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
        ASSERT_TRUE(Exists(Destination + "/sub/b.bin"));
        ASSERT_TRUE(Listed());
        ASSERT_TRUE(Exists(Copy));
    }

    bool Listed() { return PlatformUserKeyExists(Key.c_str()); }

    // The person moves the destination away (and back).
    void MoveAway() { ASSERT_EQ(rename(Destination.c_str(), Moved.c_str()), 0); }
    void MoveBack() { ASSERT_EQ(rename(Moved.c_str(), Destination.c_str()), 0); }

    std::string GoneText()
    {
        return "The installation's folder " + Destination + " is gone: nothing was removed";
    }
    std::string ForgottenText()
    {
        return "The installation in " + Destination +
               " is forgotten: its record and its entry in the list of programs are removed";
    }

    static UninstallRequest Request()
    {
        UninstallRequest request;
        EXPECT_TRUE(MakeUninstallRequest(&request));
        return request;
    }

    static UninstallOutcome Uninstall()
    {
        UninstallRequest request = Request();
        Host host = RecorderHost();
        return RunUninstall(&host, &request);
    }

    static UninstallOutcome Forget()
    {
        UninstallRequest request = Request();
        return ForgetInstallation(&request);
    }
};

TEST_F(GoneDestination, UninstallSaysItAndKeepsEverythingUntilForgotten)
{
    std::string record = ReadFile(Record), copy = ReadFile(Copy);
    MoveAway();
    UninstallOutcome outcome = Uninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_GONE);
    EXPECT_EQ(outcome.Text, GoneText());
    EXPECT_EQ(ReadFile(Record), record);
    EXPECT_EQ(ReadFile(Copy), copy);
    EXPECT_TRUE(Listed());
    EXPECT_EQ(ListTree(Moved), (std::vector<std::string>{"a.bin", "sub/", "sub/b.bin"}));
    EXPECT_FALSE(Exists(Destination));

    outcome = Forget();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE);
    EXPECT_EQ(outcome.Text, ForgottenText());
    EXPECT_FALSE(Exists(Record));
    EXPECT_FALSE(Exists(Copy));
    EXPECT_FALSE(Listed());
    EXPECT_FALSE(Exists(StoreFolder)) << "the release's folder of the store stays";
    // Forgetting touches nothing of the installation's files.
    EXPECT_EQ(ListTree(Moved), (std::vector<std::string>{"a.bin", "sub/", "sub/b.bin"}));
    EXPECT_FALSE(Exists(Destination));
}

// The person emptied the folder: it is there, so Uninstall acts on it and
// every recorded file counts as removed.
TEST_F(GoneDestination, AnEmptyDestinationIsNotGone)
{
    RemoveTree(Destination);
    MakeDirs(Destination);
    UninstallOutcome outcome = Uninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << outcome.Text;
    EXPECT_STREQ(outcome.Text, "Successfully Uninstalled!");
    EXPECT_FALSE(Exists(Record));
    EXPECT_FALSE(Listed());
    EXPECT_TRUE(Exists(Destination)) << "the folder was there before the installation";
}

// Between the question and the answer the record is looked at again: what
// stops an Uninstall stops forgetting, and a folder that is back is
// Uninstall's to act on. The record stays in each case.
TEST_F(GoneDestination, ForgettingIsRefusedWhenTheInstallationIsNoLongerGone)
{
    MoveAway();
    ASSERT_EQ(Uninstall().Result, UNINSTALL_GONE);
    std::string record = ReadFile(Record);

    MoveBack();
    UninstallOutcome outcome = Forget();
    EXPECT_EQ(outcome.Result, UNINSTALL_REFUSED);
    EXPECT_EQ(outcome.Text, "Nothing was forgotten: the installation's folder " + Destination +
                                " is there again");
    EXPECT_EQ(ReadFile(Record), record);
    EXPECT_TRUE(Listed());

    MoveAway();
    int held;
    void *other = LockRun((Dir / "elsewhere").c_str(), &held);
    ASSERT_TRUE(other);
    outcome = Forget();
    UnlockRun(other);
    EXPECT_EQ(outcome.Result, UNINSTALL_BUSY);
    EXPECT_STREQ(outcome.Text, ANOTHER_RUN_MESSAGE);
    EXPECT_EQ(ReadFile(Record), record);

    // A damaged record is named before its destination is looked at.
    std::string damaged = record;
    damaged[damaged.size() / 2] ^= 1;
    WriteFile(Record, damaged);
    for (UninstallOutcome tried : {Uninstall(), Forget()}) {
        EXPECT_EQ(tried.Result, UNINSTALL_DAMAGED) << tried.Text;
        EXPECT_EQ(ReadFile(Record), damaged);
        EXPECT_TRUE(Listed());
    }

    WriteFile(Record, record);
    MoveBack();
    outcome = Uninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << outcome.Text;
    EXPECT_TRUE(ListTree(Destination).empty());
}

// The front ends without the window: /U forgets unasked; the kept copy
// says it in a box and asks, Yes forgets, No keeps.
struct FrontCase {
    const char *Name;
    bool KeptCopy;
    const char *Line;
    bool AnswerNo;             // to the question of forgetting
    int Status;
    std::vector<std::string> Asked;    // the questions, in order ({dest} filled in)
    std::vector<std::string> Reported; // the reports, in order
    bool Forgotten;
};

void PrintTo(const FrontCase &c, std::ostream *out)
{
    *out << c.Name;
}

class GoneDestinationFrontEnds : public GoneDestination,
                                 public ::testing::WithParamInterface<FrontCase> {
protected:
    std::string Fill(std::string text)
    {
        const std::pair<std::string, std::string> marks[] = {
            {"{gone}", GoneText()}, {"{forgotten}", ForgottenText()}, {"{dest}", Destination}};
        for (const auto &mark : marks)
            for (size_t at; (at = text.find(mark.first)) != std::string::npos;)
                text.replace(at, mark.first.size(), mark.second);
        return text;
    }
};

int ReleaseReady(const Host *host)
{
    LogReleaseStarted(host, RecoverJournals());
    return 1;
}

TEST_P(GoneDestinationFrontEnds, SayItAndForgetAsTold)
{
    const FrontCase &c = GetParam();
    MoveAway();
    ResetRecorder();
    Recorder.OnBox = [&c](const RecordedBox &box) {
        Recorder.Cancel = c.AnswerNo && box.Text == FORGET_QUESTION;
    };
    CommandLine options;
    char problem[512];
    ASSERT_TRUE(ParseCommandLine(c.Line, &options, problem, sizeof problem)) << problem;
    Host host = RecorderHost();
    std::string store = StoreFolder;
    int status = c.KeptCopy ? RunKeptRemoval(&host, &options,
                                             store.substr(store.size() - DIGEST_HEX_LENGTH).c_str())
                            : RunUnattended(&host, &options, c.Line, ReleaseReady);

    std::string lines;
    for (const std::string &line : Recorder.LogLines)
        lines += "  " + line + "\n";
    EXPECT_EQ(status, c.Status) << lines;
    EXPECT_NE(lines.find("  " + GoneText() + "\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("  " + ForgottenText() + "\n") != std::string::npos, c.Forgotten)
        << lines;
    EXPECT_EQ(Recorder.LogLines.back(),
              "End (exit status " + std::to_string(c.Status) + "): uninstall " +
                  ExitStatusOutcome(c.Status));
    std::vector<std::string> asked, reported;
    for (const RecordedBox &box : Recorder.Boxes) {
        asked.push_back(box.Text);
        EXPECT_EQ(box.Caption, CAPTION_NOTIFY);
    }
    for (const RecordedReport &report : Recorder.Reports) {
        reported.push_back(report.Text);
        // Only the end of a forgetting is no warning.
        EXPECT_EQ(report.Warning, report.Text != ForgottenText()) << report.Text;
    }
    std::vector<std::string> wantAsked, wantReported;
    for (const std::string &text : c.Asked)
        wantAsked.push_back(Fill(text));
    for (const std::string &text : c.Reported)
        wantReported.push_back(Fill(text));
    EXPECT_EQ(asked, wantAsked);
    EXPECT_EQ(reported, wantReported);

    EXPECT_EQ(Exists(Record), !c.Forgotten);
    EXPECT_EQ(Listed(), !c.Forgotten);
    EXPECT_EQ(ListTree(Moved), (std::vector<std::string>{"a.bin", "sub/", "sub/b.bin"}));
}

const FrontCase FrontCases[] = {
    {"SilentUninstallForgets", false, "/U", false, EXIT_DONE, {}, {}, true},
    // The kept copy's report box is the host's; with /U it shows nothing.
    {"KeptCopyWithUForgets", true, "/U", false, EXIT_DONE, {}, {"{forgotten}"}, true},
    {"KeptCopyYesForgets", true, "", false, EXIT_DONE,
     {"Uninstall Demo 1.0 from {dest}?", FORGET_QUESTION}, {"{gone}", "{forgotten}"}, true},
    {"KeptCopyNoKeeps", true, "", true, EXIT_FAILED,
     {"Uninstall Demo 1.0 from {dest}?", FORGET_QUESTION}, {"{gone}"}, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, GoneDestinationFrontEnds, ::testing::ValuesIn(FrontCases),
                         [](const ::testing::TestParamInfo<FrontCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
