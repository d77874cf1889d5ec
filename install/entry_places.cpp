// Where a run's entries go; see entry_places.h.
#include "install/entry_places.h"

#include <string.h>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_paths.h"
#include "install/entry_tables.h"
#include "install/journal.h"
#include "platform/codepage.h"
#include "platform/places.h"
#include "platform/platform.h"

// dir, the separator and name into path; by hand, as it runs per entry.
static int JoinFast(char *path, size_t size, const char *dir, size_t dirLength, const char *name)
{
    size_t nameLength = strlen(name);
    if (dirLength + 1 + nameLength + 1 > size)
        return 0;
    memcpy(path, dir, dirLength);
    path[dirLength] = PATH_SEPARATOR;
    memcpy(path + dirLength + 1, name, nameLength + 1);
    return 1;
}

// The aside folder, made at the first original that has to go there. Its
// name is kept from the set's entries like one of theirs.
static PlaceResult MakeAsideFolder(EntryPlaces *places, char *text, size_t size)
{
    char path[KVET_PATH_SIZE + KVET_TEXT_SIZE];
    char *aside = places->Record->AsideFolder;
    for (int tries = 0; tries < 8 && !aside[0]; tries++) {
        unsigned char id[4];
        char name[sizeof ASIDE_FOLDER_PREFIX + 8], hex[9];
        wchar_t wide[sizeof name];
        if (!PlatformRandomBytes(id, sizeof id))
            break;
        FormatHex(id, sizeof id, hex);
        if (!FormatText(name, sizeof name, "%s%s", ASIDE_FOLDER_PREFIX, hex) ||
            !PlatformAnsiToWide(name, wide, sizeof wide / sizeof *wide) ||
            NoteEntryPath(places->Paths, wide, PATH_OF_FILE) != ENTRY_PATH_NEW)
            continue;
        if (!JournalPart(places->Journal, RECORD_ASIDE_FOLDER, name))
            return PLACE_NOT_JOURNALED;
        if (JoinFast(path, sizeof path, places->Destination, places->DestinationLength, name) &&
            PlatformMakeFolder(path)) {
            PlatformHideFolder(path);
            CopyText(aside, sizeof places->Record->AsideFolder, name);
        }
    }
    if (!aside[0]) {
        FormatText(text, size, "No folder for the files the set replaces could be made in %s",
                   places->Destination);
        return PLACE_BLOCKED;
    }
    return PLACE_READY;
}

// The other installations of the destination, read once.
static InstallationStack *Others(EntryPlaces *places)
{
    LoadStack(&places->Others, places->Destination, LogPath, 0);
    return &places->Others;
}

// A folder in place that another installation made (name: an entry name,
// or the full path of the destination or a folder above it): recorded with
// its maker, so that whichever of the two goes last removes it when empty.
static PlaceResult Borrow(EntryPlaces *places, const char *maker, const char *name)
{
    char value[RUN_ID_SIZE + KVET_PATH_SIZE];
    InstallRecord *record = places->Record;
    if (!FormatText(value, sizeof value, "%s:%s", maker, name))
        return PLACE_READY; // longer than a record's value: left to its maker
    if (!JournalPart(places->Journal, RECORD_BORROWED, value))
        return PLACE_NOT_JOURNALED;
    return AddEntry(&record->Borrowed, &record->BorrowedCount, value) ? PLACE_READY
                                                                       : PLACE_NO_MEMORY;
}

// Moves what is at path (the entry name's place, examined as kind and
// mark) into the aside folder, recorded first, with the installation that
// wrote it when it is another's: a run killed in between leaves a record of
// a move that did not happen, which Uninstall passes over.
static PlaceResult MoveAside(EntryPlaces *places, const char *name, const char *path,
                             PlaceKind kind, const PlaceMark *mark, char *text, size_t size)
{
    InstallRecord *record = places->Record;
    if (!record->AsideFolder[0]) {
        PlaceResult made = MakeAsideFolder(places, text, size);
        if (made != PLACE_READY)
            return made;
    }
    char value[KVET_PATH_SIZE + 24], aside[2 * KVET_PATH_SIZE + 32];
    long number = places->NextAside++;
    if (!FormatMovedValue(number, name, value, sizeof value) ||
        !FormatText(aside, sizeof aside, "%s%c%s%c%ld", places->Destination, PATH_SEPARATOR,
                    record->AsideFolder, PATH_SEPARATOR, number)) {
        FormatText(text, size, "The path of %s is too long to move it aside", path);
        return PLACE_BLOCKED;
    }
    const char *owner = kind == PLACE_FILE     ? FileOwner(Others(places), name, path, mark)
                        : kind == PLACE_FOLDER ? FolderMaker(Others(places), name)
                                               : NULL;
    char owned[RUN_ID_SIZE + 24];
    if (owner && (!FormatText(owned, sizeof owned, "%ld:%s", number, owner) ||
                  !JournalPart(places->Journal, RECORD_OWNERS, owned)))
        return PLACE_NOT_JOURNALED;
    if (!JournalPart(places->Journal, RECORD_MOVED, value))
        return PLACE_NOT_JOURNALED;
    if (!AddMoved(record, number, name, owner ? owner : ""))
        return PLACE_NO_MEMORY;
    if (!PlatformMovePlace(path, aside)) {
        record->MovedCount--;
        FormatText(text, size,
                   "%s is in the way and could not be moved aside: it was left as it was", path);
        return PLACE_BLOCKED;
    }
    return PLACE_READY;
}

// A folder the run makes: named in the journal and recorded before the
// library makes it.
static PlaceResult RecordMade(EntryPlaces *places, const char *name)
{
    if (!JournalEntry(places->Journal, name, 1))
        return PLACE_NOT_JOURNALED;
    InstallRecord *record = places->Record;
    return AddEntry(&record->Dirs, &record->DirCount, name) ? PLACE_READY : PLACE_NO_MEMORY;
}

// The place of a folder (name, at path) in a folder that was there before
// (parentExisted) or not. *existed tells whether it was there before too.
static PlaceResult ReadyFolder(EntryPlaces *places, const char *name, const char *path,
                               int parentExisted, int *existed, char *text, size_t size)
{
    PlaceMark mark;
    *existed = 0;
    if (parentExisted) {
        PlaceKind kind = PlatformExamine(path, &mark);
        switch (kind) {
        case PLACE_FOLDER: {
            *existed = 1;
            const char *maker = FolderMaker(Others(places), name);
            return maker ? Borrow(places, maker, name) : PLACE_READY;
        }
        case PLACE_MISSING: break;
        case PLACE_UNKNOWN: {
            FormatText(text, size, "%s could not be examined", path);
            return PLACE_BLOCKED;
        }
        default: { // a file or a link where the set has a folder
            PlaceResult moved = MoveAside(places, name, path, kind, &mark, text, size);
            if (moved != PLACE_READY)
                return moved;
        }
        }
    }
    return RecordMade(places, name);
}

PlaceResult StartPlaces(EntryPlaces *places, InstallRecord *record, EntryPathSet *paths,
                        RunJournal *journal, const char *destination, char *text, size_t size)
{
    char path[KVET_TEXT_SIZE];
    size_t separators[KVET_TEXT_SIZE];
    size_t count = 0, length = strlen(destination);
    PlaceMark mark;
    memset(places, 0, sizeof *places);
    places->Record = record;
    places->Paths = paths;
    places->Journal = journal;
    places->DestinationExisted = 1;
    if (!CopyText(places->Destination, sizeof places->Destination, destination)) {
        FormatText(text, size, "The destination path is too long: %s", destination);
        return PLACE_BLOCKED;
    }
    places->DestinationLength = length;
    for (const char *at = destination; *at; at = NextCharacter(at, PlatformIsLeadByte)) {
        if (IsPathSeparator(*at))
            separators[count++] = (size_t)(at - destination);
    }
    // Up from the destination to the first folder that is there; a root,
    // or a separator after a drive's colon, is taken to be.
    size_t missingFrom = count + 1;
    for (size_t i = count + 1; i-- > 0;) {
        size_t end = i == count ? length : separators[i];
        if (end <= 1 || destination[end - 1] == ':')
            break;
        memcpy(path, destination, end);
        path[end] = 0;
        PlaceKind kind = PlatformExamine(path, &mark);
        if (kind == PLACE_FOLDER || kind == PLACE_LINK)
            break;
        if (kind != PLACE_MISSING) {
            FormatText(text, size, "%s is in the way of the destination: it is not a folder", path);
            return PLACE_BLOCKED;
        }
        missingFrom = i;
    }
    // A destination in place may be another installation's, made by it
    // with the folders above it.
    if (missingFrom > count) {
        InstallationStack *others = Others(places);
        for (long i = 0; i < others->OtherCount; i++) {
            const InstallRecord *other = &others->Others[i].Record;
            for (long m = 0; m < other->MadeCount; m++) {
                PlaceResult borrowed = Borrow(places, other->RunId, EntryName(&other->Made, m));
                if (borrowed != PLACE_READY)
                    return borrowed;
            }
        }
        return PLACE_READY;
    }
    places->DestinationExisted = 0;
    places->LastParentExisted = 0;
    for (size_t i = missingFrom; i <= count; i++) {
        size_t end = i == count ? length : separators[i];
        memcpy(path, destination, end);
        path[end] = 0;
        if (!JournalPart(journal, RECORD_MADE, path))
            return PLACE_NOT_JOURNALED;
        if (!AddEntry(&record->Made, &record->MadeCount, path))
            return PLACE_NO_MEMORY;
        if (!PlatformMakeFolder(path) && PlatformExamine(path, &mark) != PLACE_FOLDER) {
            FormatText(text, size, "The folder %s could not be made", path);
            return PLACE_BLOCKED;
        }
    }
    return PLACE_READY;
}

// The folders an entry lies in, outermost first. *existed tells whether
// the innermost was there before the run.
static PlaceResult ReadyParents(EntryPlaces *places, const char *name, size_t parentLength,
                                int *existed, char *text, size_t size)
{
    char folder[KVET_PATH_SIZE], path[ENTRY_PLACE_PATH_SIZE];
    wchar_t wide[KVET_PATH_SIZE];
    int parentExisted = places->DestinationExisted;
    for (const char *at = name; (size_t)(at - name) <= parentLength;
         at = NextCharacter(at, PlatformIsLeadByte)) {
        if ((size_t)(at - name) < parentLength && !IsPathSeparator(*at))
            continue;
        size_t length = (size_t)(at - name);
        memcpy(folder, name, length);
        folder[length] = 0;
        if (!PlatformAnsiToWide(folder, wide, KVET_PATH_SIZE))
            return PLACE_NO_MEMORY;
        switch (NoteEntryPath(places->Paths, wide, PATH_OF_PARENT)) {
        case ENTRY_PATH_NEW: {
            int folderExisted;
            PlaceResult ready;
            if (!JoinFast(path, sizeof path, places->Destination, places->DestinationLength,
                          folder)) {
                FormatText(text, size, "The path of %s is too long", folder);
                return PLACE_BLOCKED;
            }
            ready = ReadyFolder(places, folder, path, parentExisted, &folderExisted, text, size);
            if (ready != PLACE_READY)
                return ready;
            // The note is the last one made: ReadyFolder notes only when it
            // makes the aside folder, and then the folder did not exist.
            if (folderExisted) {
                NoteEntryPath(places->Paths, wide, PATH_OF_PARENT);
                MarkPathExisted(places->Paths);
            }
            parentExisted = folderExisted;
            break;
        }
        case ENTRY_PATH_KNOWN_FOLDER: parentExisted = PathExisted(places->Paths); break;
        case ENTRY_PATH_NO_MEMORY: return PLACE_NO_MEMORY;
        // A file of the run's: the library refuses to write into it.
        default: parentExisted = 0; break;
        }
    }
    *existed = parentExisted;
    return PLACE_READY;
}

PlaceResult ReadyEntryPlace(EntryPlaces *places, const char *name, const wchar_t *wide,
                            int isDirectory, int known, char *path, size_t pathSize, char *text,
                            size_t textSize)
{
    const char *last = LastPathSeparator(name, PlatformIsLeadByte);
    int parentExisted = places->DestinationExisted;
    if (last) {
        size_t length = (size_t)(last - name);
        if (length >= sizeof places->LastParent)
            return PLACE_NO_MEMORY; // longer than any name the run takes
        if (strncmp(name, places->LastParent, length) == 0 && places->LastParent[length] == 0) {
            parentExisted = places->LastParentExisted;
        } else {
            PlaceResult ready =
                ReadyParents(places, name, length, &parentExisted, text, textSize);
            if (ready != PLACE_READY)
                return ready;
            memcpy(places->LastParent, name, length);
            places->LastParent[length] = 0;
            places->LastParentExisted = parentExisted;
        }
    }
    if (!JoinFast(path, pathSize, places->Destination, places->DestinationLength, name)) {
        FormatText(text, textSize, "The path of %s is too long", name);
        return PLACE_BLOCKED;
    }
    if (isDirectory) {
        // A folder noted before as an entry's folder was readied then.
        if (known)
            return PLACE_READY;
        int existed;
        PlaceResult ready =
            ReadyFolder(places, name, path, parentExisted, &existed, text, textSize);
        if (ready == PLACE_READY && existed) {
            NoteEntryPath(places->Paths, wide, PATH_OF_PARENT);
            MarkPathExisted(places->Paths);
        }
        return ready;
    }
    if (parentExisted) {
        PlaceMark mark;
        PlaceKind kind = PlatformExamine(path, &mark);
        switch (kind) {
        case PLACE_MISSING: break;
        case PLACE_UNKNOWN: {
            FormatText(text, textSize, "%s could not be examined", path);
            return PLACE_BLOCKED;
        }
        default: {
            PlaceResult moved = MoveAside(places, name, path, kind, &mark, text, textSize);
            if (moved != PLACE_READY)
                return moved;
        }
        }
    }
    return JournalEntry(places->Journal, name, 0) ? PLACE_READY : PLACE_NOT_JOURNALED;
}

void EndPlaces(EntryPlaces *places)
{
    EndStack(&places->Others);
}

void UnmakeFolders(EntryPlaces *places)
{
    InstallRecord *record = places->Record;
    while (record->MadeCount > 0 &&
           PlatformRemoveFolder(EntryName(&record->Made, record->MadeCount - 1)) == REMOVAL_DONE)
        record->MadeCount--;
}
