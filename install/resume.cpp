// Continuing an interrupted installation; see resume.h.
#include "install/resume.h"

#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_names.h"
#include "install/fingerprint.h"
#include "install/install_log.h"
#include "install/release_identity.h"
#include "install/same_place.h"
#include "install/uninstall.h"
#include "platform/places.h"
#include "platform/platform.h"

// The Interrupted part's value: 1 with the count, 0 when absent or not a
// number.
static int CompletedOf(const Profile *log, long *completed)
{
    char value[24];
    char *end;
    ReadRecordValue(log, RECORD_INTERRUPTED, value, sizeof value);
    if (value[0] < '0' || value[0] > '9')
        return 0;
    *completed = strtol(value, &end, 10);
    return *end == '\0' && *completed >= 0;
}

int InterruptedInstallation(const char *destination, long *completed)
{
    char recorded[KVET_PATH_SIZE];
    if (!LogPath[0] || !PlatformFileReadable(LogPath) ||
        StoredRecordDamage(LogPath) != RECORD_WHOLE)
        return 0;
    Profile log;
    ProfileLoad(&log, LogPath);
    ReadRecordValue(&log, RECORD_BASE_DIR, recorded, sizeof recorded);
    int interrupted = CompletedOf(&log, completed);
    ProfileFree(&log);
    return interrupted && PathsAreSamePlace(recorded, destination);
}

int ReadInterruptedRecord(InstallRecord *record)
{
    Profile log;
    ProfileLoad(&log, LogPath);
    int ok = ReadInstallRecord(&log, record) && CompletedOf(&log, &record->Completed);
    if (ok && EntryNameProblem(record->AsideFolder))
        record->AsideFolder[0] = '\0';
    record->Interrupted = 1;
    ProfileFree(&log);
    return ok;
}

long KeepWhatStillMatches(InstallRecord *record, const char *destination)
{
    char path[2 * KVET_PATH_SIZE + 2];
    PlaceMark now;
    long kept = 0;
    // The files, compacted in place: the names' pool is rebuilt by AddEntry
    // as the count it writes at never passes the one it reads at.
    for (long i = 0; i < record->FileCount; i++) {
        FileMark mark;
        const char *name = EntryName(&record->Files, i);
        int marked = FileMarkOf(record, i, &mark);
        if (!JoinPath(path, sizeof path, destination, name))
            continue;
        // Only a file marked as written carries the archive's checksum: one
        // fingerprinted as found (the file a killed run was writing) is
        // written again, as is one whose entry has none.
        if (marked && mark.SumKind != SUM_NONE &&
            MatchFingerprint(path, &mark, LOOK_BY_TIME) == PRINT_MATCHES) {
            if (kept != i) {
                char copy[KVET_PATH_SIZE];
                CopyText(copy, sizeof copy, name);
                long at = kept;
                AddEntry(&record->Files, &at, copy);
                MarkFile(record, kept, &mark);
            }
            kept++;
            continue;
        }
        // The run's own file, partly written or changed since: extracted
        // again in its place, never moved aside as an original.
        PlaceKind kind = PlatformExamine(path, &now);
        if (kind == PLACE_FILE || kind == PLACE_LINK)
            PlatformRemoveFile(path);
    }
    record->FileCount = kept;
    if (record->MarkCount > kept)
        record->MarkCount = kept;
    record->Completed = kept;

    long next = 0, moved = 0;
    for (long i = 0; i < record->MovedCount; i++) {
        MovedPlace *place = &record->Moved[i];
        char aside[2 * KVET_PATH_SIZE + 32];
        if (!FormatText(aside, sizeof aside, "%s%c%s%c%ld", destination, PATH_SEPARATOR,
                        record->AsideFolder, PATH_SEPARATOR, place->Number) ||
            PlatformExamine(aside, &now) == PLACE_MISSING)
            continue;
        record->Moved[moved++] = *place;
        if (place->Number >= next)
            next = place->Number + 1;
    }
    record->MovedCount = moved;
    return next;
}

// The lowest-numbered volume of the set in a folder's listing.
struct VolumeSearch {
    const char *FirstName;
    unsigned long Number;
    char Name[KVET_PATH_SIZE];
};

static int NoteVolume(const char *name, void *context)
{
    VolumeSearch *search = (VolumeSearch *)context;
    unsigned long number;
    if (VolumeNumber(search->FirstName, name, &number) &&
        (!search->Name[0] || number < search->Number)) {
        search->Number = number;
        CopyText(search->Name, sizeof search->Name, name);
    }
    return 1;
}

int FirstVolumeThere(const char *folder, const char *firstName, char *path, size_t size)
{
    char first[KVET_PATH_SIZE];
    if (JoinPath(first, sizeof first, folder, firstName) && PlatformFileReadable(first))
        return CopyText(path, size, first);
    VolumeSearch search = {firstName, 0, ""};
    return PlatformListFolder(folder, NoteVolume, &search) && search.Name[0] &&
           JoinPath(path, size, folder, search.Name);
}
