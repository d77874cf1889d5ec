// The host functions of a run without a window; see silent_host_win.h.
#include "ui/silent_host_win.h"

#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "common/state.h"
#include "common/text.h"
#include "platform/platform.h"

static HANDLE LogFile = INVALID_HANDLE_VALUE;
// The status last written: the engine sets the same one for every entry
// of a volume.
static char LoggedStatus[KVET_STATUS_SIZE];

int StartSilentLog(const char *logFile)
{
    LoggedStatus[0] = '\0';
    if (!logFile[0])
        return 1;
    LogFile = CreateFileA(logFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    return LogFile != INVALID_HANDLE_VALUE;
}

void EndSilentLog(void)
{
    if (LogFile != INVALID_HANDLE_VALUE)
        CloseHandle(LogFile);
    LogFile = INVALID_HANDLE_VALUE;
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

static void SilentShowStatus(void *, const char *text)
{
    if (strcmp(LoggedStatus, text) == 0)
        return;
    CopyText(LoggedStatus, sizeof LoggedStatus, text);
    WriteLogLine(text);
}

static void SilentNothing(void *) {}
static void SilentNoProgress(void *, long) {}
static void SilentNoCursor(void *, int) {}

static int SilentAskOkCancel(void *, const char *text, const char *caption)
{
    SilentLog("%s: %s: nobody can answer, so Cancel", caption, text);
    return 0;
}

static int SilentRunCommand(void *, const char *commandLine)
{
    unsigned long status;
    SilentLog("Running: %s", commandLine);
    if (!PlatformRunAndWait(commandLine, &status)) {
        SilentLog("It could not be started");
        return -1;
    }
    SilentLog("It ended with exit status %lu", status);
    return (int)status;
}

Host SilentHost(void)
{
    Host host = {NULL,          SilentShowStatus,  SilentNothing,
                 SilentNothing, SilentNoProgress,  SilentNoProgress,
                 SilentNoCursor, SilentAskOkCancel, SilentRunCommand};
    return host;
}
