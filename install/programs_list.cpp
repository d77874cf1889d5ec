// The installation's entry in the list of programs; see programs_list.h.
#include "install/programs_list.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "common/formats.h"
#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/install_log.h"
#include "install/same_place.h"
#include "install/store.h"
#include "platform/platform.h"

// The last component of folder, whatever separator ends it.
static const char *LastComponent(const char *folder, size_t *length)
{
    size_t end = strlen(folder);
    while (end > 0 && IsPathSeparator(folder[end - 1]))
        end--;
    size_t start = end;
    while (start > 0 && !IsPathSeparator(folder[start - 1]))
        start--;
    *length = end - start;
    return folder + start;
}

int ProgramEntryKey(const char *storeFolder, char *key, size_t size)
{
    size_t length;
    unsigned long number;
    const char *name = LastComponent(storeFolder, &length);
    if (!InstallationNameIs(name, length, &number))
        return 0;
    // An earlier installation's number follows the digits as in its
    // folder's name.
    return FormatText(key, size, "%s\\%s%.*s%.*s", PROGRAMS_LIST_KEY, PROGRAM_ENTRY_PREFIX,
                      PROGRAM_ENTRY_ID_DIGITS, name, (int)(length - DIGEST_HEX_LENGTH),
                      name + DIGEST_HEX_LENGTH);
}

int StoreIdentityOf(const char *folder, char *identity)
{
    char own[KVET_PATH_SIZE];
    PlaceKey place;
    unsigned long number;
    if (!MakePlaceKey(folder, &place))
        return 0;
    // The folder's last name in its long form, in the case the key folds
    // to; an installation's name is written in lower case.
    const wchar_t *end = place.Text + place.Length, *name = end;
    while (name > place.Text && name[-1] != L'\\')
        name--;
    size_t length = (size_t)(end - name);
    if (length == 0 || length >= INSTALLATION_NAME_SIZE)
        return 0;
    for (size_t i = 0; i < length; i++) {
        wchar_t c = name[i];
        if (c >= L'A' && c <= L'F')
            c = (wchar_t)(c - L'A' + L'a');
        if (c > 0x7F)
            return 0;
        identity[i] = (char)c;
    }
    identity[length] = '\0';
    // The store's folder of that name must be the very folder, by the file
    // system's identity: another drive letter, a share or a link to it is
    // the same, a folder of that name elsewhere is not.
    return InstallationNameIs(identity, length, &number) &&
           InstallationFolder(identity, own, sizeof own) && PathsAreSamePlace(folder, own);
}

static int InStore(const char *name, char *path, size_t size)
{
    return StoreFolder[0] && JoinPath(path, size, StoreFolder, name);
}

int FolderHoldsInstallation(const char *folder)
{
    char path[KVET_PATH_SIZE];
    return folder[0] && ((JoinPath(path, sizeof path, folder, STORE_RECORD_NAME) &&
                          PlatformFileReadable(path)) ||
                         (JoinPath(path, sizeof path, folder, STORE_JOURNAL_NAME) &&
                          PlatformFileReadable(path)));
}

int StoreHoldsInstallation(void)
{
    return FolderHoldsInstallation(StoreFolder);
}

static unsigned long Kilobytes(unsigned long long bytes)
{
    unsigned long long kilobytes = (bytes + 1023) / 1024;
    // The value is 32 bits wide.
    return kilobytes > 0xFFFFFFFFull ? 0xFFFFFFFFul : (unsigned long)kilobytes;
}

// The values that say what the entry is and what its commands run (the
// kept copy at kept): written whenever the entry is put right.
static int WriteOwnValues(const char *key, const char *kept, const char *releaseName,
                          const char *destination)
{
    char interactive[KVET_PATH_SIZE + 4], quiet[KVET_PATH_SIZE + 8];
    char unnamed[KVET_PATH_SIZE + 32];
    // Windows leaves an entry without a name out of the list: a release
    // that has none is named by where it went.
    if (!releaseName[0]) {
        if (!FormatText(unnamed, sizeof unnamed, "KVET installation in %s", destination))
            return 0;
        releaseName = unnamed;
    }
    if (!FormatText(interactive, sizeof interactive, "\"%s\"", kept) ||
        !FormatText(quiet, sizeof quiet, "\"%s\" /U", kept))
        return 0;
    return PlatformSetUserText(key, ENTRY_DISPLAY_NAME, releaseName) &&
           PlatformSetUserText(key, ENTRY_INSTALL_LOCATION, destination) &&
           PlatformSetUserText(key, ENTRY_UNINSTALL_STRING, interactive) &&
           PlatformSetUserText(key, ENTRY_QUIET_UNINSTALL_STRING, quiet) &&
           PlatformSetUserText(key, ENTRY_DISPLAY_ICON, kept) &&
           PlatformSetUserNumber(key, ENTRY_NO_MODIFY, 1) &&
           PlatformSetUserNumber(key, ENTRY_NO_REPAIR, 1);
}

// Every value of the entry, its size and today's date with them.
static int WriteEntry(const char *key, const char *kept, const char *releaseName,
                      const char *destination, unsigned long long bytes)
{
    char date[16];
    time_t now = time(NULL);
    const struct tm *today = localtime(&now);
    return today &&
           FormatText(date, sizeof date, "%04d%02d%02d", today->tm_year + 1900,
                      today->tm_mon + 1, today->tm_mday) &&
           WriteOwnValues(key, kept, releaseName, destination) &&
           PlatformSetUserNumber(key, ENTRY_ESTIMATED_SIZE, Kilobytes(bytes)) &&
           PlatformSetUserText(key, ENTRY_INSTALL_DATE, date);
}

int ListInstallation(const char *releaseName, const char *destination)
{
    char key[KVET_PATH_SIZE], kept[KVET_PATH_SIZE];
    if (!ProgramEntryKey(StoreFolder, key, sizeof key) ||
        !InStore(KEPT_PROGRAM_NAME, kept, sizeof kept))
        return 0;
    int copied = PlatformCopyOwnProgram(kept);
    return WriteEntry(key, kept, releaseName, destination, 0) && copied;
}

// The entry and the kept copy of folder's installation go.
static void Unlist(const char *folder)
{
    char path[KVET_PATH_SIZE];
    if (JoinPath(path, sizeof path, folder, KEPT_PROGRAM_NAME))
        PlatformDeleteFile(path);
    if (ProgramEntryKey(folder, path, sizeof path))
        PlatformDeleteUserKey(path);
}

void EndListedRun(unsigned long long bytesInstalled)
{
    char key[KVET_PATH_SIZE];
    // The run still holds the folder's lock: the folder stays.
    if (!StoreHoldsInstallation())
        Unlist(StoreFolder);
    else if (ProgramEntryKey(StoreFolder, key, sizeof key) && PlatformUserKeyExists(key))
        PlatformSetUserNumber(key, ENTRY_ESTIMATED_SIZE, Kilobytes(bytesInstalled));
}

void UnlistInstallation(const char *folder)
{
    char path[KVET_PATH_SIZE];
    if (!folder[0])
        return;
    Unlist(folder);
    // Its release's description goes with it: no start finds it again.
    if (JoinPath(path, sizeof path, folder, STORE_DESCRIPTION_NAME))
        PlatformDeleteFile(path);
    if (JoinPath(path, sizeof path, folder, STORE_LOCK_NAME))
        PlatformDeleteFile(path);
    PlatformRemoveDirectory(folder);
}

// The bytes of the recorded files that are on disk under destination.
static unsigned long long RecordedBytes(const Profile *record, const char *destination)
{
    const ProfileSection *files = ProfileFindSection(record, RecordParts[RECORD_FILES].Section);
    unsigned long long total = 0;
    for (size_t i = 0; files && destination[0] && i < files->KeyCount; i++) {
        char name[KVET_PATH_SIZE], path[2 * KVET_PATH_SIZE];
        size_t length, got;
        unsigned long long size;
        unsigned char head[1];
        const char *value = ProfileWholeValue(&record->Keys[files->FirstKey + i], &length);
        if (length >= sizeof name)
            continue;
        memcpy(name, value, length);
        name[length] = '\0';
        if (JoinPath(path, sizeof path, destination, name) &&
            PlatformReadFileAt(path, 0, head, sizeof head, &got, &size))
            total += size;
    }
    return total;
}

int RelistInstallation(const char *folder)
{
    char key[KVET_PATH_SIZE], kept[KVET_PATH_SIZE], record[KVET_PATH_SIZE];
    if (!folder[0] || !ProgramEntryKey(folder, key, sizeof key) ||
        !JoinPath(kept, sizeof kept, folder, KEPT_PROGRAM_NAME) ||
        !JoinPath(record, sizeof record, folder, STORE_RECORD_NAME) ||
        !PlatformFileReadable(record))
        return 0;
    int written = 0;
    if (!PlatformFileReadable(kept))
        written = PlatformCopyOwnProgram(kept);
    Profile log;
    char *data;
    size_t size;
    char name[KVET_TEXT_SIZE], destination[KVET_TEXT_SIZE];
    if (!PlatformReadWholeFile(record, &data, &size))
        return written;
    ProfileParse(&log, data, size);
    ReadRecordValue(&log, RECORD_RELEASE_NAME, name, sizeof name);
    ReadRecordValue(&log, RECORD_BASE_DIR, destination, sizeof destination);
    // The values KVET owns are written as the record says, whatever a
    // registry file made of them; a missing entry is made whole, its size
    // counted from the recorded files on disk.
    if (PlatformUserKeyExists(key))
        WriteOwnValues(key, kept, name, destination);
    else
        written = WriteEntry(key, kept, name, destination, RecordedBytes(&log, destination));
    ProfileFree(&log);
    free(data);
    return written;
}
