// CRC-32 (the IEEE polynomial, as zip, PNG and RAR use it): the short
// check each journal line carries, and the content check of an installed
// file whose archive stored one. It finds a torn, garbled or changed
// file; it vouches for nothing against someone who means harm.
#ifndef KVET_CRC32_H
#define KVET_CRC32_H

#include <stddef.h>

// The CRC of data continued from crc, the CRC of what came before it (0
// for nothing): Crc32(Crc32(0, a), b) is the CRC of a then b.
unsigned long Crc32(unsigned long crc, const void *data, size_t size);

#endif
