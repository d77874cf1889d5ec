// Runs the extraction engine headless under Wine through the unrar library,
// the same code as the installer's: engine_wine ARCHIVE DEST [MISSING STASHED]
// With MISSING and STASHED the volume prompt is answered by moving STASHED
// back to MISSING. "engine_wine --uninstall" then takes that installation
// back, so the prefix keeps no record of it. Prints what the run showed and
// "N passed, M failed".
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "startup/startup.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "startup/unrar_binding.h"

static const char *ConsoleVolumeFrom; // where the missing volume waits
static const char *ConsoleVolumeTo;
static int ConsolePrompts;
static int ConsoleQuiet;

// The engine's host functions for a console run: statuses are printed, and
// the volume prompt is answered by moving the missing volume into place (as
// a person inserting the disk would).
static void ConsoleStatus(void *, const char *text)
{
    static char last[KVET_STATUS_SIZE];
    if (!ConsoleQuiet && strcmp(last, text) != 0)
        printf("status: %s\n", text);
    CopyText(last, sizeof last, text);
}
static void ConsoleSetProgress(void *, long position) { printf("progress: %ld\n", position); }
// OK once the volume is in place, Cancel when there is none to put there
// (nobody else will).
static int ConsolePrompt(void *, const char *text, const char *caption)
{
    printf("question [%s]: %s\n", caption, text);
    ConsolePrompts++;
    if (ConsoleVolumeFrom && MoveFileA(ConsoleVolumeFrom, ConsoleVolumeTo))
        return 1;
    printf("cannot put the volume in place: cancel\n");
    return 0;
}
static int ConsoleCommand(void *, const char *commandLine)
{
    printf("command: %s\n", commandLine);
    return 0;
}

static Host ConsoleHost(void)
{
    Host host = DefaultHost();
    host.ShowStatus = ConsoleStatus;
    host.SetProgress = ConsoleSetProgress;
    host.AskOkCancel = ConsolePrompt;
    host.RunCommand = ConsoleCommand;
    return host;
}

int main(int argc, char **argv)
{
    char module[MAX_PATH], library[MAX_PATH], error[512];
    int uninstall = argc == 2 && strcmp(argv[1], "--uninstall") == 0;
    if (argc < 3 && !uninstall) {
        fprintf(stderr, "usage: engine_wine ARCHIVE DEST [MISSING STASHED] | --uninstall\n");
        return 2;
    }
    if (argc >= 5) {
        ConsoleVolumeTo = argv[3];
        ConsoleVolumeFrom = argv[4];
    }
    ConsoleQuiet = getenv("KVET_QUIET") != NULL;
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The library is the one beside this program, never one found on a
    // search path.
    DWORD length = GetModuleFileNameA(NULL, module, sizeof module);
    char *name = length && length < sizeof module ? strrchr(module, '\\') : NULL;
    if (!name) {
        fprintf(stderr, "engine_wine: cannot tell the program's folder\n");
        return 2;
    }
    *name = '\0';
    if (!JoinPath(library, sizeof library, module, UNRAR_LIBRARY_NAME)) {
        printf("not ok - bind: the program's folder is too long\n");
        return 1;
    }
    if (!BindExtractionLibrary(library, error, sizeof error)) {
        printf("not ok - bind: %s\n", error);
        return 1;
    }
    if (!GetCurrentDirectoryA(sizeof SourceDir, SourceDir) ||
        !PrepareStore())
        return 2;
    int passed = 0, failed = 0;
    if (uninstall) {
        UninstallRequest request;
        Host host = ConsoleHost();
        if (!MakeUninstallRequest(&request))
            return 2;
        UninstallOutcome outcome = RunUninstall(&host, &request);
        if (outcome.Result == UNINSTALL_DONE) {
            passed++;
            printf("ok - the installation was uninstalled\n");
        } else {
            failed++;
            printf("not ok - the uninstall ended with %d: %s\n", (int)outcome.Result, outcome.Text);
        }
    } else {
        InstallRequest request = {};
        if (!CopyText(request.ArchivePath, sizeof request.ArchivePath, argv[1]) ||
            !CopyText(request.Destination, sizeof request.Destination, argv[2]))
            return 2;
        Host host = ConsoleHost();
        InstallOutcome outcome = RunInstall(&host, &request);
        if (outcome.Result == INSTALL_DONE) {
            passed++;
            printf("ok - the set was installed\n");
        } else {
            failed++;
            printf("not ok - the run ended with %d: %s\n", (int)outcome.Result, outcome.Text);
        }
        if (ConsoleVolumeFrom) {
            if (ConsolePrompts >= 1) {
                passed++;
                printf("ok - the volume prompt came\n");
            } else {
                failed++;
                printf("not ok - no volume prompt\n");
            }
        }
    }
    ReleaseExtractionLibrary();
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
