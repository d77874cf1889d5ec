// Small pieces both sides of the platform layer share. The layer sits below
// the text helpers of common/, so it keeps its own bounded copy. The
// helpers are defined here, inline; the one declared alone, below.
#ifndef KVET_PLATFORM_SHARED_H
#define KVET_PLATFORM_SHARED_H

#include <stdlib.h>
#include <string.h>

#include <atomic>

// Copies a whole text or fails (returns 0) when it does not fit.
static inline int CopyWhole(char *buffer, size_t size, const char *text)
{
    size_t length = strlen(text);
    if (length >= size)
        return 0;
    memcpy(buffer, text, length + 1);
    return 1;
}

// Ends a whole-file read: on success hands over the block, terminated
// after its got bytes; otherwise frees it. Returns ok.
static inline int FinishWholeRead(int ok, char *block, size_t got, char **data, size_t *size)
{
    if (!ok) {
        free(block);
        return 0;
    }
    block[got] = '\0';
    *data = block;
    *size = got;
    return 1;
}

#ifndef _WIN32
// Implemented in platform_posix.cpp.
// The native build's whole-file write: path created or truncated, and
// flushed to the disk before it returns when flush is set. Its registry
// values are not flushed, as Windows writes the registry back lazily.
// Returns 1 on success.
int PosixWriteFile(const char *path, const char *data, size_t size, int flush);
#endif

// A journal's mapping starts at this many bytes and doubles when full.
#define JOURNAL_FIRST_ROOM ((size_t)256 * 1024)

// The room a journal's mapping of room bytes, used bytes of it taken, must
// grow to for size bytes more: doubled until they fit. 0 when that room
// cannot be counted.
static inline size_t JournalGrownRoom(size_t used, size_t room, size_t size)
{
    while (room - used < size) {
        if (room > (size_t)-1 / 2)
            return 0;
        room *= 2;
    }
    return room;
}

// Copies size bytes into a journal's shared mapping, the last one (a line's
// end) stored after all the others: a process killed during the copy
// leaves a line cut short, which a reader skips, never an end of line
// after bytes that were not stored.
static inline void JournalCopy(char *to, const void *data, size_t size)
{
    if (size == 0)
        return;
    memcpy(to, data, size - 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    to[size - 1] = ((const char *)data)[size - 1];
}

#endif
