// CRC-32: the published check values, and a CRC continued over pieces is
// the CRC of the whole.
#include <gtest/gtest.h>

#include <string>

#include "common/crc32.h"

namespace {

// The CRC a bit at a time, as the polynomial defines it.
unsigned long BitwiseCrc32(const std::string &data)
{
    unsigned long crc = 0xfffffffful;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? 0xedb88320ul ^ (crc >> 1) : crc >> 1;
    }
    return ~crc & 0xfffffffful;
}

} // namespace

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

// The sixteen bytes a step agree with a bit at a time, at every length
// around the step and from every start within one, and over a long run.
TEST(Crc32, SixteenBytesAStepAgreeWithTheDefinition)
{
    std::string data(4099, '\0');
    unsigned seed = 7;
    for (char &c : data) {
        seed = seed * 1103515245u + 12345u;
        c = (char)(seed >> 16);
    }
    for (size_t start = 0; start < 16; start++) {
        for (size_t length = 0; length <= 40; length++) {
            std::string piece = data.substr(start, length);
            ASSERT_EQ(Crc32(0, piece.data(), piece.size()), BitwiseCrc32(piece))
                << "from " << start << ", " << length << " bytes";
        }
    }
    EXPECT_EQ(Crc32(0, data.data(), data.size()), BitwiseCrc32(data));
}
