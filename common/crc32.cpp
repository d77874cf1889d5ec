// CRC-32; see crc32.h. Sixteen bytes a step through sixteen tables made at
// compile time ("slicing by 16"): the check of an installed file reads
// hundreds of megabytes, and a table lookup per byte would take longer
// than reading them. Portable: the bytes are combined in little-endian
// order by hand, whatever the machine's.
#include "common/crc32.h"

#include <stdint.h>

#define CRC32_SLICES 16

struct Crc32Tables {
    uint32_t Entry[CRC32_SLICES][256];
};

// Entry[0] is the byte-wise table; Entry[k][n] is the CRC of byte n
// followed by k zero bytes, so that one step folds k + 1 bytes at once.
static constexpr Crc32Tables MakeTables()
{
    Crc32Tables tables = {};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        tables.Entry[0][n] = c;
    }
    for (int k = 1; k < CRC32_SLICES; k++) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t previous = tables.Entry[k - 1][n];
            tables.Entry[k][n] = (previous >> 8) ^ tables.Entry[0][previous & 0xff];
        }
    }
    return tables;
}

static constexpr Crc32Tables Tables = MakeTables();

static inline uint32_t Word(const unsigned char *at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

unsigned long Crc32(unsigned long crc, const void *data, size_t size)
{
    const unsigned char *bytes = (const unsigned char *)data;
    const uint32_t(*t)[256] = Tables.Entry;
    uint32_t c = ~(uint32_t)crc;
    for (; size >= CRC32_SLICES; size -= CRC32_SLICES, bytes += CRC32_SLICES) {
        uint32_t a = Word(bytes) ^ c, b = Word(bytes + 4), d = Word(bytes + 8),
                 e = Word(bytes + 12);
        c = t[15][a & 0xff] ^ t[14][(a >> 8) & 0xff] ^ t[13][(a >> 16) & 0xff] ^ t[12][a >> 24] ^
            t[11][b & 0xff] ^ t[10][(b >> 8) & 0xff] ^ t[9][(b >> 16) & 0xff] ^ t[8][b >> 24] ^
            t[7][d & 0xff] ^ t[6][(d >> 8) & 0xff] ^ t[5][(d >> 16) & 0xff] ^ t[4][d >> 24] ^
            t[3][e & 0xff] ^ t[2][(e >> 8) & 0xff] ^ t[1][(e >> 16) & 0xff] ^ t[0][e >> 24];
    }
    for (; size > 0; size--)
        c = t[0][(c ^ *bytes++) & 0xff] ^ (c >> 8);
    return ~c & 0xfffffffful;
}
