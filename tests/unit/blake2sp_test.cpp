// BLAKE2sp against digests computed elsewhere: by Python's hashlib (its
// BLAKE2s with the tree parameters) for lengths around the block and
// round boundaries, and by rar -htb itself for a file of 100,000 bytes;
// and the same digest whatever pieces the data comes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/blake2sp.h"
#include "common/text.h"

namespace {

// The bytes every case hashes: byte i is i * 31 + 7.
std::string Data(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++)
        data[i] = (char)(i * 31 + 7);
    return data;
}

std::string Digest(const std::string &data, size_t piece)
{
    Blake2sp state;
    unsigned char digest[BLAKE2SP_DIGEST_SIZE];
    char hex[2 * BLAKE2SP_DIGEST_SIZE + 1];
    StartBlake2sp(&state);
    for (size_t at = 0; at < data.size(); at += piece)
        AddToBlake2sp(&state, data.data() + at, std::min(piece, data.size() - at));
    EndBlake2sp(&state, digest);
    FormatHex(digest, sizeof digest, hex);
    return hex;
}

TEST(Blake2sp, MatchesDigestsComputedElsewhereInAnyPieces)
{
    const struct {
        size_t Size;
        const char *Digest;
    } cases[] = {
        {0, "dd0e891776933f43c7d032b08a917e25741f8aa9a12c12e1cac8801500f2ca4f"},
        {1, "49029041da5d740e916f0cd6f1b864f9130c2df21baf9736394faf991f96ec23"},
        {64, "167e85e2be070923e7d3a185c0b88fac3bf70873e37f76d2079793497d757fb9"},
        {512, "4e98e2f9a9dca43d5980d730ec403f26a22acd33a140080f60d6c85e1ea89121"},
        {513, "0f6ed6a90582d2e211ce221756fa6a328e969df04222bbeb092bcdfea99c6e53"},
        {1000, "aa2c3dfa8683f42de805372da7b09dad46e06bf4e9b9e85685f767b1890b59e7"},
        {100000, "5c8f25059924a28aa00a775fed6061ca3d65087433c24b28c314c0831b9d9504"},
    };
    for (const auto &c : cases) {
        std::string data = Data(c.Size);
        for (size_t piece : {(size_t)1, (size_t)63, (size_t)64, (size_t)511, (size_t)512,
                             (size_t)4096, data.size() + 1})
            EXPECT_EQ(Digest(data, piece), c.Digest) << c.Size << " bytes in pieces of " << piece;
    }
}

} // namespace
