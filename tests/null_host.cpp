// See null_host.h.
#include "tests/null_host.h"

static void NoStatus(void *, const char *) {}
static void NoRepaint(void *) {}
static void NoProgress(void *, long) {}
static void NoCursor(void *, int) {}
static int CancelPrompt(void *, const char *, const char *) { return 0; }
static int NoCommand(void *, const char *) { return 0; }

Host NullHost(void)
{
    Host host = {0,          NoStatus, NoRepaint,    NoRepaint, NoProgress,
                 NoProgress, NoCursor, CancelPrompt, NoCommand};
    return host;
}

UninstallOutcome NullUninstall(void)
{
    UninstallRequest request;
    MakeUninstallRequest(&request);
    Host host = NullHost();
    return RunUninstall(&host, &request);
}
