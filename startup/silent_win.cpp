// kvet.exe /S and /U; see silent_win.h. What the run decides is in
// unattended.h; here are its process's parts: the folder of kvet.exe made
// current, the /LOG= file and the engine's start and stop.
#include "startup/silent_win.h"

#include <windows.h>

#include "common/state.h"
#include "install/store.h"
#include "platform/platform.h"
#include "startup/program_win.h"
#include "startup/unattended.h"
#include "ui/silent_host_win.h"

// Deployment tools start programs from any folder: the release is the one
// kvet.exe is in, and it becomes the current directory, as it is when a
// person starts the program there.
static int StartInReleaseFolder(const Host *host)
{
    char folder[KVET_PATH_SIZE];
    char error[2 * KVET_PATH_SIZE];
    if (!ProgramFolder(folder, sizeof folder) || !SetCurrentDirectoryA(folder))
        return LogStartFailure(host, "cannot make the folder of kvet.exe the current directory");
    int recovered;
    if (!StartEngine(error, sizeof error, &recovered))
        return LogStartFailure(host, error);
    LogReleaseStarted(host, recovered);
    return 1;
}

// A /LOG= file that would append to the installer's own records, the
// release's log or its volumes, spoiling what a run relies on.
static int LogFileRefused(const char *logFile)
{
    char folder[KVET_PATH_SIZE];
    return logFile[0] && (!ProgramFolder(folder, sizeof folder) || PathIsReserved(logFile, folder));
}

int RunSilent(const CommandLine *options, const char *commandLine)
{
    if (LogFileRefused(options->LogFile) || !StartSilentLog(options->LogFile))
        return EXIT_USAGE;
    Host host = SilentHost();
    int status = RunUnattended(&host, options, commandLine, StartInReleaseFolder);
    StopEngine();
    EndSilentLog();
    return status;
}
