// Files against their fingerprints; see fingerprint.h.
#include "install/fingerprint.h"

#include <string.h>

#include "common/blake2sp.h"
#include "common/crc32.h"
#include "common/text.h"

// The table is indexed by FingerprintMatch, so its entries must stay in the enum's order, one per
// value before PRINT_MATCH_COUNT.
static const char *const MatchTexts[PRINT_MATCH_COUNT] = {
    "as installed",
    "no fingerprint is recorded: it cannot be checked",
    "missing",
    "a folder stands in its place",
    "a link stands in its place",
    "changed in size",
    "changed in content",
    "changed (its time differs, and no checksum is recorded to read it by)",
    "could not be read",
};

const char *FingerprintMatchText(FingerprintMatch match)
{
    // A value at or past PRINT_MATCH_COUNT gets a fixed text instead of reading past the table.
    return match < PRINT_MATCH_COUNT ? MatchTexts[match] : "unknown";
}

// A file's time is as written within the two seconds a FAT drive rounds
// times to: an edit sets the time of the edit, long after the time the
// archive carries.
#define MARK_TIME_SLACK 20000000ull

// The difference is taken in whichever direction is positive, because an unsigned subtraction
// would wrap when the file's time is earlier than the recorded one.
static int SameTime(unsigned long long now, unsigned long long written)
{
    return (now > written ? now - written : written - now) <= MARK_TIME_SLACK;
}

// A content being summed, block by block.
struct ContentSum {
    ContentSumKind Kind;
    unsigned long Crc;
    Blake2sp Blake;
};

// PlatformReadPlace calls this for each block it reads, with context pointing at the ContentSum;
// it returns 1 for every block.
static int AddContent(const void *data, size_t size, void *context)
{
    ContentSum *sum = (ContentSum *)context;
    if (sum->Kind == SUM_CRC32)
        sum->Crc = Crc32(sum->Crc, data, size);
    else
        AddToBlake2sp(&sum->Blake, data, size);
    return 1;
}

int SumFileContent(const char *path, ContentSumKind kind, unsigned char *sum)
{
    ContentSum content;
    content.Kind = kind;
    content.Crc = 0;
    // Only CRC32 and BLAKE2sp are summed; any other kind returns 0 before the file is read.
    if (kind == SUM_BLAKE2SP)
        StartBlake2sp(&content.Blake);
    else if (kind != SUM_CRC32)
        return 0;
    if (!PlatformReadPlace(path, AddContent, &content))
        return 0;
    if (kind == SUM_BLAKE2SP) {
        EndBlake2sp(&content.Blake, sum);
    } else {
        // The CRC is stored most significant byte first: a Crc of 0x12345678 gives sum bytes 12 34
        // 56 78.
        for (int i = 0; i < 4; i++)
            sum[i] = (unsigned char)(content.Crc >> (24 - 8 * i));
    }
    return 1;
}

static FingerprintMatch MatchContent(const char *path, const FileMark *mark)
{
    unsigned char sum[CONTENT_SUM_MOST_BYTES];
    if (!SumFileContent(path, mark->SumKind, sum))
        return PRINT_UNREADABLE;
    // Only ContentSums[kind].Bytes bytes are compared, so a four-byte CRC fits in a buffer sized
    // for the largest sum.
    return memcmp(sum, mark->Sum, ContentSums[mark->SumKind].Bytes) == 0 ? PRINT_MATCHES
                                                                         : PRINT_CONTENT_DIFFERS;
}

FingerprintMatch MatchExaminedFile(const char *path, const PlaceMark *now, const FileMark *mark,
                                   FingerprintLook look)
{
    // The size decides before anything else. The content is read only when looking by content with
    // a sum kind inside the table's range. Otherwise, and for an out-of-range kind, the time
    // decides.
    if (!mark->Known)
        return PRINT_NONE;
    if (now->Size != mark->Size)
        return PRINT_SIZE_DIFFERS;
    if (look == LOOK_BY_CONTENT && mark->SumKind != SUM_NONE && mark->SumKind < SUM_KIND_COUNT)
        return MatchContent(path, mark);
    return SameTime(now->Time, mark->Time) ? PRINT_MATCHES : PRINT_TIME_DIFFERS;
}

FingerprintMatch MatchFingerprint(const char *path, const FileMark *mark, FingerprintLook look)
{
    PlaceMark now;
    // Anything PlatformExamine reports beyond these four kinds counts as unreadable.
    switch (PlatformExamine(path, &now)) {
    case PLACE_MISSING: return PRINT_MISSING;
    case PLACE_FOLDER: return PRINT_FOLDER;
    case PLACE_LINK: return PRINT_LINK;
    case PLACE_FILE: return MatchExaminedFile(path, &now, mark, look);
    default: return PRINT_UNREADABLE;
    }
}

void FingerprintUnmarked(InstallRecord *record, const char *destination)
{
    char path[2 * KVET_PATH_SIZE + 2];
    FileMark mark;
    for (long i = 0; i < record->FileCount; i++) {
        PlaceMark found;
        // Files that already carry a mark are skipped, as are names too long for the path buffer
        // and anything that is not a plain file.
        if (FileMarkOf(record, i, &mark) ||
            !JoinPath(path, sizeof path, destination, EntryName(&record->Files, i)) ||
            PlatformExamine(path, &found) != PLACE_FILE)
            continue;
        // The mark is zeroed first, so every field but size, time and Known is empty and no
        // checksum is claimed.
        memset(&mark, 0, sizeof mark);
        mark.Size = found.Size;
        mark.Time = found.Time;
        mark.Known = 1;
        // Out of memory it stays without one: Uninstall then leaves it.
        MarkFile(record, i, &mark);
    }
}
