// Small steps the Wine test scripts cannot take from the Unix side.
//
// Usage: kvet_wine_tool previous-log PATH
//   Makes the log at PATH look as the previous version left it: that
//   version wrote Install.log in the release directory and recorded its
//   bytes under the user's key (HKCU\Software\KVET) as its own. The record
//   is made by the program's own trust code. Prints "recorded".
// Usage: kvet_wine_tool short-path PATH
//   Prints PATH's short (8.3) form, as GetShortPathName gives it.
// Exits 0, or 1 when the step failed (with a line saying why).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "install/trust.h"
#include "platform/platform.h"

static int PreviousLog(const char *path)
{
    char *data;
    size_t size;
    if (!PlatformReadWholeFile(path, &data, &size)) {
        printf("cannot read %s\n", path);
        return 1;
    }
    int recorded = RecordFreshBytes(path, data, size);
    free(data);
    printf("%s\n", recorded ? "recorded" : "not recorded");
    return recorded ? 0 : 1;
}

static int ShortPath(const char *path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path, shortPath, sizeof shortPath);
    if (length == 0 || length >= sizeof shortPath) {
        printf("GetShortPathName failed: error %lu\n", GetLastError());
        return 1;
    }
    printf("%s\n", shortPath);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && !strcmp(argv[1], "previous-log"))
        return PreviousLog(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "short-path"))
        return ShortPath(argv[2]);
    fprintf(stderr, "usage: kvet_wine_tool previous-log PATH | short-path PATH\n");
    return 2;
}
