// The program's entry on Windows: the command line, then start directory
// and settings, the unrar library, the common controls, the icon and the
// entry tables, then the main window; everything is released again when
// it ends. With /S or /U no window opens (silent_win.cpp).
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "common/state.h"
#include "common/text.h"
#include "install/journal.h"
#include "resources/resource.h"
#include "startup/command_line.h"
#include "startup/program_win.h"
#include "startup/startup.h"
#include "startup/unrar_binding.h"
#include "ui/main_window_win.h"
#include "ui/silent_host_win.h"

static int ShowCriticalError(const char *text)
{
    MessageBoxA(NULL, text, CAPTION_CRITICAL_ERROR, MB_OK | MB_ICONERROR);
    return 0;
}

int ProgramFolder(char *folder, size_t size)
{
    char module[KVET_PATH_SIZE];
    DWORD length = GetModuleFileNameA(NULL, module, sizeof module);
    if (length == 0 || length >= sizeof module)
        return 0;
    char *slash = strrchr(module, '\\');
    if (slash)
        slash[1] = '\0';
    return CopyText(folder, size, module);
}

// The full path of unrar.dll beside the program: never the current
// directory or the search path, where a download folder could plant one.
static int LibraryPath(char *path, size_t size)
{
    char folder[KVET_PATH_SIZE];
    return ProgramFolder(folder, sizeof folder) &&
           FormatText(path, size, "%s%s", folder, UNRAR_LIBRARY_NAME);
}

// Before anything is loaded: libraries come from the system directory or by
// full path only. Systems without SetDefaultDllDirectories at least lose
// the current directory from the search.
static void RestrictLibrarySearch(void)
{
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesProc)(DWORD);
    FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    SetDefaultDllDirectoriesProc setDirectories;
    memcpy(&setDirectories, &found, sizeof setDirectories);
    if (!setDirectories || !setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryA("");
}

int StartEngine(char *error, size_t errorSize, int *recovered)
{
    char library[KVET_PATH_SIZE];
    if (!PrepareStartup(error, errorSize))
        return 0;
    if (!LibraryPath(library, sizeof library)) {
        CopyText(error, errorSize, UNRAR_MISSING_MESSAGE);
        return 0;
    }
    if (!BindExtractionLibrary(library, error, errorSize))
        return 0;
    if (!ReserveEntryTables()) {
        CopyText(error, errorSize, MEMORY_ERROR_MESSAGE);
        return 0;
    }
    *recovered = RecoverJournals();
    return 1;
}

void StopEngine(void)
{
    ReleaseEntryTables();
    ReleaseExtractionLibrary();
}

// A usage error, or the usage asked for: a box, unless the run has no
// window (its exit status says it, and its log file, when one was named).
static int Usage(const CommandLine *options, const char *problem)
{
    char text[4096];
    if (!problem[0]) {
        MessageBoxA(NULL, CommandLineUsage, CAPTION_USAGE, MB_OK | MB_ICONINFORMATION);
        return EXIT_DONE;
    }
    if (!RunsWithoutWindow(options)) {
        // The usage is a fixed text well within the box's buffer.
        if (!FormatText(text, sizeof text, "%s\n\n%s", problem, CommandLineUsage))
            CopyText(text, sizeof text, problem);
        MessageBoxA(NULL, text, CAPTION_USAGE, MB_OK | MB_ICONERROR);
    } else if (options->LogFile[0] && StartSilentHost(options->LogFile, 0)) {
        SilentLog("Usage error: %s (exit status %d)", problem, EXIT_USAGE);
        EndSilentHost();
    }
    return EXIT_USAGE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    char error[2 * KVET_PATH_SIZE];
    CommandLine options;

    RestrictLibrarySearch();

    if (!ParseCommandLine(commandLine, &options, error, sizeof error))
        return Usage(&options, error);
    if (options.ShowUsage)
        return Usage(&options, "");
    if (RunsWithoutWindow(&options))
        return RunSilent(&options, commandLine);

    int recovered;
    if (!StartEngine(error, sizeof error, &recovered))
        return ShowCriticalError(error);
    InitCommonControls();
    if (options.HasDestination)
        CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath,
                 options.Destination);
    MainWindowStart start = {LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP)),
                             options.DeleteArchives, recovered};

    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, (LPARAM)&start);

    DestroyIcon(start.Icon);
    StopEngine();
    return 0;
}
