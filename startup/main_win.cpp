// The program's entry on Windows: the command line, then start directory
// and settings, the unrar library, the common controls, the icon and the
// entry tables, then the main window; everything is released again when
// it ends. With /S or /U no window opens (silent_win.cpp). A fault ends
// it with a status of its own (fault_exit_win.cpp).
#include <windows.h>
#include <commctrl.h>

#include "common/state.h"
#include "common/text.h"
#include "resources/resource.h"
#include "startup/command_line.h"
#include "startup/fault_exit_win.h"
#include "startup/kept_copy_win.h"
#include "startup/program_win.h"
#include "startup/silent_win.h"
#include "startup/startup.h"
#include "startup/unattended.h"
#include "ui/main_window_win.h"
#include "ui/silent_host_win.h"

static int ShowCriticalError(const char *text)
{
    MessageBoxA(NULL, text, CAPTION_CRITICAL_ERROR, MB_OK | MB_ICONERROR);
    return 0;
}

// A usage error, or the usage asked for: a box, unless the run has no
// window (its exit status says it, and its log file, when one was named).
static int Usage(const CommandLine *options, const char *problem)
{
    char usage[4096], text[4096 + 2 * KVET_PATH_SIZE];
    // The usage is a fixed text well within its buffer.
    FormatUsage(usage, sizeof usage);
    if (!problem[0]) {
        MessageBoxA(NULL, usage, CAPTION_USAGE, MB_OK | MB_ICONINFORMATION);
        return EXIT_DONE;
    }
    if (!RunsWithoutWindow(options)) {
        if (!FormatText(text, sizeof text, "%s\n\n%s", problem, usage))
            CopyText(text, sizeof text, problem);
        MessageBoxA(NULL, text, CAPTION_USAGE, MB_OK | MB_ICONERROR);
    } else if (options->LogFile[0] && StartSilentLog(options->LogFile)) {
        Host host = SilentHost();
        HostLog(&host, "Usage error: %s (exit status %d)", problem, EXIT_USAGE);
        EndSilentLog();
    }
    return EXIT_USAGE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    char error[2 * KVET_PATH_SIZE];
    CommandLine options;

    ExitWithStatusOnFault();
    RestrictLibrarySearch();

    if (!ParseCommandLine(commandLine, &options, error, sizeof error))
        return Usage(&options, error);
    if (options.ShowUsage)
        return Usage(&options, "");
    // The programs list's commands: the shared copy, or a copy kept in the
    // store, which acts on its installation and on nothing else.
    if (options.Remove[0])
        return RunRemover(&options);
    char identity[INSTALLATION_NAME_SIZE];
    if (KeptInStore(identity)) {
        const char *refusal = KeptCopyRefusal(&options);
        if (refusal)
            return Usage(&options, refusal);
        return RunKeptCopy(&options, identity);
    }
    if (RunsWithoutWindow(&options))
        return RunSilent(&options, commandLine);

    int recovered;
    if (!StartEngine(error, sizeof error, &recovered))
        return ShowCriticalError(error);
    InitCommonControls();
    MainWindowStart start = {LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP)),
                             options.HasDestination ? options.Destination
                                                    : SetupSettings.DestinationPath,
                             options.DeleteArchives, recovered};

    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, (LPARAM)&start);

    DestroyIcon(start.Icon);
    StopEngine();
    return 0;
}
