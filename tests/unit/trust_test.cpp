// Only a log this computer wrote is acted on: the record of each log, the
// checks at start-up and right before an uninstall, and where a run's log
// goes while a log it did not write is in the way. Against the native
// recorder of the per-user key and records.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/install_log.h"
#include "install/trust.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "platform/trust.h"
#include "startup/startup.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"

namespace {

class Trust : public ReleaseTest {
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        ASSERT_TRUE(FallbackLogPath[0]);
        PlatformCreateFoldersFor(FallbackLogPath);
    }

    void TearDown() override { TrustRecorderFailWrites(0); }

    // Puts the tables of a run that extracted one file.
    void Extracted(const std::string &name)
    {
        WriteFile(Destination + "/" + name, name);
        StartEntryTables();
        ASSERT_TRUE(AddEntry(&FileTable, &FileCount, name.c_str()));
    }

    // A run that extracted one file and wrote its log at LogPath.
    void Install(const std::string &name)
    {
        Extracted(name);
        ASSERT_TRUE(WriteInstallLog(Destination.c_str()));
    }

    // A log as a release could ship it: never byte for byte the writer's.
    std::string ShippedLog(const std::string &name)
    {
        return "[Files]\r\n0=" + name + "\r\n[BaseDir]\r\n0=" + Destination + "\r\n";
    }

    // The record's value name: the hex SHA-256 of the full path, case-folded.
    static std::string RecordName(const std::string &path)
    {
        unsigned char digest[32];
        char hex[65];
        EXPECT_TRUE(PlatformPathDigest(path.c_str(), digest));
        FormatHex(digest, sizeof digest, hex);
        return hex;
    }

    static bool HasRecord(const std::string &path)
    {
        unsigned char data[128];
        size_t length;
        return PlatformLoadRecord(RecordName(path).c_str(), data, sizeof data, &length);
    }
};

// From start-up (is Uninstall offered?) to a press of Uninstall that comes
// anyway (LogPath still names the log): a log is acted on only when its
// record holds the MAC of its exact bytes at its own path.
TEST_F(Trust, WhatTheProgramDoesWithEachLog)
{
    const std::string log = ReleaseLogPath;
    struct Case {
        const char *Name;
        std::function<void()> Prepare;
        LogTrust Expected;
    } cases[] = {
        {"written by a run here", [&] { Install("victim"); }, LOG_TRUSTED},
        {"shipped with the release (no record)", [&] { WriteFile(log, ShippedLog("victim")); },
         LOG_UNTRUSTED},
        {"edited after writing, names unchanged",
         [&] {
             Install("victim");
             std::string text = ReadFile(log);
             text.insert(text.find("[BaseDir]"), "\r\n");
             WriteFile(log, text);
         },
         LOG_UNTRUSTED},
        {"record altered",
         [&] {
             Install("victim");
             unsigned char data[128];
             size_t length;
             std::string name = RecordName(log);
             ASSERT_TRUE(PlatformLoadRecord(name.c_str(), data, sizeof data, &length));
             data[length - 1] ^= 1;
             ASSERT_TRUE(PlatformStoreRecord(name.c_str(), data, length));
         },
         LOG_UNTRUSTED},
        {"record removed",
         [&] {
             Install("victim");
             ASSERT_TRUE(PlatformDeleteRecord(RecordName(log).c_str()));
         },
         LOG_UNTRUSTED},
        {"copied from a path that has a record",
         [&] {
             Extracted("victim");
             std::string elsewhere = Dir / "elsewhere.log";
             ASSERT_TRUE(WriteLogFile(elsewhere.c_str(), Destination.c_str()));
             ASSERT_EQ(CheckLogTrust(elsewhere.c_str()), LOG_TRUSTED);
             WriteFile(log, ReadFile(elsewhere));
         },
         LOG_UNTRUSTED},
        {"gone, its record left",
         [&] {
             Install("victim");
             remove(log.c_str());
         },
         LOG_ABSENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        remove(log.c_str());
        TrustRecorderReset();
        ResetRecorder();
        CopyText(LogPath, sizeof LogPath, log.c_str());
        c.Prepare();
        WriteFile(Destination + "/victim", "the user's");
        std::string before = Exists(log) ? ReadFile(log) : "";

        EXPECT_EQ(CheckLogTrust(log.c_str()), c.Expected);
        int untrusted = -1;
        EXPECT_EQ(FindInstallLog(&untrusted), c.Expected == LOG_TRUSTED);
        EXPECT_EQ(untrusted, c.Expected == LOG_UNTRUSTED);

        CopyText(LogPath, sizeof LogPath, log.c_str());
        UninstallOutcome outcome = RunUninstall();
        if (c.Expected == LOG_TRUSTED) {
            EXPECT_FALSE(Exists(Destination + "/victim"));
            EXPECT_FALSE(Exists(log));
            EXPECT_FALSE(HasRecord(log)); // a full uninstall removes it
            EXPECT_EQ(outcome.Result, UNINSTALL_DONE);
        } else if (c.Expected == LOG_UNTRUSTED) {
            EXPECT_EQ(ReadFile(Destination + "/victim"), "the user's");
            EXPECT_EQ(ReadFile(log), before);
            EXPECT_EQ(outcome.Result, UNINSTALL_UNTRUSTED);
            EXPECT_STREQ(outcome.Text, UNTRUSTED_LOG_MESSAGE);
        } else {
            EXPECT_EQ(outcome.Result, UNINSTALL_DONE);
            EXPECT_EQ(ReadFile(Destination + "/victim"), "the user's");
        }
    }
}

// The log was trusted at start-up and changed while the window was open:
// Uninstall checks the bytes it is about to act on.
TEST_F(Trust, UninstallChecksAgainRightBeforeActing)
{
    Install("mine");
    ASSERT_TRUE(FindInstallLog(NULL));
    WriteFile(Destination + "/victim", "the user's");
    WriteFile(LogPath, ShippedLog("victim"));
    EXPECT_EQ(RunUninstall().Result, UNINSTALL_UNTRUSTED);
    EXPECT_EQ(ReadFile(Destination + "/victim"), "the user's");
    EXPECT_TRUE(Exists(Destination + "/mine"));
    EXPECT_EQ(ReadFile(LogPath), ShippedLog("victim"));
}

// The writer stores the new record (keeping the old one) before the new log
// replaces the old: whichever of the two a crash left in place is trusted,
// until a check settles the record on it.
TEST_F(Trust, OldOrNewLogUntilTheNextSuccessfulCheck)
{
    const std::string log = ReleaseLogPath;
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "crash after the replace" : "crash before the replace");
        TrustRecorderReset();
        remove(log.c_str());
        CopyText(LogPath, sizeof LogPath, log.c_str());
        Install("old");
        std::string oldLog = ReadFile(log);
        Extracted("new");
        char *text;
        size_t size;
        ASSERT_TRUE(FormatInstallLog(Destination.c_str(), &text, &size));
        std::string newLog(text, size);
        free(text);
        ASSERT_TRUE(RecordLogBytes(log.c_str(), newLog.data(), newLog.size()));
        if (replaced)
            WriteFile(log, newLog);

        const std::string &inPlace = replaced ? newLog : oldLog;
        const std::string &other = replaced ? oldLog : newLog;
        // A failed check settles nothing.
        std::string edited = inPlace + ";\r\n";
        EXPECT_EQ(CheckLogBytes(log.c_str(), edited.data(), edited.size()), LOG_UNTRUSTED);
        EXPECT_EQ(CheckLogTrust(log.c_str()), LOG_TRUSTED);
        EXPECT_EQ(CheckLogBytes(log.c_str(), other.data(), other.size()), LOG_UNTRUSTED);
        EXPECT_EQ(CheckLogBytes(log.c_str(), inPlace.data(), inPlace.size()), LOG_TRUSTED);
    }
}

TEST_F(Trust, ARecordThatCannotBeStoredLeavesThePreviousLogTrusted)
{
    Install("first");
    std::string previous = ReadFile(LogPath);
    TrustRecorderFailWrites(1);
    Extracted("second");
    EXPECT_FALSE(WriteInstallLog(Destination.c_str()));
    EXPECT_EQ(ReadFile(LogPath), previous);
    EXPECT_FALSE(Exists(std::string(LogPath) + ".new"));
    TrustRecorderFailWrites(0);
    EXPECT_EQ(CheckLogTrust(LogPath), LOG_TRUSTED);
}

// A release's own Install.log is never changed or deleted: the run's log
// goes to the fallback place and is the one found and uninstalled.
TEST_F(Trust, AnUntrustedReleaseLogSendsTheRunsLogToTheFallbackPlace)
{
    std::string shipped = ShippedLog("victim");
    WriteFile(ReleaseLogPath, shipped);
    WriteFile(Destination + "/victim", "the user's");
    EXPECT_FALSE(WriteLogFile(ReleaseLogPath, Destination.c_str())); // the writer refuses too
    ASSERT_TRUE(ChooseLogPlace());
    EXPECT_STREQ(LogPath, FallbackLogPath);
    Install("mine");
    EXPECT_EQ(ReadFile(ReleaseLogPath), shipped);

    int untrusted = 0;
    ASSERT_TRUE(FindInstallLog(&untrusted));
    EXPECT_STREQ(LogPath, FallbackLogPath);
    EXPECT_TRUE(untrusted); // still said at start-up
    EXPECT_EQ(RunUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Exists(Destination + "/mine"));
    EXPECT_FALSE(Exists(FallbackLogPath));
    EXPECT_EQ(ReadFile(Destination + "/victim"), "the user's");
    EXPECT_EQ(ReadFile(ReleaseLogPath), shipped);
}

// A log written in the release directory replaces the fallback place's only
// when that one is this computer's.
TEST_F(Trust, TheOtherPlacesLogGoesOnlyWhenTrusted)
{
    for (bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        remove(ReleaseLogPath);
        if (trusted) {
            CopyText(LogPath, sizeof LogPath, FallbackLogPath);
            Install("earlier");
        } else {
            WriteFile(FallbackLogPath, ShippedLog("earlier"));
        }
        std::string before = ReadFile(FallbackLogPath);
        ASSERT_TRUE(ChooseLogPlace());
        EXPECT_STREQ(LogPath, ReleaseLogPath);
        Install("later");
        EXPECT_EQ(Exists(FallbackLogPath), !trusted);
        if (trusted)
            EXPECT_FALSE(HasRecord(FallbackLogPath));
        else
            EXPECT_EQ(ReadFile(FallbackLogPath), before);
    }
}

// The recorder's HMAC-SHA256 against RFC 4231's test cases 1 and 2, which
// the Windows side's BCrypt HMAC meets as well.
TEST(TrustRecorder, HmacSha256MeetsTheReference)
{
    struct {
        std::string Key, Data, Mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    };
    for (const auto &c : cases) {
        unsigned char mac[TRUST_MAC_SIZE];
        char hex[2 * TRUST_MAC_SIZE + 1];
        ASSERT_TRUE(PlatformHmacSha256((const unsigned char *)c.Key.data(), c.Key.size(),
                                       c.Data.data(), c.Data.size(), mac));
        FormatHex(mac, sizeof mac, hex);
        EXPECT_EQ(hex, c.Mac) << c.Data;
    }
}

} // namespace
