// kvet.exe /S and /U: the installation or the uninstallation without a
// window, for deployment tools. The engine runs as under the window; the
// silent host (ui/silent_host_win.h) writes what the window would show to
// the log file, and the outcome becomes the exit status.
#include <windows.h>

#include "common/state.h"
#include "common/text.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/safe_folders.h"
#include "install/uninstall.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "startup/command_line.h"
#include "startup/program_win.h"
#include "ui/destination.h"
#include "ui/free_space.h"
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

static int RefuseDestination(DestinationResult result, const char *typed)
{
    if (result == DESTINATION_EMPTY)
        SilentLog("The destination \"%s\" names no folder", typed);
    else
        SilentLog("The destination path is too long: %s", typed);
    return EXIT_FAILED;
}

// The destination's drive or share must hold what the settings ask for.
static int EnoughSpace(void)
{
    char root[DRIVE_ROOT_SIZE], text[KVET_PATH_SIZE + 32];
    DestinationDriveRoot(SetupSettings.DestinationPath, NULL, root);
    long freeMegabytes = ComputeFreeMegabytes(root);
    if (freeMegabytes >= SetupSettings.NeededMegabytes)
        return 1;
    NotEnoughSpaceMessage(root, text, sizeof text);
    SilentLog("%s (%ldMB free, %ldMB needed)", text, freeMegabytes, SetupSettings.NeededMegabytes);
    return 0;
}

// The outcome of a whole run, the registry import included.
static int InstallStatus(int outcome)
{
    if (outcome == RUN_FAILED)
        return EXIT_FAILED;
    if (outcome == RUN_INSTALLED_WITHOUT_LOG) {
        SilentLog("Installed, but the installation log could not be written: /U will not be "
                  "possible");
        return EXIT_INSTALLED_WITHOUT_LOG;
    }
    SilentLog("Successfully installed!");
    return EXIT_DONE;
}

static int SilentInstall(const CommandLine *options)
{
    char destination[KVET_TEXT_SIZE];
    char archivePath[KVET_PATH_SIZE];
    DestinationResult result = DESTINATION_OK;

    // A /D= path is the caller's: made full before the current directory
    // changes. The settings' default is the release's, made full after.
    if (options->HasDestination)
        result = NormalizeDestination(options->Destination, destination, sizeof destination,
                                      PlatformIsLeadByte);
    if (!StartInReleaseFolder())
        return EXIT_CRITICAL;
    const char *typed = options->HasDestination ? options->Destination : SetupSettings.DestinationPath;
    if (!options->HasDestination)
        result = NormalizeDestination(typed, destination, sizeof destination, PlatformIsLeadByte);
    if (result != DESTINATION_OK)
        return RefuseDestination(result, typed);
    CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath, destination);
    SilentLog("Destination: %s", SetupSettings.DestinationPath);
    // As in the window: Uninstall would empty such a folder.
    char why[KVET_PATH_SIZE];
    if (FolderIsProtected(SetupSettings.DestinationPath, why, sizeof why)) {
        SilentLog("Choose a folder of its own: %s cannot be uninstalled safely (%s)",
                  SetupSettings.DestinationPath, why);
        return EXIT_FAILED;
    }

    int untrusted;
    if (FindInstallLog(&untrusted)) {
        if (!options->Replace) {
            SilentLog("An earlier installation is logged in %s: run kvet.exe /U first, or pass "
                      "/REPLACE to install anyway",
                      LogPath);
            return EXIT_EARLIER_INSTALL;
        }
        SilentLog("An earlier installation is logged in %s: /REPLACE, its log is replaced", LogPath);
    } else if (untrusted) {
        SilentLog("%s", UNTRUSTED_LOG_MESSAGE);
    }
    if (!EnoughSpace())
        return EXIT_NO_SPACE;
    if (!JoinPath(archivePath, sizeof archivePath, SourceDir, SetupSettings.ArchiveName)) {
        SilentLog("The archive path is too long");
        return EXIT_FAILED;
    }
    return InstallStatus(RunInstall(NULL, archivePath, SetupSettings.DestinationPath));
}

static int SilentUninstall(void)
{
    if (!StartInReleaseFolder())
        return EXIT_CRITICAL;
    int untrusted;
    if (!FindInstallLog(&untrusted)) {
        if (untrusted)
            SilentLog("%s", UNTRUSTED_LOG_MESSAGE);
        SilentLog("No installation log: nothing to uninstall");
        return EXIT_NO_LOG;
    }
    SilentLog("Installation log: %s", LogPath);
    RunUninstall(NULL);
    // The engine offers Uninstall again exactly when something was left.
    return SilentUninstallOffered() ? EXIT_LEFT_BEHIND : EXIT_DONE;
}

// The end line's word for an exit status.
static const char *Outcome(int status)
{
    switch (status) {
    case EXIT_DONE: return "done";
    case EXIT_FAILED: return "failed";
    case EXIT_CRITICAL: return "critical error";
    case EXIT_LEFT_BEHIND: return "items left behind";
    case EXIT_NO_SPACE: return "not enough space";
    case EXIT_EARLIER_INSTALL: return "refused over an earlier installation";
    case EXIT_NO_LOG: return "found no installation log";
    case EXIT_INSTALLED_WITHOUT_LOG: return "done without an installation log";
    default: return "unknown";
    }
}

int RunSilent(const CommandLine *options, const char *commandLine)
{
    if (!StartSilentHost(options->LogFile, options->DeleteArchives))
        return EXIT_USAGE;
    int status;
    ProgressCount = 0;
    if (options->Uninstall) {
        SilentLog("Start: uninstall (kvet.exe %s)", commandLine);
        status = SilentUninstall();
        SilentLog("End (exit status %d): uninstall %s", status, Outcome(status));
    } else {
        SilentLog("Start: install (kvet.exe %s)", commandLine);
        status = SilentInstall(options);
        SilentLog("End (exit status %d): install %s; %ld of %ld files extracted", status,
                  Outcome(status), ProgressCount, SetupSettings.ExpectedFileCount);
    }
    StopEngine();
    EndSilentHost();
    return status;
}
