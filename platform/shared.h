// Small pieces both sides of the platform layer share. The layer sits below
// the text helpers of common/, so it keeps its own bounded copy.
#ifndef KVET_PLATFORM_SHARED_H
#define KVET_PLATFORM_SHARED_H

#include <stdlib.h>
#include <string.h>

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

#endif
