// Runs the extraction engine headless under Wine through the unrar library,
// the same code as the installer's: engine_wine ARCHIVE DEST [MISSING STASHED]
// With MISSING and STASHED the volume prompt is answered by moving STASHED
// back to MISSING. Prints what the run showed and "N passed, M failed".
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entries.h"
#include "startup/startup.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "startup/unrar_binding.h"

extern const char *ConsoleVolumeFrom;
extern const char *ConsoleVolumeTo;
extern int ConsolePrompts;
extern int ConsoleBoxes;
extern int ConsoleQuiet;

int main(int argc, char **argv)
{
    char module[MAX_PATH], library[MAX_PATH], error[512];
    if (argc < 3) {
        fprintf(stderr, "usage: engine_wine ARCHIVE DEST [MISSING STASHED]\n");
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
    if (!ReserveEntryTables() || !GetCurrentDirectoryA(sizeof SourceDir, SourceDir) ||
        !PrepareLogPlaces())
        return 2;
    CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath, argv[2]);

    int passed = 0, failed = 0;
    int result = RunInstall(NULL, argv[1], argv[2]);
    if (result == 1) {
        passed++;
        printf("ok - the set was installed\n");
    } else {
        failed++;
        printf("not ok - RunInstall returned %d\n", result);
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
    if (ConsoleBoxes == ConsolePrompts) {
        passed++;
        printf("ok - no error box\n");
    } else {
        failed++;
        printf("not ok - an error box was shown\n");
    }
    ReleaseEntryTables();
    ReleaseExtractionLibrary();
    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
