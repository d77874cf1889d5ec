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
#include "install/install_log.h"
#include "install/programs_list.h"
#include "install/safe_folders.h"
#include "install/store.h"
#include "platform/codepage.h"
#include "platform/platform.h"

// The values of keys "0", "1", ... of a section, as reading key n one after
// the other finds them: the first key of each number in the first section of
// that name, up to the first number missing or empty. Read whole, never cut.
struct NumberedValue {
    const char *Text;
    size_t Length;
};

static long CollectNumbered(const Profile *log, const char *section, NumberedValue **values)
{
    const ProfileSection *found = ProfileFindSection(log, section);
    *values = NULL;
    if (!found || found->KeyCount == 0)
        return 0;
    NumberedValue *byNumber = (NumberedValue *)calloc(found->KeyCount, sizeof *byNumber);
    if (!byNumber)
        return 0;
    for (size_t i = 0; i < found->KeyCount; i++) {
        const ProfileKey *key = &log->Keys[found->FirstKey + i];
        size_t number = 0;
        if (key->NameLength == 0 || key->NameLength > 18 || (key->Name[0] == '0' && key->NameLength > 1))
            continue;
        size_t d;
        for (d = 0; d < key->NameLength && key->Name[d] >= '0' && key->Name[d] <= '9'; d++)
            number = number * 10 + (size_t)(key->Name[d] - '0');
        // Numbers past the key count cannot be part of an unbroken run.
        if (d != key->NameLength || number >= found->KeyCount || byNumber[number].Text)
            continue;
        byNumber[number].Text = ProfileWholeValue(key, &byNumber[number].Length);
    }
    long count = 0;
    while ((size_t)count < found->KeyCount && byNumber[count].Text && byNumber[count].Length > 0)
        count++;
    *values = byNumber;
    return count;
}

// Copies a logged name into name (KVET_PATH_SIZE) and joins it under the
// destination, or refuses (returns 0) when the name is not a plain relative
// path or the whole path does not fit.
static int JoinLogged(char *path, size_t size, char *name, const char *baseDir,
                      const NumberedValue *value)
{
    if (value->Length >= KVET_PATH_SIZE)
        return 0;
    memcpy(name, value->Text, value->Length);
    name[value->Length] = '\0';
    if (EntryNameProblem(name))
        return 0;
    return JoinPath(path, size, baseDir, name);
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
// and whether every name that remains made it into the tables.
struct Leftovers {
    long Failed;
    char First[2 * KVET_PATH_SIZE + 2];
    int Listed;
};

// The status line names the first failed path whole.
static_assert(sizeof(Leftovers::First) + 96 <= KVET_STATUS_SIZE, "status too small");

static void NoteFailure(Leftovers *left, const char *path)
{
    if (left->Failed++ == 0)
        CopyText(left->First, sizeof left->First, path);
}

// Removes the recorded files; those that stay go to FileTable in log order.
static void RemoveFiles(const Profile *log, const char *baseDir, Leftovers *left)
{
    char name[KVET_PATH_SIZE], path[2 * KVET_PATH_SIZE + 2];
    NumberedValue *values;
    long count = CollectNumbered(log, LOG_SECTION_FILES, &values);
    for (long n = 0; n < count; n++) {
        if (!JoinLogged(path, sizeof path, name, baseDir, &values[n]))
            continue;
        if (PlatformRemoveFile(path) == REMOVAL_FAILED) {
            NoteFailure(left, path);
            left->Listed &= AddEntry(&FileTable, &FileCount, name);
        }
    }
    free(values);
}

// Removes the recorded folders deepest first, whatever order the archive
// listed them in, so that children go before their parents. A folder that
// still holds something (the user's own files) is kept, not failed; both
// go to DirTable, which the log writer writes reversed.
static void RemoveFolders(const Profile *log, const char *baseDir, Leftovers *left)
{
    char path[2 * KVET_PATH_SIZE + 2];
    NumberedValue *values;
    long count = CollectNumbered(log, LOG_SECTION_DIRS, &values);
    RecordedFolder *folders = (RecordedFolder *)calloc((size_t)count + 1, sizeof *folders);
    long *order = (long *)calloc((size_t)count + 1, sizeof *order);
    long folderCount = 0;
    if (!folders || !order)
        left->Listed = 0;
    for (long n = 0; folders && order && n < count; n++) {
        RecordedFolder *folder = &folders[folderCount];
        if (JoinLogged(path, sizeof path, folder->Name, baseDir, &values[n])) {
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
        folder->Outcome = PlatformRemoveFolder(path);
        if (folder->Outcome == REMOVAL_FAILED)
            NoteFailure(left, path);
    }
    for (long n = folderCount - 1; n >= 0; n--) {
        if (folders[n].Outcome == REMOVAL_FAILED || folders[n].Outcome == REMOVAL_NOT_EMPTY)
            left->Listed &= AddEntry(&DirTable, &DirCount, folders[n].Name);
    }
    free(order);
    free(folders);
}

// The record as it is now: read once, and acted on from these bytes. A
// missing record reads as empty.
static void LoadRecord(Profile *log, char **data, size_t *size)
{
    if (!PlatformReadWholeFile(LogPath, data, size)) {
        *data = NULL;
        *size = 0;
    }
    ProfileParse(log, *data ? *data : "", *size);
}

// The part of the record the release's copy holds: all but the release it
// came from, which the store's record adds at its end.
static size_t CopyLength(const char *data, size_t size)
{
    static const char release[] = "\r\n[" LOG_SECTION_RELEASE "]\r\n";
    for (size_t at = 0; data && at + sizeof release - 1 <= size; at++) {
        if (memcmp(data + at, release, sizeof release - 1) == 0)
            return at;
    }
    return size;
}

static UninstallOutcome RunLocked(const Profile *log, const char *baseDir, const char *data,
                                  size_t size)
{
    Leftovers left = {0, "", 1};
    UninstallOutcome outcome;
    memset(&outcome, 0, sizeof outcome);
    // The tables collect what remains, for the rewritten record.
    StartEntryTables();
    // Without a destination every name would land under the root of the
    // current drive: such a record removes nothing but itself.
    if (baseDir[0]) {
        RemoveFiles(log, baseDir, &left);
        RemoveFolders(log, baseDir, &left);
    }
    if (left.Failed == 0) {
        PlatformDeleteFile(LogPath);
        DeleteReleaseCopy(data, CopyLength(data, size));
        outcome.Result = UNINSTALL_DONE;
        CopyText(outcome.Text, sizeof outcome.Text, "Successfully Uninstalled!");
        return outcome;
    }
    // The record keeps only what remains, so that Uninstall can be run
    // again once the program holding a file is closed. When that record
    // cannot be made the whole one stays: a retry counts what is gone as
    // removed.
    if (left.Listed)
        WriteInstallLog(baseDir);
    outcome.Result = UNINSTALL_LEFT_BEHIND;
    outcome.ItemsLeft = left.Failed;
    FormatText(outcome.Text, sizeof outcome.Text,
               "Uninstalled, but %ld items could not be removed; the first: %s", left.Failed,
               left.First);
    return outcome;
}

UninstallOutcome RunUninstall(void)
{
    Profile log;
    char baseDir[KVET_PATH_SIZE] = "";
    char *data;
    size_t size;
    UninstallOutcome outcome;
    memset(&outcome, 0, sizeof outcome);

    LoadRecord(&log, &data, &size);
    const ProfileKey *base = ProfileFindKey(&log, LOG_SECTION_BASE_DIR, LOG_BASE_DIR_KEY);
    if (base) {
        size_t length;
        const char *value = ProfileWholeValue(base, &length);
        if (length < sizeof baseDir) {
            memcpy(baseDir, value, length);
            baseDir[length] = '\0';
        }
    }
    // A BaseDir that is a root or a folder of the system's or the user's
    // own is refused whole, however the record came to name it.
    char why[128];
    int held = 0;
    void *locks = NULL;
    if (baseDir[0] && FolderIsProtected(baseDir, why, sizeof why)) {
        outcome.Result = UNINSTALL_REFUSED;
        FormatText(outcome.Text, sizeof outcome.Text,
                   "Nothing was uninstalled: the log's folder %s is %s", baseDir, why);
    } else if (!(locks = LockRun(baseDir, &held))) {
        outcome.Result = UNINSTALL_BUSY;
        CopyText(outcome.Text, sizeof outcome.Text,
                 held ? ANOTHER_RUN_MESSAGE
                      : "Nothing was uninstalled: the installer's store cannot be used");
    } else {
        outcome = RunLocked(&log, baseDir, data, size);
        UnlockRun(locks);
        if (outcome.Result == UNINSTALL_DONE)
            UnlistInstallation();
    }
    ProfileFree(&log);
    free(data);
    return outcome;
}
