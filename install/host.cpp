// The host table's defaults and its log helper; see host.h.
#include "install/host.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#include "common/state.h"
#include "common/text.h"

static void NoStatus(void *, const char *) {}
static void NoRepaint(void *) {}
static void NoProgress(void *, long) {}
static void NoCursor(void *, int) {}
static int CancelPrompt(void *, const char *, const char *) { return 0; }
// A front end that runs no command says so: an import that did not happen
// must not read as one that succeeded.
static int NoCommand(void *, const char *) { return -1; }
static void NoLog(void *, const char *) {}
static void NoReport(void *, const char *, const char *, int) {}

Host DefaultHost(void)
{
    Host host = Host();
    host.Window = NULL;
    host.ShowStatus = NoStatus;
    host.RepaintStatus = NoRepaint;
    host.RepaintWindow = NoRepaint;
    host.ProgressStep = NoProgress;
    host.SetProgress = NoProgress;
    host.SetWaitCursor = NoCursor;
    host.AskOkCancel = CancelPrompt;
    host.AskYesNo = CancelPrompt;
    host.RunCommand = NoCommand;
    host.Log = NoLog;
    host.ShowReport = NoReport;
    return host;
}

void HostLog(const Host *host, const char *format, ...)
{
    // Every line names at most a few paths and a status.
    char line[2 * KVET_STATUS_SIZE];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (written < 0 || (size_t)written >= sizeof line)
        FormatText(line, sizeof line, "(a line of %d characters could not be formed: %s)", written,
                   format);
    host->Log(host->Window, line);
}
