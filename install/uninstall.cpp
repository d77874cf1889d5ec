// The uninstaller; see uninstall.h.
#include "install/uninstall.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/entry_names.h"
#include "install/fingerprint.h"
#include "install/install_log.h"
#include "install/programs_list.h"
#include "install/safe_folders.h"
#include "install/stacked.h"
#include "install/store.h"
#include "platform/codepage.h"
#include "platform/places.h"
#include "platform/platform.h"

// Copies a logged name into name (KVET_PATH_SIZE), or refuses (returns 0)
// when it is not a plain relative path.
static int LoggedName(PassedFolder *names, char *name, const NumberedValue *value)
{
    if (value->Length >= KVET_PATH_SIZE)
        return 0;
    memcpy(name, value->Text, value->Length);
    name[value->Length] = '\0';
    return !NextEntryNameProblem(names, name);
}

// The same, joined under the destination; 0 also when the whole path does
// not fit.
static int JoinLogged(PassedFolder *names, char *path, size_t size, char *name,
                      const char *baseDir, const NumberedValue *value)
{
    return LoggedName(names, name, value) && JoinPath(path, size, baseDir, name);
}

// Separators counted by whole characters: in code page 932 a character may
// end in the byte of a backslash.
static int Depth(const char *path)
{
    int depth = 0;
    for (; *path; path = NextCharacter(path, PlatformIsLeadByte))
        depth += (*path == '/' || *path == '\\');
    return depth;
}

// A recorded folder, kept by its logged name until the log is rewritten.
struct RecordedFolder {
    char Name[KVET_PATH_SIZE];
    int Depth;
    PlatformRemoval Outcome;
};

// What the removals left: how many recorded items failed, the first of them,
// what remains on the record, and whether every name that remains made it
// into it.
struct Leftovers {
    long Failed;
    char First[2 * KVET_PATH_SIZE + 2];
    int Listed;
    long Kept; // changed files left to the user
    char FirstKept[2 * KVET_PATH_SIZE + 2];
    InstallRecord Remaining;
    // The folder below the destination last found free of links, and the
    // folder of the last name that passed the name check: a record lists
    // the files of one folder together.
    char ClearFolder[KVET_PATH_SIZE];
    PassedFolder Names;
    // The record as read, for its originals (a number below zero: handed on
    // to another installation) and the folders it borrowed, and the other
    // installations of the destination.
    InstallRecord Own;
    InstallationStack Stack;
};

// The status line names the first failed path whole.
static_assert(sizeof(Leftovers::First) + 96 <= KVET_STATUS_SIZE, "status too small");

static void NoteFailure(Leftovers *left, const char *path)
{
    if (left->Failed++ == 0)
        CopyText(left->First, sizeof left->First, path);
}

// Whether the folders between the destination and the recorded name (the
// name itself not included) are all plain folders, so that a removal
// there cannot pass through a link into somewhere else. A folder found
// missing holds nothing to remove.
static int ClearOfLinks(Leftovers *left, const char *baseDir, const char *name)
{
    char *clear = left->ClearFolder;
    const char *last = LastPathSeparator(name, PlatformIsLeadByte);
    if (!last)
        return 1;
    size_t length = (size_t)(last - name);
    if (strncmp(name, clear, length) == 0 && clear[length] == 0)
        return 1;
    char folder[KVET_PATH_SIZE], path[2 * KVET_PATH_SIZE + 2];
    for (const char *at = name; at <= last; at = NextCharacter(at, PlatformIsLeadByte)) {
        if (!IsPathSeparator(*at))
            continue;
        memcpy(folder, name, (size_t)(at - name));
        folder[at - name] = 0;
        PlaceMark mark;
        if (!JoinPath(path, sizeof path, baseDir, folder))
            return 0;
        switch (PlatformExamine(path, &mark)) {
        case PLACE_FOLDER: break;
        case PLACE_MISSING: return 1;
        default: return 0;
        }
    }
    memcpy(clear, name, length);
    clear[length] = 0;
    return 1;
}

static void NoteKept(Leftovers *left, const char *path)
{
    if (left->Kept++ == 0)
        CopyText(left->FirstKept, sizeof left->FirstKept, path);
}

// A file that stays on the record, with its mark.
static void KeepRecorded(Leftovers *left, const char *name, const FileMark *mark)
{
    InstallRecord *record = &left->Remaining;
    left->Listed &= AddEntry(&record->Files, &record->FileCount, name);
    if (left->Listed && mark->Known)
        left->Listed &= MarkFile(record, record->FileCount - 1, mark);
}

// Removes one recorded file, the link itself when it became one, and only
// while it still matches its fingerprint (install/fingerprint.h).
static void RemoveRecordedFile(const char *path, const char *name, const FileMark *mark,
                               Leftovers *left)
{
    PlaceMark now;
    PlatformRemoval removal;
    switch (PlatformExamine(path, &now)) {
    case PLACE_MISSING: return;
    case PLACE_FILE:
        switch (MatchExaminedFile(path, &now, mark, LOOK_BY_TIME)) {
        case PRINT_MATCHES: break;
        // Without a fingerprint nothing tells the installed file from
        // anyone else's: it stays on the record, left, for someone to
        // look at.
        case PRINT_NONE:
            NoteFailure(left, path);
            KeepRecorded(left, name, mark);
            return;
        default: NoteKept(left, path); return;
        }
        removal = PlatformDeleteExamined(path);
        break;
    case PLACE_FOLDER: NoteKept(left, path); return; // the user's own, in its place
    case PLACE_LINK: removal = PlatformRemoveFile(path); break;
    default: removal = REMOVAL_FAILED; break;
    }
    // A delete is believed once the file is gone: a system may report one
    // that did not happen (Wine does for a file its host refuses to
    // unlink), and a file still open elsewhere stays until it is closed.
    if (removal != REMOVAL_FAILED && PlatformExamine(path, &now) == PLACE_MISSING)
        return;
    NoteFailure(left, path);
    KeepRecorded(left, name, mark);
}

// The installation's own original of name, not yet handed on; NULL for
// none.
static MovedPlace *OwnOriginal(Leftovers *left, const char *name)
{
    InstallRecord *own = &left->Own;
    for (long i = 0; own->AsideFolder[0] && i < own->MovedCount; i++) {
        if (own->Moved[i].Number >= 0 && SameEntryName(own->Moved[i].Name, name))
            return &own->Moved[i];
    }
    return NULL;
}

// The installation's item at name went from where another installation
// moved it away (at place, that one's slot number): what this installation
// moved aside at name goes where the other will put name back, so that it
// is what comes back; the other's slot is the original's now, or, when
// there is none, holds nothing to put back.
static void HandOnOriginal(Leftovers *left, const char *baseDir, const char *name,
                           const char *place, StackedInstallation *holder, long number, int exact)
{
    char from[2 * KVET_PATH_SIZE + 32];
    PlaceMark mark;
    MovedPlace *original = OwnOriginal(left, name);
    if (original &&
        FormatText(from, sizeof from, "%s%c%s%c%ld", baseDir, PATH_SEPARATOR,
                   left->Own.AsideFolder, PATH_SEPARATOR, original->Number) &&
        PlatformExamine(from, &mark) != PLACE_MISSING && PlatformMovePlace(from, place)) {
        if (exact)
            ChangeStackedSlot(holder, number, original->Owner);
        original->Number = -1;
        return;
    }
    // An original that cannot follow goes back beside what stands at name.
    if (exact)
        ChangeStackedSlot(holder, number, NULL);
}

// A recorded file that another installation moved aside when it installed
// over it: removed from there while it is as written, its original handed
// on. Returns 1 when that is where it was.
static int TakeBackMovedAway(Leftovers *left, const char *baseDir, const char *name,
                             const FileMark *mark)
{
    char place[2 * KVET_PATH_SIZE + 2 * KVET_PATH_SIZE];
    StackedInstallation *holder;
    long number;
    int exact;
    PlaceMark now;
    if (!left->Own.RunId[0] ||
        !FindMovedAway(&left->Stack, left->Own.RunId, name, place, sizeof place, &holder,
                       &number, &exact) ||
        PlatformExamine(place, &now) != PLACE_FILE ||
        MatchExaminedFile(place, &now, mark, LOOK_BY_TIME) != PRINT_MATCHES)
        return 0;
    PlatformDeleteExamined(place);
    if (PlatformExamine(place, &now) != PLACE_MISSING) {
        NoteFailure(left, place);
        KeepRecorded(left, name, mark);
        return 1;
    }
    HandOnOriginal(left, baseDir, name, place, holder, number, exact);
    return 1;
}

// Removes the recorded files; those that stay go to the remaining record's
// files in log order.
static void RemoveFiles(const Profile *log, const char *baseDir, Leftovers *left)
{
    char name[KVET_PATH_SIZE], path[2 * KVET_PATH_SIZE + 2];
    NumberedValue *values;
    long count = CollectNumbered(log, RECORD_FILES, &values);
    const ProfileSection *marked = ProfileFindSection(log, RecordParts[RECORD_MARKS].Section);
    NumberedValue *marks = marked && count > 0 ? ByNumber(marked, log, (size_t)count) : NULL;
    for (long n = 0; n < count; n++) {
        FileMark mark = {0, 0, 0};
        if (marks && marks[n].Text)
            ParseFileMark(marks[n].Text, marks[n].Length, &mark);
        if (!JoinLogged(&left->Names, path, sizeof path, name, baseDir, &values[n]))
            continue;
        if (TakeBackMovedAway(left, baseDir, name, &mark))
            continue;
        if (!ClearOfLinks(left, baseDir, name)) {
            NoteFailure(left, path);
            KeepRecorded(left, name, &mark);
            continue;
        }
        RemoveRecordedFile(path, name, &mark, left);
    }
    free(marks);
    free(values);
}

// A recorded folder that another installation moved aside (or that lay
// in one it moved aside): removed there when empty, its original handed
// on; one that holds something of the user's stays there, the user's now.
// Returns 1 when that is where it was.
static int TakeBackFolderMovedAway(Leftovers *left, const char *baseDir, const char *name)
{
    char place[2 * KVET_PATH_SIZE + 2 * KVET_PATH_SIZE];
    StackedInstallation *holder;
    long number;
    int exact;
    PlaceMark mark;
    if (!left->Own.RunId[0] ||
        !FindMovedAway(&left->Stack, left->Own.RunId, name, place, sizeof place, &holder,
                       &number, &exact) ||
        PlatformExamine(place, &mark) != PLACE_FOLDER)
        return 0;
    if (PlatformRemoveFolder(place) != REMOVAL_DONE ||
        PlatformExamine(place, &mark) != PLACE_MISSING) {
        if (exact)
            ChangeStackedSlot(holder, number, "");
        return 1;
    }
    HandOnOriginal(left, baseDir, name, place, holder, number, exact);
    return 1;
}

// A folder of this installation's that stays, holding another one's
// files, which found it in place (borrowed it): what this installation
// moved aside to make it goes into that one's aside folder, as its
// original of that name, for its Uninstall to put back once the folder is
// gone.
static void HandToBorrower(Leftovers *left, const char *baseDir, const char *name)
{
    char from[2 * KVET_PATH_SIZE + 32], to[2 * KVET_PATH_SIZE + 32];
    PlaceMark mark;
    MovedPlace *original = OwnOriginal(left, name);
    if (!original ||
        !FormatText(from, sizeof from, "%s%c%s%c%ld", baseDir, PATH_SEPARATOR,
                    left->Own.AsideFolder, PATH_SEPARATOR, original->Number) ||
        PlatformExamine(from, &mark) == PLACE_MISSING)
        return;
    InstallationStack *stack = &left->Stack;
    for (long i = 0; i < stack->OtherCount; i++) {
        StackedInstallation *other = &stack->Others[i];
        InstallRecord *record = &other->Record;
        int borrowed = 0;
        for (long b = 0; b < record->BorrowedCount && !borrowed; b++) {
            char id[RUN_ID_SIZE];
            const char *path;
            borrowed = SplitRunValue(EntryName(&record->Borrowed, b), id, &path) &&
                       SameEntryName(path, name);
        }
        long number = 0;
        for (long m = 0; m < record->MovedCount; m++) {
            if (record->Moved[m].Number >= number)
                number = record->Moved[m].Number + 1;
        }
        if (!borrowed || !AsideFolderOf(other) ||
            !FormatText(to, sizeof to, "%s%c%s%c%ld", other->Destination, PATH_SEPARATOR,
                        record->AsideFolder, PATH_SEPARATOR, number) ||
            PlatformExamine(to, &mark) != PLACE_MISSING ||
            !AddMoved(record, number, name, original->Owner))
            continue;
        if (!PlatformMovePlace(from, to)) {
            record->MovedCount--;
            continue;
        }
        other->Changed = 1;
        original->Number = -1;
        return;
    }
}

// Removes the recorded folders deepest first, whatever order the archive
// listed them in, so that children go before their parents. A folder that
// still holds something (the user's own files) is kept, not failed; both
// go to the remaining record's folders, which the log writer writes
// reversed.
static void RemoveFolders(const Profile *log, const char *baseDir, Leftovers *left)
{
    char path[2 * KVET_PATH_SIZE + 2];
    NumberedValue *values;
    long count = CollectNumbered(log, RECORD_DIRS, &values);
    RecordedFolder *folders = (RecordedFolder *)calloc((size_t)count + 1, sizeof *folders);
    long *order = (long *)calloc((size_t)count + 1, sizeof *order);
    long folderCount = 0;
    if (!folders || !order)
        left->Listed = 0;
    for (long n = 0; folders && order && n < count; n++) {
        RecordedFolder *folder = &folders[folderCount];
        if (JoinLogged(&left->Names, path, sizeof path, folder->Name, baseDir, &values[n])) {
            folder->Depth = Depth(folder->Name);
            order[folderCount] = folderCount;
            folderCount++;
        }
    }
    free(values);
    std::stable_sort(order, order + folderCount,
                     [folders](long a, long b) { return folders[a].Depth > folders[b].Depth; });
    for (long i = 0; i < folderCount; i++) {
        RecordedFolder *folder = &folders[order[i]];
        if (!JoinPath(path, sizeof path, baseDir, folder->Name))
            continue; // joined once already; cannot happen
        PlaceMark mark;
        PlaceKind kind = PlatformExamine(path, &mark);
        if (TakeBackFolderMovedAway(left, baseDir, folder->Name))
            folder->Outcome = REMOVAL_GONE;
        else if (kind == PLACE_MISSING)
            folder->Outcome = REMOVAL_GONE;
        else if (kind != PLACE_FOLDER || !ClearOfLinks(left, baseDir, folder->Name))
            folder->Outcome = REMOVAL_FAILED; // a link now: not entered
        else
            folder->Outcome = PlatformRemoveFolder(path);
        // Believed once the folder is gone, as a file is.
        if (folder->Outcome == REMOVAL_DONE && PlatformExamine(path, &mark) != PLACE_MISSING)
            folder->Outcome = REMOVAL_FAILED;
        if (folder->Outcome == REMOVAL_FAILED)
            NoteFailure(left, path);
        if (folder->Outcome == REMOVAL_NOT_EMPTY)
            HandToBorrower(left, baseDir, folder->Name);
    }
    for (long n = folderCount - 1; n >= 0; n--) {
        if (folders[n].Outcome == REMOVAL_FAILED || folders[n].Outcome == REMOVAL_NOT_EMPTY)
            left->Listed &= AddEntry(&left->Remaining.Dirs, &left->Remaining.DirCount,
                                     folders[n].Name);
    }
    free(order);
    free(folders);
}

// A free name beside path for an original whose place the user's file
// took: path, the suffix, and "-2", "-3", ... when that is taken.
static int BesideName(const char *path, char *beside, size_t size)
{
    PlaceMark mark;
    for (int n = 1; n < 100; n++) {
        int fits = n == 1 ? FormatText(beside, size, "%s%s", path, ORIGINAL_SUFFIX)
                          : FormatText(beside, size, "%s%s-%d", path, ORIGINAL_SUFFIX, n);
        if (!fits)
            return 0;
        if (PlatformExamine(beside, &mark) == PLACE_MISSING)
            return 1;
    }
    return 0;
}

// Puts back one original from the aside folder: into its place, or beside
// the user's file that stands there. Returns 1 when it is back (or was
// never moved), 0 when it stays aside.
// Makes again the folders below the destination that an original lay in
// and that are gone (the user deleted them since), outermost first, each
// named in the remaining record while it is made: an original that then
// stays aside leaves them recorded, for a later Uninstall to remove when
// empty. Returns 1 when every folder of name is there.
static int MakeFoldersAgain(Leftovers *left, const char *baseDir, const char *name)
{
    char folder[KVET_PATH_SIZE], path[2 * KVET_PATH_SIZE + 2];
    InstallRecord *remaining = &left->Remaining;
    for (const char *at = name; *at; at = NextCharacter(at, PlatformIsLeadByte)) {
        if (!IsPathSeparator(*at))
            continue;
        memcpy(folder, name, (size_t)(at - name));
        folder[at - name] = 0;
        PlaceMark mark;
        if (!JoinPath(path, sizeof path, baseDir, folder))
            return 0;
        switch (PlatformExamine(path, &mark)) {
        case PLACE_FOLDER: continue;
        case PLACE_MISSING: break;
        default: return 0; // something else stands where the folder was
        }
        if (!AddEntry(&remaining->Dirs, &remaining->DirCount, folder)) {
            left->Listed = 0;
            return 0;
        }
        if (!PlatformMakeFolder(path)) {
            remaining->DirCount--;
            return 0;
        }
    }
    return 1;
}

// Puts back one original, beside the user's file when one stands in its
// place. Another installation's file (owner) that cannot go back is that
// installation's to remove: while its record names it as it is, it is
// deleted, so that nothing of it is left beside the user's file.
static int RestoreOriginal(Leftovers *left, const char *baseDir, const char *aside,
                           const char *name, const char *owner)
{
    char path[2 * KVET_PATH_SIZE + 2], beside[2 * KVET_PATH_SIZE + 32];
    PlaceMark mark;
    switch (PlatformExamine(aside, &mark)) {
    case PLACE_MISSING: return 1; // the run ended before it moved it
    case PLACE_UNKNOWN: return 0;
    default: break;
    }
    if (!JoinPath(path, sizeof path, baseDir, name) || !ClearOfLinks(left, baseDir, name))
        return 0;
    long folders = left->Remaining.DirCount;
    if (!MakeFoldersAgain(left, baseDir, name))
        return 0;
    if (PlatformExamine(path, &mark) != PLACE_MISSING && owner[0]) {
        StackedInstallation *other = FindStacked(&left->Stack, owner);
        if (other && PlatformExamine(aside, &mark) == PLACE_FILE &&
            StackedFileMatches(other, name, aside, &mark)) {
            PlatformDeleteExamined(aside);
            if (PlatformExamine(aside, &mark) == PLACE_MISSING) {
                left->Remaining.DirCount = folders;
                return 1;
            }
        }
    }
    int back = PlatformExamine(path, &mark) == PLACE_MISSING
                   ? PlatformMovePlace(aside, path)
                   : BesideName(path, beside, sizeof beside) && PlatformMovePlace(aside, beside);
    // Folders made again that now hold the original are the user's, as
    // they were before the installation.
    if (back)
        left->Remaining.DirCount = folders;
    return back;
}

// Puts back the originals the run moved aside, then removes the aside
// folder; those that stay go to the remaining record, and the folder's
// name with them.
static void RestoreOriginals(const char *baseDir, Leftovers *left)
{
    char folder[2 * KVET_PATH_SIZE + 2], aside[2 * KVET_PATH_SIZE + 32];
    const InstallRecord *own = &left->Own;
    char *asideFolder = left->Remaining.AsideFolder;
    // An aside folder whose originals were all handed on is still removed.
    if (!own->AsideFolder[0])
        return;
    CopyText(asideFolder, sizeof left->Remaining.AsideFolder, own->AsideFolder);
    if (EntryNameProblem(asideFolder) || !JoinPath(folder, sizeof folder, baseDir, asideFolder)) {
        asideFolder[0] = 0;
        return;
    }
    for (long i = 0; i < own->MovedCount; i++) {
        const MovedPlace *moved = &own->Moved[i];
        NumberedValue original = {moved->Name, strlen(moved->Name)};
        char name[KVET_PATH_SIZE];
        // Below zero: handed on to the installation that moved its place
        // away.
        if (moved->Number < 0 ||
            !FormatText(aside, sizeof aside, "%s%c%ld", folder, PATH_SEPARATOR, moved->Number) ||
            !LoggedName(&left->Names, name, &original))
            continue;
        if (!RestoreOriginal(left, baseDir, aside, name, moved->Owner)) {
            NoteFailure(left, aside);
            left->Listed &= AddMoved(&left->Remaining, moved->Number, name, moved->Owner);
        }
    }
    PlaceMark mark;
    if (left->Remaining.MovedCount == 0 && PlatformExamine(folder, &mark) == PLACE_FOLDER &&
        PlatformRemoveFolder(folder) == REMOVAL_FAILED)
        NoteFailure(left, folder);
    // The name stays on the record while the folder does.
    if (PlatformExamine(folder, &mark) == PLACE_MISSING)
        asideFolder[0] = 0;
}

// Whether full is the destination or a folder above it.
static int AtOrAbove(const char *full, const char *baseDir)
{
    size_t length = strlen(full);
    return strncmp(baseDir, full, length) == 0 &&
           (baseDir[length] == 0 || IsPathSeparator(baseDir[length]) ||
            (length > 0 && IsPathSeparator(full[length - 1])));
}

// The folders the run found in place that another installation made
// (entry names, or with fullPaths the destination and the folders above it):
// while a record of that installation is in the store it removes them;
// once it is gone they are this installation's to remove, when empty, the
// deepest first (entry names, then the destination and the folders above
// it). Those of an installation still recorded stay on the remaining
// record.
static void RemoveBorrowed(const char *baseDir, Leftovers *left, int fullPaths)
{
    const InstallRecord *own = &left->Own;
    long count = own->BorrowedCount;
    long *order = (long *)calloc((size_t)count + 1, sizeof *order);
    if (!order) {
        left->Listed = 0;
        return;
    }
    for (long i = 0; i < count; i++)
        order[i] = i;
    // Entry names below the destination first, deepest first; then the
    // full paths, longest (innermost) first.
    auto rank = [own](long i, int *full) {
        char id[RUN_ID_SIZE];
        const char *path = "";
        SplitRunValue(EntryName(&own->Borrowed, i), id, &path);
        *full = IsFullPath(path);
        return *full ? (long)strlen(path) : 100000L + Depth(path);
    };
    std::stable_sort(order, order + count, [&rank](long a, long b) {
        int fullA, fullB;
        return rank(a, &fullA) > rank(b, &fullB);
    });
    for (long i = 0; i < count; i++) {
        const char *value = EntryName(&own->Borrowed, order[i]);
        char id[RUN_ID_SIZE], path[2 * KVET_PATH_SIZE + 2];
        const char *name;
        PlaceMark mark;
        if (!SplitRunValue(value, id, &name) || IsFullPath(name) != fullPaths)
            continue;
        if (IdRecorded(&left->Stack, id)) {
            left->Listed &=
                AddEntry(&left->Remaining.Borrowed, &left->Remaining.BorrowedCount, value);
            continue;
        }
        int full = IsFullPath(name);
        if (full ? !AtOrAbove(name, baseDir)
                 : (EntryNameProblem(name) || !JoinPath(path, sizeof path, baseDir, name) ||
                    !ClearOfLinks(left, baseDir, name)))
            continue;
        const char *folder = full ? name : path;
        if (PlatformExamine(folder, &mark) == PLACE_FOLDER &&
            PlatformRemoveFolder(folder) == REMOVAL_NOT_EMPTY && !full)
            HandToBorrower(left, baseDir, name);
    }
    free(order);
}

// Removes the folders at or above the destination that the run made,
// innermost first, when they are empty; a link in their place is the
// user's. Those that stay go back to the remaining record, outermost first.
static void RemoveMadeFolders(const Profile *log, Leftovers *left)
{
    NumberedValue *values;
    long count = CollectNumbered(log, RECORD_MADE, &values);
    char path[KVET_PATH_SIZE];
    long kept = 0; // the outermost ones that stay
    for (long n = count - 1; n >= 0 && kept == 0; n--) {
        PlaceMark mark;
        if (values[n].Length >= sizeof path)
            continue;
        memcpy(path, values[n].Text, values[n].Length);
        path[values[n].Length] = 0;
        PlaceKind kind = PlatformExamine(path, &mark);
        if (kind == PLACE_MISSING)
            continue;
        PlatformRemoval removal =
            kind == PLACE_FOLDER ? PlatformRemoveFolder(path) : REMOVAL_FAILED;
        if (removal == REMOVAL_FAILED && kind == PLACE_FOLDER)
            NoteFailure(left, path);
        // One that stays holds the outer ones.
        if (removal == REMOVAL_FAILED || removal == REMOVAL_NOT_EMPTY)
            kept = kind == PLACE_FOLDER ? n + 1 : n;
    }
    for (long n = 0; n < kept; n++) {
        if (values[n].Length < sizeof path) {
            memcpy(path, values[n].Text, values[n].Length);
            path[values[n].Length] = 0;
            left->Listed &= AddEntry(&left->Remaining.Made, &left->Remaining.MadeCount, path);
        }
    }
    free(values);
}

// The record as it is now: read once, and acted on from these bytes. A
// missing record reads as empty.
static void LoadRecord(const char *path, Profile *log, char **data, size_t *size)
{
    if (!PlatformReadWholeFile(path, data, size)) {
        *data = NULL;
        *size = 0;
    }
    ProfileParse(log, *data ? *data : "", *size);
}

// The part of the record the release's copy holds: all before the first
// of the store's own sections (its check, or in an earlier version's
// record the release it came from).
static size_t CopyLength(const char *data, size_t size)
{
    size_t copy = size;
    for (const RecordPartInfo &part : RecordParts) {
        char opening[64];
        if (part.InReleaseCopy ||
            !FormatText(opening, sizeof opening, "\r\n[%s]\r\n", part.Section))
            continue;
        size_t length = strlen(opening);
        for (size_t at = 0; data && at + length <= copy; at++) {
            if (memcmp(data + at, opening, length) == 0) {
                copy = at;
                break;
            }
        }
    }
    return copy;
}

// The outcome of the removals: the record gone, or rewritten to hold what
// remains.
static void Finish(const UninstallRequest *request, const char *baseDir, const char *data,
                   size_t size, const Leftovers *left, UninstallOutcome *outcome)
{
    outcome->FilesKept = left->Kept;
    if (left->Failed == 0) {
        PlatformDeleteFile(request->RecordPath);
        DeleteReleaseCopy(request->ReleaseCopyPath, data, CopyLength(data, size));
        outcome->Result = UNINSTALL_DONE;
        if (left->Kept > 0)
            FormatText(outcome->Text, sizeof outcome->Text,
                       "Uninstalled; %ld changed files were kept, the first: %s", left->Kept,
                       left->FirstKept);
        else
            CopyText(outcome->Text, sizeof outcome->Text, "Successfully Uninstalled!");
        return;
    }
    // The record keeps only what remains, so that Uninstall can be run
    // again once the program holding a file is closed. When that record
    // cannot be made the whole one stays: a retry counts what is gone as
    // removed.
    if (left->Listed)
        WriteInstallLog(&left->Remaining, baseDir, request->RecordPath, request->ReleaseCopyPath);
    outcome->Result = UNINSTALL_LEFT_BEHIND;
    outcome->ItemsLeft = left->Failed;
    FormatText(outcome->Text, sizeof outcome->Text,
               "Uninstalled, but %ld items could not be removed; the first: %s", left->Failed,
               left->First);
}

static UninstallOutcome RunLocked(const UninstallRequest *request, const Profile *log,
                                  const char *baseDir, const char *data, size_t size)
{
    // Large: the remaining record and paths of a whole folder's length.
    Leftovers *left = (Leftovers *)calloc(1, sizeof *left);
    UninstallOutcome outcome;
    memset(&outcome, 0, sizeof outcome);
    if (!left) {
        outcome.Result = UNINSTALL_LEFT_BEHIND;
        CopyText(outcome.Text, sizeof outcome.Text, "Nothing was uninstalled: not enough memory");
        return outcome;
    }
    left->Listed = 1;
    // Without a destination every name would land under the root of the
    // current drive: only a missing record, which names nothing, comes
    // here without one (a record that names none is damaged).
    if (!ReadInstallRecord(log, &left->Own))
        left->Listed = 0;
    CopyText(left->Remaining.RunId, sizeof left->Remaining.RunId, left->Own.RunId);
    if (baseDir[0]) {
        // Another installation's record is read under its release's lock,
        // so that no run of it moves or writes that record meanwhile.
        if (left->Own.RunId[0])
            LoadStack(&left->Stack, baseDir, request->RecordPath, 1);
        RemoveFiles(log, baseDir, left);
        RemoveFolders(log, baseDir, left);
        RemoveBorrowed(baseDir, left, 0);
        RestoreOriginals(baseDir, left);
        RemoveBorrowed(baseDir, left, 1);
        RemoveMadeFolders(log, left);
    }
    // The others' records as the removals left them, before this one goes:
    // one that cannot be written still names what this run handed on or
    // removed, which its Uninstall finds gone or takes as the user's.
    EndStack(&left->Stack);
    Finish(request, baseDir, data, size, left, &outcome);
    FreeRecord(&left->Own);
    FreeRecord(&left->Remaining);
    free(left);
    return outcome;
}

int MakeUninstallRequest(UninstallRequest *request)
{
    memset(request, 0, sizeof *request);
    return LogPath[0] && CopyText(request->RecordPath, sizeof request->RecordPath, LogPath) &&
           CopyText(request->ReleaseCopyPath, sizeof request->ReleaseCopyPath, ReleaseLogPath);
}

// The record as an action on it reads it: its bytes, parsed, and the
// destination it names ("" for a missing record).
struct OpenedRecord {
    Profile Log;
    char *Data;
    size_t Size;
    char BaseDir[KVET_PATH_SIZE];
};

// Reads the record, refuses a damaged one and a protected destination,
// and takes the run's locks. Returns them, or NULL with the outcome that
// says why nothing is done.
static void *OpenRecord(const UninstallRequest *request, OpenedRecord *record,
                        UninstallOutcome *outcome)
{
    memset(outcome, 0, sizeof *outcome);
    record->BaseDir[0] = '\0';
    LoadRecord(request->RecordPath, &record->Log, &record->Data, &record->Size);
    // A damaged record is kept as it is, for someone to look at: acting
    // on part of it would report a success that is not one.
    RecordDamage damage =
        record->Data ? RecordDamageOf(record->Data, record->Size, &record->Log) : RECORD_WHOLE;
    if (damage != RECORD_WHOLE) {
        outcome->Result = UNINSTALL_DAMAGED;
        DamagedRecordText(damage, "removed", outcome->Text, sizeof outcome->Text);
        return NULL;
    }
    const RecordPartInfo *basePart = &RecordParts[RECORD_BASE_DIR];
    const ProfileKey *base = ProfileFindKey(&record->Log, basePart->Section, basePart->Key);
    if (base) {
        size_t length;
        const char *value = ProfileWholeValue(base, &length);
        if (length < sizeof record->BaseDir) {
            memcpy(record->BaseDir, value, length);
            record->BaseDir[length] = '\0';
        }
    }
    // A BaseDir that is a root or a folder of the system's or the user's
    // own is refused whole, however the record came to name it.
    char why[128];
    int held = 0;
    void *locks = NULL;
    if (record->BaseDir[0] && FolderIsProtected(record->BaseDir, why, sizeof why)) {
        outcome->Result = UNINSTALL_REFUSED;
        FormatText(outcome->Text, sizeof outcome->Text,
                   "Nothing was uninstalled: the log's folder %s is %s", record->BaseDir, why);
    } else if (!(locks = LockRun(record->BaseDir, &held))) {
        outcome->Result = UNINSTALL_BUSY;
        CopyText(outcome->Text, sizeof outcome->Text,
                 held ? ANOTHER_RUN_MESSAGE
                      : "Nothing was uninstalled: the installer's store cannot be used");
    }
    return locks;
}

static void CloseRecord(OpenedRecord *record)
{
    ProfileFree(&record->Log);
    free(record->Data);
}

// Whether the record's destination is not there at all. A missing record
// names none and has nothing to remove; a destination that cannot be
// looked at (a drive not ready) is not known to be gone.
static int DestinationGone(const OpenedRecord *record)
{
    PlaceMark mark;
    return record->BaseDir[0] && PlatformExamine(record->BaseDir, &mark) == PLACE_MISSING;
}

UninstallOutcome RunUninstall(const Host *host, const UninstallRequest *request)
{
    OpenedRecord record;
    UninstallOutcome outcome;
    void *locks = OpenRecord(request, &record, &outcome);
    if (locks && DestinationGone(&record)) {
        // Removing nothing from a folder that is not there is no success:
        // the person decides whether the installation is forgotten.
        outcome.Result = UNINSTALL_GONE;
        FormatText(outcome.Text, sizeof outcome.Text,
                   "The installation's folder %s is gone: nothing was removed", record.BaseDir);
    } else if (locks) {
        host->SetWaitCursor(host->Window, 1);
        outcome = RunLocked(request, &record.Log, record.BaseDir, record.Data, record.Size);
        host->SetWaitCursor(host->Window, 0);
    }
    UnlockRun(locks);
    if (locks && outcome.Result == UNINSTALL_DONE)
        UnlistInstallation(StoreFolder);
    CloseRecord(&record);
    return outcome;
}

UninstallOutcome ForgetInstallation(const UninstallRequest *request)
{
    OpenedRecord record;
    UninstallOutcome outcome;
    void *locks = OpenRecord(request, &record, &outcome);
    // Looked at again under the locks: the folder may be back since the
    // question was asked.
    if (locks && !DestinationGone(&record) && record.BaseDir[0]) {
        outcome.Result = UNINSTALL_REFUSED;
        FormatText(outcome.Text, sizeof outcome.Text,
                   "Nothing was forgotten: the installation's folder %s is there again",
                   record.BaseDir);
    } else if (locks) {
        // A missing record leaves nothing to forget but the entry.
        PlatformDeleteFile(request->RecordPath);
        if (record.Data)
            DeleteReleaseCopy(request->ReleaseCopyPath, record.Data,
                              CopyLength(record.Data, record.Size));
        outcome.Result = UNINSTALL_DONE;
        FormatText(outcome.Text, sizeof outcome.Text,
                   "The installation%s%s is forgotten: its record and its entry in the list of "
                   "programs are removed",
                   record.BaseDir[0] ? " in " : "", record.BaseDir);
    }
    UnlockRun(locks);
    if (locks && outcome.Result == UNINSTALL_DONE)
        UnlistInstallation(StoreFolder);
    CloseRecord(&record);
    return outcome;
}
