// The bounded text helpers. FormatText puts the formats the run uses per
// entry together itself: it must write exactly what snprintf writes, and
// refuse exactly what snprintf would cut.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "common/text.h"

// Every size from 1 to one past the whole text: the whole text or nothing.
#define EXPECT_FORMATS_AS_SNPRINTF(...)                                                            \
    do {                                                                                           \
        char want[256], got[256];                                                                  \
        int length = snprintf(want, sizeof want, __VA_ARGS__);                                     \
        for (size_t size = 1; size <= (size_t)length + 1; size++) {                                \
            memset(got, 'x', sizeof got);                                                          \
            int fitted = FormatText(got, size, __VA_ARGS__);                                       \
            EXPECT_EQ(fitted, size > (size_t)length) << #__VA_ARGS__ << " in " << size;           \
            EXPECT_EQ(std::string(got), fitted ? std::string(want) : std::string())                \
                << #__VA_ARGS__ << " in " << size;                                                 \
        }                                                                                          \
    } while (0)

TEST(Text, FormatTextWritesWhatSnprintfWritesOrNothing)
{
    EXPECT_FORMATS_AS_SNPRINTF("plain text, no conversion");
    EXPECT_FORMATS_AS_SNPRINTF("Processing file: [ %s ]", "dir\\file name.txt");
    EXPECT_FORMATS_AS_SNPRINTF("%s%c%s", "C:\\dest", '\\', "sub/é.txt");
    EXPECT_FORMATS_AS_SNPRINTF("%d %d %d %d", 0, -1, INT_MAX, INT_MIN);
    EXPECT_FORMATS_AS_SNPRINTF("%ld of %ld files, %lu%%", LONG_MIN, LONG_MAX, ULONG_MAX);
    EXPECT_FORMATS_AS_SNPRINTF("100%% and %s", "");
    // Not among the formats put together here: the C library's formatter.
    EXPECT_FORMATS_AS_SNPRINTF("%5s|%-3d|%x|%.2s", "ab", 7, 255u, "xyz");
}
