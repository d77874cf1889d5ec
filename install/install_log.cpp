// Installation log writer; see install_log.h.
#include "install/install_log.h"

#include <stdlib.h>
#include <string.h>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/trust.h"
#include "platform/platform.h"

// A growing text buffer for the log.
struct LogText {
    char *Data;
    size_t Size, Capacity;
    int Failed;
};

static void Append(LogText *log, const char *text, size_t length)
{
    if (log->Failed)
        return;
    if (log->Size + length + 1 > log->Capacity) {
        size_t capacity = log->Capacity ? log->Capacity : 4096;
        while (log->Size + length + 1 > capacity)
            capacity *= 2;
        char *grown = (char *)realloc(log->Data, capacity);
        if (!grown) {
            log->Failed = 1;
            return;
        }
        log->Data = grown;
        log->Capacity = capacity;
    }
    memcpy(log->Data + log->Size, text, length);
    log->Size += length;
    log->Data[log->Size] = '\0';
}

static void AppendText(LogText *log, const char *text)
{
    Append(log, text, strlen(text));
}

// A value that would lose a blank or its quotes to the reader is written
// inside one more pair of double quotes, which the reader removes again.
static void AppendEntry(LogText *log, long key, const char *value)
{
    char number[24];
    size_t length = strlen(value), where;
    ProfileValueChange change = ProfileValueChangeOf(value, length, &where);
    if (change == PROFILE_VALUE_ENDS_EARLY) {
        log->Failed = 1; // cannot stand on one line; never produced by a run
        return;
    }
    int quote = change != PROFILE_VALUE_KEPT;
    FormatText(number, sizeof number, "%ld=", key);
    AppendText(log, number);
    if (quote)
        AppendText(log, "\"");
    Append(log, value, length);
    if (quote)
        AppendText(log, "\"");
    AppendText(log, "\r\n");
}

int FormatInstallLog(const char *destination, char **text, size_t *size)
{
    LogText log = {NULL, 0, 0, 0};
    AppendText(&log, "");
    if (FileCount > 0) {
        AppendText(&log, "[" LOG_SECTION_FILES "]\r\n");
        for (long i = FileCount - 1; i >= 0; i--)
            AppendEntry(&log, i, FileTable.Slots[i]);
    }
    if (DirCount > 0) {
        AppendText(&log, log.Size ? "\r\n[" LOG_SECTION_DIRS "]\r\n" : "[" LOG_SECTION_DIRS "]\r\n");
        for (long j = 0; j < DirCount; j++)
            AppendEntry(&log, j, DirTable.Slots[DirCount - 1 - j]);
    }
    AppendText(&log, log.Size ? "\r\n[" LOG_SECTION_BASE_DIR "]\r\n" : "[" LOG_SECTION_BASE_DIR "]\r\n");
    AppendEntry(&log, 0, destination);
    if (log.Failed) {
        free(log.Data);
        return 0;
    }
    *text = log.Data;
    *size = log.Size;
    return 1;
}

int WriteLogFile(const char *path, const char *destination)
{
    char temporary[KVET_PATH_SIZE + 8];
    char *text;
    size_t size;
    int ok = 0;

    if (FormatInstallLog(destination, &text, &size)) {
        // The record of these very bytes goes in before they replace the
        // log: a crash between the two steps leaves either log trusted.
        if (FormatText(temporary, sizeof temporary, "%s.new", path) &&
            PlatformWriteWholeFile(temporary, text, size)) {
            ok = RecordLogBytes(path, text, size) && PlatformReplaceFile(temporary, path);
            if (!ok) {
                PlatformDeleteFile(temporary);
                CheckLogTrust(path); // settles the record on the log that stayed
            }
        }
        free(text);
    }
    return ok;
}

// The log of the same release in its other place, if LogPath is one of the
// two places.
static const char *OtherLogPlace(void)
{
    if (strcmp(LogPath, ReleaseLogPath) == 0)
        return FallbackLogPath;
    if (strcmp(LogPath, FallbackLogPath) == 0)
        return ReleaseLogPath;
    return "";
}

int FindInstallLog(int *untrusted)
{
    const char *places[] = {ReleaseLogPath, FallbackLogPath};
    int found = 0, ignored = 0;
    for (size_t i = 0; !found && i < sizeof places / sizeof places[0]; i++) {
        LogTrust trust = places[i][0] ? CheckLogTrust(places[i]) : LOG_ABSENT;
        if (trust == LOG_TRUSTED)
            found = CopyText(LogPath, sizeof LogPath, places[i]);
        ignored |= trust == LOG_UNTRUSTED;
    }
    if (untrusted)
        *untrusted = ignored;
    return found;
}

// Whether a log can be written at path: no folder in its way, no log there
// that is not trusted (never replaced), and a file can be created beside it
// (the writer's temporary file, removed again).
static int CanHoldLog(const char *path)
{
    char temporary[KVET_PATH_SIZE + 8];
    if (!path[0] || PlatformIsFolder(path) || CheckLogTrust(path) == LOG_UNTRUSTED ||
        !FormatText(temporary, sizeof temporary, "%s.new", path) ||
        !PlatformWriteWholeFile(temporary, "", 0))
        return 0;
    PlatformDeleteFile(temporary);
    return 1;
}

int ChooseLogPlace(void)
{
    if (CanHoldLog(ReleaseLogPath)) {
        CopyText(LogPath, sizeof LogPath, ReleaseLogPath);
        return 1;
    }
    if (FallbackLogPath[0]) {
        PlatformCreateFoldersFor(FallbackLogPath);
        if (CanHoldLog(FallbackLogPath)) {
            CopyText(LogPath, sizeof LogPath, FallbackLogPath);
            return 1;
        }
    }
    LogPath[0] = '\0';
    return 0;
}

int WriteInstallLog(const char *destination)
{
    int ok = LogPath[0] && WriteLogFile(LogPath, destination);
    // One log per release: the other place's copy is an older installation
    // this one replaces, when this computer wrote it.
    const char *other = OtherLogPlace();
    if (ok && other[0] && CheckLogTrust(other) == LOG_TRUSTED && PlatformDeleteFile(other))
        ForgetLogRecord(other);
    return ok;
}
