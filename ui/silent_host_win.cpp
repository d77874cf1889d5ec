// The host functions of a run without a window; see silent_host_win.h.
#include "ui/silent_host_win.h"

#include <windows.h>
#include <string.h>

#include "common/state.h"
#include "common/text.h"
#include "platform/platform.h"

// INVALID_HANDLE_VALUE means there is no log: WriteLogLine then drops every line, which is how a
// run with an empty log name works.
static HANDLE LogFile = INVALID_HANDLE_VALUE;
// The status last written: the engine sets the same one for every entry
// of a volume.
static char LoggedStatus[KVET_STATUS_SIZE];

int StartSilentLog(const char *logFile)
{
    // Cleared at each start so that a run's first status is written even when it matches the last
    // status of an earlier run.
    LoggedStatus[0] = '\0';
    if (!logFile[0])
        return 1;
    // FILE_APPEND_DATA makes every write land at the file's end, and OPEN_ALWAYS creates the file
    // when it is missing.
    LogFile = CreateFileA(logFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    return LogFile != INVALID_HANDLE_VALUE;
}

void EndSilentLog(void)
{
    if (LogFile != INVALID_HANDLE_VALUE)
        CloseHandle(LogFile);
    // Reset so that later lines are dropped and a second call closes nothing.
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
    // The stamp has the form YYYY-MM-DD hh:mm:ss followed by a space, which is 20 characters and
    // fits in the 32-byte buffer.
    FormatText(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth,
               now.wDay, now.wHour, now.wMinute, now.wSecond);
    WriteLogBytes(stamp, strlen(stamp));
    WriteLogBytes(text, strlen(text));
    WriteLogBytes("\r\n", 2);
}

static void SilentShowStatus(void *, const char *text)
{
    // A status equal to the last one is not written again, so a volume's many entries give one
    // line.
    if (strcmp(LoggedStatus, text) == 0)
        return;
    CopyText(LoggedStatus, sizeof LoggedStatus, text);
    WriteLogLine(text);
}

static void SilentLogLine(void *, const char *line)
{
    WriteLogLine(line);
}

static int SilentAskOkCancel(void *, const char *text, const char *caption)
{
    // The answer is 0, which the engine reads as Cancel; the question goes to the log through a
    // fresh silent table.
    Host host = SilentHost();
    HostLog(&host, "%s: %s: nobody can answer, so Cancel", caption, text);
    return 0;
}

static int SilentAskYesNo(void *, const char *text, const char *caption)
{
    Host host = SilentHost();
    HostLog(&host, "%s: %s: nobody can answer, so No", caption, text);
    return 0;
}

static int SilentRunCommand(void *, const char *commandLine)
{
    Host host = SilentHost();
    unsigned long status;
    HostLog(&host, "Running: %s", commandLine);
    // Returns -1 when the command cannot be started; otherwise it waits for the command to end and
    // returns its exit status.
    if (!PlatformRunAndWait(commandLine, &status)) {
        HostLog(&host, "It could not be started");
        return -1;
    }
    HostLog(&host, "It ended with exit status %lu", status);
    return (int)status;
}

Host SilentHost(void)
{
    // Entries not set here keep DefaultHost's.
    Host host = DefaultHost();
    host.ShowStatus = SilentShowStatus;
    host.AskOkCancel = SilentAskOkCancel;
    host.AskYesNo = SilentAskYesNo;
    host.RunCommand = SilentRunCommand;
    host.Log = SilentLogLine;
    return host;
}

static int KeptCopyAskOkCancel(void *, const char *text, const char *caption)
{
    return MessageBoxA(NULL, text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// No is the default: forgetting cannot be taken back.
static int KeptCopyAskYesNo(void *, const char *text, const char *caption)
{
    return MessageBoxA(NULL, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

static void KeptCopyShowReport(void *, const char *text, const char *caption, int warning)
{
    MessageBoxA(NULL, text, caption, MB_OK | (warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

Host KeptCopyHost(void)
{
    // Status and log lines still go to the log file; only the questions and the final report use
    // message boxes that have no owner.
    Host host = SilentHost();
    host.AskOkCancel = KeptCopyAskOkCancel;
    host.AskYesNo = KeptCopyAskYesNo;
    host.ShowReport = KeptCopyShowReport;
    return host;
}
