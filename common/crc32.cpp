// CRC-32; see crc32.h. Byte by byte through a table made at compile time.
#include "common/crc32.h"

struct Crc32Table {
    unsigned long Entry[256];
};

static constexpr Crc32Table MakeTable()
{
    Crc32Table table = {};
    for (unsigned long n = 0; n < 256; n++) {
        unsigned long c = n;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? 0xedb88320ul ^ (c >> 1) : c >> 1;
        table.Entry[n] = c;
    }
    return table;
}

static constexpr Crc32Table Table = MakeTable();

unsigned long Crc32(unsigned long crc, const void *data, size_t size)
{
    const unsigned char *bytes = (const unsigned char *)data;
    crc = ~crc & 0xfffffffful;
    for (size_t i = 0; i < size; i++)
        crc = Table.Entry[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return ~crc & 0xfffffffful;
}
