// The program's own services on Windows; see program_win.h.
#include "startup/program_win.h"

#include <windows.h>
#include <string.h>

#include "common/formats.h"
#include "common/text.h"
#include "install/journal.h"
#include "install/programs_list.h"
#include "install/store.h"
#include "platform/platform.h"
#include "startup/startup.h"
#include "startup/unrar_binding.h"

// The store's longest path below the local data folder, a kept damaged
// journal ("-2" up to "-99") of an earlier installation, fits the room
// PlatformLocalDataFolder leaves for it.
constexpr size_t LONGEST_STORE_PATH = sizeof("\\" PROGRAM_DATA_FOLDER "\\" STORE_FOLDER "\\") - 1 +
                                      (INSTALLATION_NAME_SIZE - 1) +
                                      sizeof("\\" STORE_DAMAGED_JOURNAL_NAME "-99") - 1;
static_assert(LONGEST_STORE_PATH <= KVET_STORE_PATH_ROOM,
              "KVET_STORE_PATH_ROOM is short of the store's longest path");

int ProgramFolder(char *folder, size_t size)
{
    char module[KVET_PATH_SIZE];
    if (!PlatformOwnProgramPath(module, sizeof module))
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

// Systems without SetDefaultDllDirectories at least lose the current
// directory from the search.
void RestrictLibrarySearch(void)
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
    // A previous version's log, then a dead run's journal: the later wins.
    AdoptPreviousLog();
    *recovered = RecoverJournals();
    // A registry file that deleted the entry does not lose the installation.
    RelistInstallations();
    return 1;
}

void StopEngine(void)
{
    ReleaseExtractionLibrary();
}
