// The records by which the previous version vouched for the logs it wrote
// (read once, to move such a log into the store): a log's MAC under the
// user's key, and a rewrite's two values. Against the native recorder of
// the per-user key and records.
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
    // The tables of a run that extracted one file, as the previous version
    // logged them at path with its record.
    void PreviousVersionLog(const std::string &path, const std::string &name)
    {
        WriteFile(Destination + "/" + name, name);
        FreeRecord(&Written);
        ASSERT_TRUE(AddEntry(&Written.Files, &Written.FileCount, name.c_str()));
        char *text;
        size_t size;
        ASSERT_TRUE(FormatInstallLog(&Written, Destination.c_str(), &text, &size));
        WriteTrustedLog(path, std::string(text, size));
        free(text);
    }
};

// The previous writer stored the new record (keeping the old one) before
// the new log replaced the old: whichever of the two a crash left in place
// is trusted, until a check settles the record on it.
TEST_F(Trust, OldOrNewLogUntilTheNextSuccessfulCheck)
{
    const std::string log = ReleaseLogPath;
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "crash after the replace" : "crash before the replace");
        TrustRecorderReset();
        PreviousVersionLog(log, "old");
        std::string oldLog = ReadFile(log);
        FreeRecord(&Written);
        ASSERT_TRUE(AddEntry(&Written.Files, &Written.FileCount, "new"));
        char *text;
        size_t size;
        ASSERT_TRUE(FormatInstallLog(&Written, Destination.c_str(), &text, &size));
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
