// POSIX side of the platform's folders, full paths and hashing, for the
// native build the tests run on.
#include "platform/platform.h"
#include "platform/shared.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>


// Succeeds only when a, b and the terminator all fit, and otherwise leaves buffer untouched; with
// size 10, "abcd" and "efghi" take 4 + 5 + 1 = 10 bytes and fit.
static int JoinWhole(char *buffer, size_t size, const char *a, const char *b)
{
    size_t la = strlen(a), lb = strlen(b);
    if (la + lb >= size)
        return 0;
    memcpy(buffer, a, la);
    memcpy(buffer + la, b, lb + 1);
    return 1;
}

// LOCALAPPDATA when set (the tests point it at a scratch folder), else the
// user's XDG data folder.
int PlatformLocalDataFolder(char *buffer, size_t size)
{
    const char *set = getenv("LOCALAPPDATA");
    // An empty value counts as unset and falls through to HOME.
    if (set && set[0])
        return CopyWhole(buffer, size, set);
    const char *home = getenv("HOME");
    // With no HOME, or when the joined path does not fit, the result is 0.
    return home && home[0] && JoinWhole(buffer, size, home, "/.local/share");
}

int PlatformIsFolder(const char *path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as one, and any stat failure gives
    // 0.
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void PlatformCreateFoldersFor(const char *path)
{
    char partial[PATH_MAX];
    if (!CopyWhole(partial, sizeof partial, path))
        return;
    // Starting one past the first byte keeps a leading slash from asking mkdir for an empty path.
    // Each slash is cut to end a prefix and then put back, so only the ancestors are made:
    // "/a/b/c.txt" makes "/a" and "/a/b". mkdir failures, such as a folder that already exists,
    // are ignored.
    for (char *p = partial + 1; *p; p++) {
        if (*p == '/') {
            *p = '\0';
            mkdir(partial, 0777);
            *p = '/';
        }
    }
}

int PlatformFullPath(const char *path, char *buffer, size_t size)
{
    char current[PATH_MAX];
    // An absolute path is copied as it is; a relative one is joined to the working folder with one
    // slash, so "logs/x" under "/home/u" gives "/home/u/logs/x", with no "." or ".." resolved.
    if (path[0] == '/')
        return CopyWhole(buffer, size, path);
    if (!getcwd(current, sizeof current))
        return 0;
    size_t length = strlen(current), rest = strlen(path);
    if (length + 1 + rest >= size)
        return 0;
    memcpy(buffer, current, length);
    buffer[length] = '/';
    memcpy(buffer + length + 1, path, rest + 1);
    return 1;
}

// FIPS 180-4 SHA-256; Windows uses the system's own.
static const uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

static uint32_t Rotate(uint32_t x, int n)
{
    // n must lie from 1 to 31, since a shift by 32 is undefined; every call here passes such a
    // value.
    return (x >> n) | (x << (32 - n));
}

static void CompressBlock(uint32_t state[8], const unsigned char block[64])
{
    uint32_t w[64];
    // The block is read as sixteen big-endian words, then widened to 64 words for the 64 rounds.
    for (int i = 0; i < 16; i++)
        w[i] = (uint32_t)block[4 * i] << 24 | (uint32_t)block[4 * i + 1] << 16 |
               (uint32_t)block[4 * i + 2] << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    memcpy(v, state, sizeof v);
    for (int i = 0; i < 64; i++) {
        uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
        uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        uint32_t t1 = v[7] + s1 + choice + RoundConstants[i] + w[i];
        uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
        uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Shifting the eight working words down one place fills v[1] to v[7] from the old v[0] to
        // v[6]; t1 was taken from the old v[7] before the shift, and v[4] and v[0] then take their
        // new values.
        memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + s0 + majority;
    }
    // The working words are added into the state, never written over it, so each block builds on
    // the ones before.
    for (int i = 0; i < 8; i++)
        state[i] += v[i];
}

int PlatformSha256(const void *data, size_t size, unsigned char digest[SHA256_SIZE])
{
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const unsigned char *bytes = (const unsigned char *)data;
    unsigned char tail[128] = {0};
    // Whole 64-byte blocks are hashed straight from the caller's memory; only the remainder is
    // copied into tail.
    size_t whole = size / 64 * 64;
    for (size_t i = 0; i < whole; i += 64)
        CompressBlock(state, bytes + i);
    size_t rest = size - whole;
    memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // The padding needs the 0x80 byte and eight length bytes after the remainder: 55 bytes give 55
    // + 1 + 8 = 64 and fit one block, while 56 need two.
    size_t tailSize = rest < 56 ? 64 : 128;
    // The message length in bits goes big-endian into the last eight bytes of the padding.
    uint64_t bits = (uint64_t)size * 8;
    for (int i = 0; i < 8; i++)
        tail[tailSize - 1 - i] = (unsigned char)(bits >> (8 * i));
    for (size_t i = 0; i < tailSize; i += 64)
        CompressBlock(state, tail + i);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 4; j++)
            digest[4 * i + j] = (unsigned char)(state[i] >> (24 - 8 * j));
    return 1;
}

int PlatformPathDigest(const char *path, unsigned char digest[SHA256_SIZE])
{
    char full[PATH_MAX];
    if (!PlatformFullPath(path, full, sizeof full))
        return 0;
    // Folding case before hashing gives paths that differ only in the case of letters toupper maps
    // the same digest.
    for (char *p = full; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return PlatformSha256(full, strlen(full), digest);
}

int PlatformRandomBytes(void *buffer, size_t size)
{
    unsigned char *bytes = (unsigned char *)buffer;
    while (size > 0) {
        // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped.
        // An interrupting signal is retried, while any other error or a zero return gives 0 with
        // the buffer only partly filled.
        ssize_t got = getrandom(bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        bytes += got;
        size -= (size_t)got;
    }
    return 1;
}
