// A bare loop of unrar.dll's calls, for scripts/bench under Wine: what the
// installer's engine does with the library minus its own work (no checks,
// no journal, no record). The floor kvet.exe /S is measured against.
//
//   bare_loop ARCHIVE DEST
//
// Loads unrar.dll by its full path beside this program, opens ARCHIVE (the
// first volume), reads each header and extracts it into DEST with the wide
// call, as the engine does, accepting each next volume as the library opens
// it; then closes the set. Prints the number of entries extracted. Any
// error of the library (a missing volume included) ends it with status 1,
// so a broken run never passes for a fast one; a usage error is status 2.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "common/formats.h"
#include "common/text.h"
#include "common/unrar_api.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "startup/unrar_binding.h"

// The next volume is taken as the library finds it; a missing one stops
// the run (nobody is there to insert it).
static int CALLBACK AcceptVolume(char *volumeName, int mode)
{
    if (mode == RAR_VOL_ASK) {
        fprintf(stderr, "bare_loop: missing volume %s\n", volumeName);
        return 0;
    }
    return 1;
}

// The library beside this program, never one found on a search path.
static int BindBesideProgram(void)
{
    char module[MAX_PATH], folder[MAX_PATH], library[MAX_PATH], error[512];
    DWORD length = GetModuleFileNameA(NULL, module, sizeof module);
    if (length == 0 || length >= sizeof module || !CopyText(folder, sizeof folder, module)) {
        fprintf(stderr, "bare_loop: cannot tell the program's folder\n");
        return 0;
    }
    char *slash = strrchr(folder, '\\');
    if (!slash) {
        fprintf(stderr, "bare_loop: no folder in %s\n", module);
        return 0;
    }
    *slash = '\0';
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!JoinPath(library, sizeof library, folder, UNRAR_LIBRARY_NAME)) {
        fprintf(stderr, "bare_loop: the program's folder is too long\n");
        return 0;
    }
    if (!BindExtractionLibrary(library, error, sizeof error)) {
        fprintf(stderr, "bare_loop: %s (%s)\n", error, library);
        return 0;
    }
    return 1;
}

// Open, read and extract each entry to the end of the set, close. Returns
// the number of entries extracted, or -1 after reporting the error.
static long ExtractSet(char *archiveName, wchar_t *destination)
{
    struct RAROpenArchiveData open;
    memset(&open, 0, sizeof open);
    open.ArcName = archiveName;
    open.OpenMode = RAR_OM_EXTRACT;
    HANDLE archive = Unrar.OpenArchive(&open);
    if (archive == NULL || open.OpenResult != 0) {
        fprintf(stderr, "bare_loop: cannot open %s: error %u\n", archiveName, open.OpenResult);
        if (archive)
            Unrar.CloseArchive(archive);
        return -1;
    }
    Unrar.SetChangeVolProc(archive, AcceptVolume);

    struct RARHeaderDataEx header;
    memset(&header, 0, sizeof header);
    long entries = 0;
    int result;
    for (;;) {
        result = Unrar.ReadHeaderEx(archive, &header);
        if (result != 0) {
            // Only the end of the set is a clean end.
            if (result != ERAR_END_ARCHIVE)
                fprintf(stderr, "bare_loop: cannot read a header: error %d\n", result);
            break;
        }
        result = Unrar.ProcessFileW(archive, RAR_EXTRACT, destination, NULL);
        if (result != 0) {
            fprintf(stderr, "bare_loop: cannot extract %s: error %d\n", header.FileName, result);
            break;
        }
        entries++;
    }
    Unrar.CloseArchive(archive);
    return result == ERAR_END_ARCHIVE ? entries : -1;
}

int main(int argc, char **argv)
{
    char archiveName[KVET_PATH_SIZE];
    wchar_t destination[KVET_PATH_SIZE];
    if (argc != 3) {
        fprintf(stderr, "usage: bare_loop ARCHIVE DEST\n");
        return 2;
    }
    // The library takes writable texts; it changes neither.
    if (!CopyText(archiveName, sizeof archiveName, argv[1]) ||
        !PlatformAnsiToWide(argv[2], destination, KVET_PATH_SIZE)) {
        fprintf(stderr, "bare_loop: a path is too long\n");
        return 2;
    }
    if (!BindBesideProgram())
        return 1;
    long entries = ExtractSet(archiveName, destination);
    ReleaseExtractionLibrary();
    if (entries < 0)
        return 1;
    printf("%ld entries\n", entries);
    return 0;
}
