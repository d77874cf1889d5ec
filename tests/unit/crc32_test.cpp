// CRC-32: the published check values, and a CRC continued over pieces is
// the CRC of the whole.
#include <gtest/gtest.h>

#include <string>

#include "common/crc32.h"

TEST(Crc32, MatchesTheCheckValuesAndContinuesOverPieces)
{
    const struct {
        const char *Data;
        unsigned long Crc;
    } cases[] = {
        {"", 0x00000000ul},
        {"a", 0xe8b7be43ul},
        {"123456789", 0xcbf43926ul},
        {"The quick brown fox jumps over the lazy dog", 0x414fa339ul},
    };
    for (const auto &c : cases) {
        std::string data = c.Data;
        EXPECT_EQ(Crc32(0, data.data(), data.size()), c.Crc) << c.Data;
        for (size_t cut = 0; cut <= data.size(); cut++)
            EXPECT_EQ(Crc32(Crc32(0, data.data(), cut), data.data() + cut, data.size() - cut), c.Crc)
                << c.Data << " cut at " << cut;
    }
    // A zero byte counts: a zeroed stretch changes the CRC.
    EXPECT_NE(Crc32(0, "\0", 1), Crc32(0, "", 0));
}
