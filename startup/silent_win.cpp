// kvet.exe /S and /U; see silent_win.h. The engine runs as under the
// window; the silent host (ui/silent_host_win.h) writes what the window
// would show to the log file, and the outcome becomes the exit status.
#include "startup/silent_win.h"

#include <windows.h>

#include "common/state.h"
#include "common/text.h"
#include "install/destination.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "startup/program_win.h"
#include "ui/silent_host_win.h"

// Deployment tools start programs from any folder: the release is the one
// kvet.exe is in, and it becomes the current directory, as it is when a
// person starts the program there.
static int StartInReleaseFolder(void)
{
    char folder[KVET_PATH_SIZE];
    char error[2 * KVET_PATH_SIZE];
    if (!ProgramFolder(folder, sizeof folder) || !SetCurrentDirectoryA(folder)) {
        SilentLog("Critical error: cannot make the folder of kvet.exe the current directory");
        return 0;
    }
    int recovered;
    if (!StartEngine(error, sizeof error, &recovered)) {
        SilentLog("Critical error: %s", error);
        return 0;
    }
    SilentLog("Release folder: %s", SourceDir);
    if (recovered)
        SilentLog("%s", RECOVERED_RUN_MESSAGE);
    return 1;
}

// The same check the window makes of its field, logged and turned into
// the exit status: 0 when the destination can be used.
static int RefusedDestination(const DestinationCheck *check, const char *typed, long needed)
{
    switch (check->Verdict) {
    case DESTINATION_USABLE:
        return EXIT_DONE;
    case DESTINATION_NO_FOLDER:
        SilentLog("%s: \"%s\"", check->Text, typed);
        return EXIT_FAILED;
    case DESTINATION_NO_DRIVE:
    case DESTINATION_PROTECTED:
        SilentLog("%s", check->Text);
        return EXIT_FAILED;
    case DESTINATION_NO_SPACE:
        SilentLog("%s (%ldMB free, %ldMB needed)", check->Text, check->FreeMegabytes, needed);
        return EXIT_NO_SPACE;
    }
    return EXIT_FAILED;
}

// What the log says of a run's outcome, and its exit status.
static int InstallStatus(const InstallOutcome *outcome)
{
    switch (outcome->Result) {
    case INSTALL_DONE:
        SilentLog("Successfully installed!");
        return EXIT_DONE;
    case INSTALL_NO_RECORD:
        SilentLog("%s", outcome->Text);
        return EXIT_NO_RECORD;
    case INSTALL_BUSY:
        SilentLog("%s", outcome->Text);
        return EXIT_BUSY;
    case INSTALL_DAMAGED:
        SilentLog("%s", outcome->Text);
        return EXIT_DAMAGED;
    case INSTALL_CANCELLED:
    case INSTALL_FAILED:
        SilentLog("%s", outcome->Text);
        return EXIT_FAILED;
    }
    return EXIT_FAILED;
}

static int SilentInstall(const CommandLine *options, InstallOutcome *outcome)
{
    char folder[KVET_TEXT_SIZE];
    DestinationCheck check;
    InstallRequest request;

    // A /D= path is the caller's: made full before the current directory
    // changes. The settings' default is the release's, made full after.
    if (options->HasDestination)
        CheckDestination(options->Destination, 0, &check);
    if (!StartInReleaseFolder())
        return EXIT_CRITICAL;
    const char *typed = options->HasDestination ? options->Destination : SetupSettings.DestinationPath;
    if (!options->HasDestination || check.Verdict != DESTINATION_NO_FOLDER) {
        CopyText(folder, sizeof folder, options->HasDestination ? check.Folder : typed);
        CheckDestination(folder, SetupSettings.NeededMegabytes, &check);
    }
    // An earlier installation is named before the space is: room makes no
    // difference to a refused run.
    if (check.Verdict != DESTINATION_USABLE && check.Verdict != DESTINATION_NO_SPACE)
        return RefusedDestination(&check, typed, SetupSettings.NeededMegabytes);
    SilentLog("Destination: %s", check.Folder);

    if (FindInstallLog()) {
        if (!options->Replace) {
            SilentLog("An earlier installation is recorded in %s: run kvet.exe /U first, or "
                      "pass /REPLACE to install anyway",
                      LogPath);
            return EXIT_EARLIER_INSTALL;
        }
        SilentLog("An earlier installation is recorded in %s: /REPLACE, its record is replaced",
                  LogPath);
    }
    if (check.Verdict == DESTINATION_NO_SPACE)
        return RefusedDestination(&check, typed, SetupSettings.NeededMegabytes);
    if (!MakeInstallRequest(check.Folder, options->DeleteArchives, &request)) {
        SilentLog("The archive path is too long");
        return EXIT_FAILED;
    }
    Host host = SilentHost();
    *outcome = RunInstall(&host, &request);
    return InstallStatus(outcome);
}

static int SilentUninstall(void)
{
    if (!StartInReleaseFolder())
        return EXIT_CRITICAL;
    if (!FindInstallLog()) {
        SilentLog("No installation log: nothing to uninstall");
        return EXIT_NO_LOG;
    }
    SilentLog("Installation record: %s", LogPath);
    UninstallRequest request;
    MakeUninstallRequest(&request);
    Host host = SilentHost();
    UninstallOutcome outcome = RunUninstall(&host, &request);
    SilentLog("%s", outcome.Text);
    return UninstallExitStatus(outcome.Result);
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
    int status;
    if (options->Uninstall) {
        SilentLog("Start: uninstall (kvet.exe %s)", commandLine);
        status = SilentUninstall();
        SilentLog("End (exit status %d): uninstall %s", status, ExitStatusOutcome(status));
    } else {
        InstallOutcome outcome = {};
        SilentLog("Start: install (kvet.exe %s)", commandLine);
        status = SilentInstall(options, &outcome);
        SilentLog("End (exit status %d): install %s; %ld of %ld files extracted", status,
                  ExitStatusOutcome(status), outcome.FilesInstalled,
                  SetupSettings.ExpectedFileCount);
    }
    StopEngine();
    EndSilentLog();
    return status;
}
