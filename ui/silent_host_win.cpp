// The host functions of a run without a window; see silent_host_win.h.
#include "ui/silent_host_win.h"

#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "common/state.h"
#include "common/text.h"
#include "platform/platform.h"

static int Active;
static HANDLE LogFile = INVALID_HANDLE_VALUE;
static int DeleteArchives;
static int UninstallOffered;
// The status last written: the engine sets the same one for every entry
// of a volume, and a failure's box repeats its status.
static char LoggedStatus[KVET_STATUS_SIZE];

int StartSilentHost(const char *logFile, int deleteArchives)
{
    if (logFile[0]) {
        LogFile = CreateFileA(logFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (LogFile == INVALID_HANDLE_VALUE)
            return 0;
    }
    Active = 1;
    DeleteArchives = deleteArchives;
    UninstallOffered = 0;
    LoggedStatus[0] = '\0';
    return 1;
}

void EndSilentHost(void)
{
    if (LogFile != INVALID_HANDLE_VALUE)
        CloseHandle(LogFile);
    LogFile = INVALID_HANDLE_VALUE;
    Active = 0;
}

int SilentHostActive(void)
{
    return Active;
}

static void WriteLogBytes(const char *text, size_t length)
{
    DWORD written;
    WriteFile(LogFile, text, (DWORD)length, &written, NULL);
}

// The time, the text and the line end are written one after the other, so
// that a line of any length goes whole.
static void WriteLogLine(const char *text)
{
    if (LogFile == INVALID_HANDLE_VALUE)
        return;
    SYSTEMTIME now;
    char stamp[32];
    GetLocalTime(&now);
    FormatText(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth,
               now.wDay, now.wHour, now.wMinute, now.wSecond);
    WriteLogBytes(stamp, strlen(stamp));
    WriteLogBytes(text, strlen(text));
    WriteLogBytes("\r\n", 2);
}

void SilentLog(const char *format, ...)
{
    // Every line names at most a few paths and a status.
    char line[2 * KVET_STATUS_SIZE];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (written < 0 || (size_t)written >= sizeof line)
        FormatText(line, sizeof line, "(a line of %d characters could not be formed: %s)",
                   written, format);
    WriteLogLine(line);
}

int SilentUninstallOffered(void)
{
    return UninstallOffered;
}

void SilentShowStatus(void)
{
    if (strcmp(LoggedStatus, StatusText) == 0)
        return;
    memcpy(LoggedStatus, StatusText, sizeof LoggedStatus);
    WriteLogLine(StatusText);
}

void SilentMessage(const char *text, const char *caption)
{
    if (strcmp(text, LoggedStatus) != 0)
        SilentLog("%s: %s", caption, text);
}

int SilentAskOkCancel(const char *text, const char *caption)
{
    SilentLog("%s: %s: nobody can answer, so Cancel", caption, text);
    return 0;
}

int SilentDeleteArchivesTicked(void)
{
    return DeleteArchives;
}

void SilentEnableUninstall(int enabled)
{
    UninstallOffered = enabled;
}
