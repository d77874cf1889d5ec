// Installation log writer; see install_log.h.
#include "install/install_log.h"

#include <stdlib.h>
#include <string.h>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/store.h"
#include "platform/platform.h"

// A growing text buffer for the log.
struct LogText {
    char *Data;
    size_t Size, Capacity;
    int Failed;
};

// Room for more bytes and a terminator at the end of the text: where they
// go, or NULL once memory ran out. A line is put together in place: the log
// of a large set has hundreds of thousands of them.
static char *Reserve(LogText *log, size_t more)
{
    if (log->Failed)
        return NULL;
    if (more >= (size_t)-1 - log->Size - 1) {
        log->Failed = 1;
        return NULL;
    }
    if (log->Size + more + 1 > log->Capacity) {
        size_t capacity = log->Capacity ? log->Capacity : 4096;
        while (log->Size + more + 1 > capacity)
            capacity *= 2;
        char *grown = (char *)realloc(log->Data, capacity);
        if (!grown) {
            log->Failed = 1;
            return NULL;
        }
        log->Data = grown;
        log->Capacity = capacity;
    }
    return log->Data + log->Size;
}

static void Append(LogText *log, const char *text, size_t length)
{
    char *at = Reserve(log, length);
    if (!at)
        return;
    memcpy(at, text, length);
    log->Size += length;
    log->Data[log->Size] = '\0';
}

static void AppendText(LogText *log, const char *text)
{
    Append(log, text, strlen(text));
}

// One KEY=VALUE line. A value that would lose a blank or its quotes to the
// reader is written inside one more pair of double quotes, which the reader
// removes again.
static void AppendLine(LogText *log, const char *key, size_t keyLength, const char *value)
{
    size_t length = strlen(value), where;
    ProfileValueChange change = ProfileValueChangeOf(value, length, &where);
    if (change == PROFILE_VALUE_ENDS_EARLY) {
        log->Failed = 1; // cannot stand on one line; never produced by a run
        return;
    }
    size_t quotes = change != PROFILE_VALUE_KEPT ? 1 : 0;
    char *at = Reserve(log, keyLength + length + 2 * quotes + 3);
    if (!at)
        return;
    char *start = at;
    memcpy(at, key, keyLength);
    at += keyLength;
    *at++ = '=';
    if (quotes)
        *at++ = '"';
    memcpy(at, value, length);
    at += length;
    if (quotes)
        *at++ = '"';
    *at++ = '\r';
    *at++ = '\n';
    *at = '\0';
    log->Size += (size_t)(at - start);
}

static void AppendKey(LogText *log, const char *key, const char *value)
{
    AppendLine(log, key, strlen(key), value);
}

static void AppendEntry(LogText *log, long key, const char *value)
{
    char number[24];
    AppendLine(log, number, FormatNumber((unsigned long long)key, number), value);
}

static void AppendSection(LogText *log, const char *name)
{
    AppendText(log, log->Size ? "\r\n[" : "[");
    AppendText(log, name);
    AppendText(log, "]\r\n");
}

// What puts the destination back as it was, for the store's record only.
static void AppendPlaces(LogText *log)
{
    FileMark mark;
    char text[FILE_MARK_TEXT_SIZE];
    int marked = 0;
    for (long i = FileCount - 1; i >= 0; i--) {
        if (!FileMarkOf(i, &mark))
            continue;
        if (!marked++)
            AppendSection(log, LOG_SECTION_MARKS);
        FormatFileMark(&mark, text);
        AppendEntry(log, i, text);
    }
    if (AsideFolder[0] || MovedCount > 0) {
        AppendSection(log, LOG_SECTION_REPLACED);
        AppendKey(log, LOG_REPLACED_FOLDER_KEY, AsideFolder);
        for (long i = 0; i < MovedCount; i++)
            AppendEntry(log, MovedPlaces[i].Number, MovedPlaces[i].Name);
    }
    if (MadeCount > 0) {
        AppendSection(log, LOG_SECTION_MADE);
        for (long i = 0; i < MadeCount; i++)
            AppendEntry(log, i, EntryName(&MadeTable, i));
    }
}

// The log text, with the release it came from and what puts the
// destination back for the store's record; *copySize is the length of the
// part the release's copy holds.
static int FormatLog(const char *destination, int withRelease, char **text, size_t *size,
                     size_t *copySize)
{
    LogText log = {NULL, 0, 0, 0};
    // Room for the usual record at once, rather than doubled into: each
    // line is its name, its number and three more bytes, and each file
    // has a mark line of about 30 bytes as well.
    char number[24];
    size_t digits =
        FormatNumber((unsigned long long)(FileCount > DirCount ? FileCount : DirCount), number);
    Reserve(&log, EntryTableBytes(&FileTable, FileCount) + EntryTableBytes(&DirTable, DirCount) +
                      (size_t)(FileCount + DirCount) * (digits + 3) +
                      (withRelease ? (size_t)FileCount * (digits + 30) : 0) + 4096);
    AppendText(&log, "");
    if (FileCount > 0) {
        AppendSection(&log, LOG_SECTION_FILES);
        for (long i = FileCount - 1; i >= 0; i--)
            AppendEntry(&log, i, EntryName(&FileTable, i));
    }
    if (DirCount > 0) {
        AppendSection(&log, LOG_SECTION_DIRS);
        for (long j = 0; j < DirCount; j++)
            AppendEntry(&log, j, EntryName(&DirTable, DirCount - 1 - j));
    }
    AppendSection(&log, LOG_SECTION_BASE_DIR);
    AppendKey(&log, LOG_BASE_DIR_KEY, destination);
    *copySize = log.Size;
    if (withRelease) {
        AppendSection(&log, LOG_SECTION_RELEASE);
        AppendKey(&log, LOG_RELEASE_FOLDER_KEY, SourceDir);
        AppendKey(&log, LOG_RELEASE_NAME_KEY, SetupSettings.ReleaseName);
        AppendPlaces(&log);
    }
    if (log.Failed) {
        free(log.Data);
        return 0;
    }
    *text = log.Data;
    *size = log.Size;
    return 1;
}

int FormatInstallLog(const char *destination, char **text, size_t *size)
{
    size_t copySize;
    return FormatLog(destination, 0, text, size, &copySize);
}

int FindInstallLog(void)
{
    return LogPath[0] && PlatformFileReadable(LogPath);
}

int WriteInstallLog(const char *destination)
{
    char *text;
    size_t size, copySize;
    if (!FormatLog(destination, 1, &text, &size, &copySize))
        return 0;
    // The copy is the record's beginning.
    int ok = WriteRecord(text, size);
    if (ok)
        WriteReleaseCopy(text, copySize);
    free(text);
    return ok;
}
