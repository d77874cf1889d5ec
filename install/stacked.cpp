// Installations stacked in one destination; see stacked.h.
#include "install/stacked.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "common/formats.h"
#include "common/profile.h"
#include "common/text.h"
#include "install/fingerprint.h"
#include "install/install_log.h"
#include "install/same_place.h"
#include "install/store.h"
#include "platform/places.h"
#include "platform/platform.h"

// A file or folder of another installation's record, for the look-ups by
// name.
struct StackedName {
    // The pointer EntryName gave for the entry; the sort and the look-ups compare through it with
    // CompareNames.
    const char *Name;
    // Other indexes stack->Others; Index is the entry's position in that record's Files or, when
    // IsFolder is set, its Dirs.
    long Other, Index;
    int IsFolder;
};

// Windows folds the case of names and takes either separator; the code
// page's lead bytes are never ASCII letters or separators.
static int FoldName(char c)
{
    // Both separators fold to '/', so "Lib\a.dll" and "lib/a.dll" compare equal on Windows.
    if (c == '/' || c == '\\')
        return '/';
    // Letters fold only where the platform separator is a backslash; natively, names that differ
    // in case stay different.
    if (PATH_SEPARATOR == '\\' && c >= 'A' && c <= 'Z')
        return c - 'A' + 'a';
    // Returning the unsigned byte keeps bytes above 127 after every ASCII one, so CompareNames
    // orders consistently.
    return (unsigned char)c;
}

// A strcmp over folded characters: it stops at the end of a or at the first difference, and a
// shorter b yields a positive result, since its terminator folds to 0.
static int CompareNames(const char *a, const char *b)
{
    for (; *a && FoldName(*a) == FoldName(*b); a++, b++)
        ;
    return FoldName(*a) - FoldName(*b);
}

int SameEntryName(const char *a, const char *b)
{
    return CompareNames(a, b) == 0;
}

// True only when name lies strictly below folder: folder's characters match after folding, a
// separator follows, and at least one character comes after it. For name "bin/x/y.dll" and folder
// "BIN", rest becomes "x/y.dll". An empty folder, or a name equal to the folder with or without a
// trailing separator, gives 0.
int EntryNameBelow(const char *name, const char *folder, const char **rest)
{
    size_t length = strlen(folder);
    for (size_t i = 0; i < length; i++) {
        // The check for the end of name comes first, so a name shorter than folder is never read
        // past its terminator.
        if (!name[i] || FoldName(name[i]) != FoldName(folder[i]))
            return 0;
    }
    if (length == 0 || !IsPathSeparator(name[length]) || !name[length + 1])
        return 0;
    *rest = name + length + 1;
    return 1;
}

// The context LoadRecord gets for each record listed; Failed notes a failed allocation or record
// read.
struct StackLoad {
    InstallationStack *Stack;
    const char *Destination, *OwnRecord;
    int Lock, Failed;
};

static int AddId(InstallationStack *stack, const char *id)
{
    // The array grows by 16 whenever the count is a multiple of 16, so the first call allocates it
    // from a NULL pointer.
    if ((stack->IdCount & 15) == 0) {
        char(*grown)[RUN_ID_SIZE] = (char(*)[RUN_ID_SIZE])realloc(
            stack->Ids, (size_t)(stack->IdCount + 16) * sizeof *grown);
        if (!grown)
            return 0;
        stack->Ids = grown;
    }
    memcpy(stack->Ids[stack->IdCount++], id, RUN_ID_SIZE);
    return 1;
}

// Keeps the record at load->Stack's next slot when it belongs there.
static int AddOther(StackLoad *load, const char *recordPath, const Profile *log)
{
    InstallationStack *stack = load->Stack;
    // Slots grow by 8 at a time, as the ids grow by 16.
    if ((stack->OtherCount & 7) == 0) {
        StackedInstallation *grown = (StackedInstallation *)realloc(
            stack->Others, (size_t)(stack->OtherCount + 8) * sizeof *grown);
        if (!grown)
            return 0;
        stack->Others = grown;
    }
    StackedInstallation *other = &stack->Others[stack->OtherCount];
    // The slot counts only once OtherCount is raised below, so every early return of 1 leaves it
    // unused and free for the next record.
    memset(other, 0, sizeof *other);
    ReadRecordValue(log, RECORD_BASE_DIR, other->Destination, sizeof other->Destination);
    // A record with no BaseDir, or one into another place, is skipped rather than treated as a
    // failure.
    if (!other->Destination[0] || !PathsAreSamePlace(other->Destination, load->Destination))
        return 1;
    int held;
    // When locking was asked for, a record whose lock cannot be taken is skipped, so only locked
    // records are ever acted on.
    if (load->Lock && !(other->Lock = LockInstallation(recordPath, &held)))
        return 1;
    CopyText(other->RecordPath, sizeof other->RecordPath, recordPath);
    ReadRecordValue(log, RECORD_RELEASE_FOLDER, other->ReleaseFolder, sizeof other->ReleaseFolder);
    ReadRecordValue(log, RECORD_RELEASE_NAME, other->ReleaseName, sizeof other->ReleaseName);
    // A record that cannot be read releases the lock just taken and reports failure.
    if (!ReadInstallRecord(log, &other->Record)) {
        PlatformReleaseLock(other->Lock);
        return 0;
    }
    stack->OtherCount++;
    return 1;
}

static int LoadRecord(const char *recordPath, void *context)
{
    StackLoad *load = (StackLoad *)context;
    char id[KVET_PATH_SIZE], *data;
    size_t size;
    // The run's own record and a file that cannot be read are passed over without failing the
    // load.
    if (PathsAreSamePlace(recordPath, load->OwnRecord) ||
        !PlatformReadWholeFile(recordPath, &data, &size))
        return 1;
    Profile log;
    ProfileParse(&log, data, size);
    // A damaged record's id still says its installation is there; only a
    // whole one is acted on.
    ReadRecordValue(&log, RECORD_RUN_ID, id, sizeof id);
    // Every record with a valid run id adds its id, even a damaged one, but only a whole record
    // joins Others.
    if (IsRunId(id, strlen(id))) {
        if (!AddId(load->Stack, id) ||
            (RecordDamageOf(data, size, &log) == RECORD_WHOLE && !AddOther(load, recordPath, &log)))
            load->Failed = 1;
    }
    ProfileFree(&log);
    free(data);
    return !load->Failed;
}

// The others' files and folders, sorted by name for the look-ups.
static int IndexNames(InstallationStack *stack)
{
    long count = 0;
    for (long i = 0; i < stack->OtherCount; i++)
        count += stack->Others[i].Record.FileCount + stack->Others[i].Record.DirCount;
    // One extra slot keeps the request above zero bytes when the others record nothing.
    stack->Names = (StackedName *)malloc((size_t)(count + 1) * sizeof *stack->Names);
    if (!stack->Names)
        return 0;
    for (long i = 0; i < stack->OtherCount; i++) {
        const InstallRecord *record = &stack->Others[i].Record;
        for (long f = 0; f < record->FileCount; f++)
            stack->Names[stack->NameCount++] = {EntryName(&record->Files, f), i, f, 0};
        for (long d = 0; d < record->DirCount; d++)
            stack->Names[stack->NameCount++] = {EntryName(&record->Dirs, d), i, d, 1};
    }
    // Sorted with the same CompareNames that NamesOf searches with; the sort is not stable, so
    // among equal names the order of the records is unspecified.
    std::sort(stack->Names, stack->Names + stack->NameCount,
              [](const StackedName &a, const StackedName &b) {
                  return CompareNames(a.Name, b.Name) < 0;
              });
    return 1;
}

int LoadStack(InstallationStack *stack, const char *destination, const char *ownRecord, int lock)
{
    // Loaded is set before loading, so a later call returns 1 without reloading, whatever the
    // first returned, until EndStack clears the stack.
    if (stack->Loaded)
        return 1;
    stack->Loaded = 1;
    StackLoad load = {stack, destination, ownRecord, lock, 0};
    ListInstallationRecords(LoadRecord, &load);
    return !load.Failed && IndexNames(stack);
}

int EndStack(InstallationStack *stack)
{
    int written = 1;
    for (long i = 0; i < stack->OtherCount; i++) {
        StackedInstallation *other = &stack->Others[i];
        // A failed write clears written, yet every other record is still written, and each lock is
        // released and each record freed.
        if (other->Changed)
            written &= WriteInstallLogAs(&other->Record, other->Destination, other->ReleaseFolder,
                                         other->ReleaseName, other->RecordPath);
        PlatformReleaseLock(other->Lock);
        FreeRecord(&other->Record);
    }
    free(stack->Others);
    free(stack->Ids);
    free(stack->Names);
    // Zeroing clears Loaded and the counts, so the same stack can be loaded again.
    memset(stack, 0, sizeof *stack);
    return written;
}

StackedInstallation *FindStacked(InstallationStack *stack, const char *id)
{
    // An empty id never matches any record.
    for (long i = 0; id[0] && i < stack->OtherCount; i++) {
        if (strcmp(stack->Others[i].Record.RunId, id) == 0)
            return &stack->Others[i];
    }
    return NULL;
}

int IdRecorded(const InstallationStack *stack, const char *id)
{
    // Holds the ids of damaged records too, which FindStacked never sees.
    for (long i = 0; i < stack->IdCount; i++) {
        if (strcmp(stack->Ids[i], id) == 0)
            return 1;
    }
    return 0;
}

// Whether another installation recorded owner's item at name as moved
// aside by it: then what stands at name is not owner's.
static int MovedAwayByAnother(const InstallationStack *stack, const char *owner, const char *name)
{
    // Owner is compared exactly and name with folding, across every record's moved originals.
    for (long i = 0; i < stack->OtherCount; i++) {
        const InstallRecord *record = &stack->Others[i].Record;
        for (long m = 0; m < record->MovedCount; m++) {
            if (strcmp(record->Moved[m].Owner, owner) == 0 &&
                SameEntryName(record->Moved[m].Name, name))
                return 1;
        }
    }
    return 0;
}

// The range of the index's names equal to name.
static void NamesOf(InstallationStack *stack, const char *name, StackedName **first,
                    StackedName **last)
{
    // Only Name takes part in the comparisons; the other fields are placeholders.
    StackedName key = {name, 0, 0, 0};
    auto less = [](const StackedName &a, const StackedName &b) {
        return CompareNames(a.Name, b.Name) < 0;
    };
    *first = std::lower_bound(stack->Names, stack->Names + stack->NameCount, key, less);
    *last = std::upper_bound(*first, stack->Names + stack->NameCount, key, less);
}

int StackedFileMatches(const StackedInstallation *other, const char *name, const char *path,
                       const PlaceMark *now)
{
    const InstallRecord *record = &other->Record;
    // A linear scan of the record's own files, not the stack's sorted index.
    for (long f = 0; f < record->FileCount; f++) {
        FileMark mark;
        if (SameEntryName(EntryName(&record->Files, f), name) && FileMarkOf(record, f, &mark) &&
            MatchExaminedFile(path, now, &mark, LOOK_BY_TIME) == PRINT_MATCHES)
            return 1;
    }
    return 0;
}

const char *FileOwner(InstallationStack *stack, const char *name, const char *path,
                      const PlaceMark *now)
{
    StackedName *first, *last;
    NamesOf(stack, name, &first, &last);
    for (StackedName *at = first; at < last; at++) {
        const InstallRecord *record = &stack->Others[at->Other].Record;
        FileMark mark;
        // The first file entry of that name whose mark matches what stands at path, unless another
        // record says it was moved aside.
        if (!at->IsFolder && FileMarkOf(record, at->Index, &mark) &&
            MatchExaminedFile(path, now, &mark, LOOK_BY_TIME) == PRINT_MATCHES &&
            !MovedAwayByAnother(stack, record->RunId, name))
            return record->RunId;
    }
    return NULL;
}

const char *FolderMaker(InstallationStack *stack, const char *name)
{
    StackedName *first, *last;
    NamesOf(stack, name, &first, &last);
    for (StackedName *at = first; at < last; at++) {
        const char *id = stack->Others[at->Other].Record.RunId;
        // The first folder entry of that name that no record moved aside names its maker.
        if (at->IsFolder && !MovedAwayByAnother(stack, id, name))
            return id;
    }
    return NULL;
}

int FindMovedAway(InstallationStack *stack, const char *owner, const char *name, char *path,
                  size_t size, StackedInstallation **holder, long *number, int *exact)
{
    for (long i = 0; i < stack->OtherCount; i++) {
        StackedInstallation *other = &stack->Others[i];
        const InstallRecord *record = &other->Record;
        // Records without an aside folder are skipped.
        for (long m = 0; record->AsideFolder[0] && m < record->MovedCount; m++) {
            const MovedPlace *moved = &record->Moved[m];
            const char *rest = NULL;
            int same = SameEntryName(moved->Name, name);
            // An entry of the same name must belong to owner; otherwise name must lie below a
            // moved folder of any owner. For moved "lib" numbered 3 and name "lib/a.dll", path
            // becomes Destination, AsideFolder, "3" and "a.dll" joined by separators.
            if (!(same ? strcmp(moved->Owner, owner) == 0
                       : EntryNameBelow(name, moved->Name, &rest)))
                continue;
            PlaceMark mark;
            int placed = rest ? FormatText(path, size, "%s%c%s%c%ld%c%s", other->Destination,
                                           PATH_SEPARATOR, record->AsideFolder, PATH_SEPARATOR,
                                           moved->Number, PATH_SEPARATOR, rest)
                              : FormatText(path, size, "%s%c%s%c%ld", other->Destination,
                                           PATH_SEPARATOR, record->AsideFolder, PATH_SEPARATOR,
                                           moved->Number);
            PlaceKind kind = placed ? PlatformExamine(path, &mark) : PLACE_MISSING;
            // A place that is missing or cannot be examined is passed over, and the search goes
            // on.
            if (kind == PLACE_MISSING || kind == PLACE_UNKNOWN)
                continue;
            *holder = other;
            *number = moved->Number;
            *exact = same;
            return 1;
        }
    }
    return 0;
}

void ChangeStackedSlot(StackedInstallation *holder, long number, const char *owner)
{
    InstallRecord *record = &holder->Record;
    MovedPlace *moved = MovedOf(record, number);
    if (!moved)
        return;
    // Changed makes EndStack write the record back; a number that MovedOf does not find leaves it
    // untouched.
    holder->Changed = 1;
    if (owner) {
        CopyText(moved->Owner, sizeof moved->Owner, owner);
        return;
    }
    long at = moved - record->Moved;
    // Removal shifts the later entries down, keeping the order of the rest.
    memmove(moved, moved + 1, (size_t)(record->MovedCount - at - 1) * sizeof *moved);
    record->MovedCount--;
}

int AsideFolderOf(StackedInstallation *other)
{
    InstallRecord *record = &other->Record;
    char name[sizeof ASIDE_FOLDER_PREFIX + 8], hex[9], path[2 * KVET_PATH_SIZE];
    unsigned char id[4];
    // Up to 8 tries, each naming the folder with the prefix and 8 hex digits from 4 random bytes;
    // the loop ends at the first folder made, and a record that already has one makes no try.
    for (int tries = 0; tries < 8 && !record->AsideFolder[0]; tries++) {
        if (!PlatformRandomBytes(id, sizeof id))
            return 0;
        FormatHex(id, sizeof id, hex);
        if (FormatText(name, sizeof name, "%s%s", ASIDE_FOLDER_PREFIX, hex) &&
            FormatText(path, sizeof path, "%s%c%s", other->Destination, PATH_SEPARATOR, name) &&
            PlatformMakeFolder(path)) {
            PlatformHideFolder(path);
            CopyText(record->AsideFolder, sizeof record->AsideFolder, name);
            other->Changed = 1;
        }
    }
    // 1 when the record has an aside folder, old or just made; 0 after 8 failed tries.
    return record->AsideFolder[0] != 0;
}
