// The program's entry on Windows: start directory and settings, the unrar
// library, the common controls, the icon and the entry tables, then the
// main window; everything is released again when it ends.
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "common/state.h"
#include "common/text.h"
#include "resources/resource.h"
#include "startup/startup.h"
#include "startup/unrar_binding.h"
#include "ui/main_window_win.h"

static HICON AppIcon;

static int ShowCriticalError(const char *text)
{
    MessageBoxA(NULL, text, CAPTION_CRITICAL_ERROR, MB_OK | MB_ICONERROR);
    return 0;
}

// The full path of unrar.dll beside the program: never the current
// directory or the search path, where a download folder could plant one.
static int LibraryPath(char *path, size_t size)
{
    char module[KVET_PATH_SIZE];
    DWORD length = GetModuleFileNameA(NULL, module, sizeof module);
    if (length == 0 || length >= sizeof module)
        return 0;
    char *slash = strrchr(module, '\\');
    if (slash)
        *slash = '\0';
    return JoinPath(path, size, module, UNRAR_LIBRARY_NAME);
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

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    char error[2 * KVET_PATH_SIZE];
    char library[KVET_PATH_SIZE];

    RestrictLibrarySearch();

    if (!PrepareStartup(error, sizeof error))
        return ShowCriticalError(error);
    if (!LibraryPath(library, sizeof library))
        return ShowCriticalError(UNRAR_MISSING_MESSAGE);
    if (!BindExtractionLibrary(library, error, sizeof error))
        return ShowCriticalError(error);
    InitCommonControls();
    AppIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));
    if (!ReserveEntryTables())
        return ShowCriticalError(MEMORY_ERROR_MESSAGE);

    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, (LPARAM)AppIcon);

    DestroyIcon(AppIcon);
    ReleaseEntryTables();
    ReleaseExtractionLibrary();
    return 0;
}
