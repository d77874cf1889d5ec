// Run-time binding of the unrar library; see unrar_binding.h.
#include "unrar_binding.h"

#include <string.h>

#include "platform.h"
#include "text.h"
#include "unrar_api.h"

ExtractionLibrary Unrar;

int BindExtractionLibrary(const char *path, char *error, size_t errorSize)
{
    static const char *const names[] = {
        "RAROpenArchive",      "RARCloseArchive",       "RARReadHeader",  "RARProcessFile",
        "RARSetChangeVolProc", "RARSetProcessDataProc", "RARSetPassword", "RARReadHeaderEx",
    };
    const int count = (int)(sizeof names / sizeof names[0]);
    void *symbols[sizeof names / sizeof names[0]];

    memset(&Unrar, 0, sizeof Unrar);
    void *module = PlatformLoadLibrary(path);
    if (!module) {
        CopyText(error, errorSize, UNRAR_MISSING_MESSAGE);
        return 0;
    }
    for (int i = 0; i < count; i++) {
        symbols[i] = PlatformLibrarySymbol(module, names[i]);
        if (!symbols[i]) {
            FormatText(error, errorSize, "Unrar.dll lacks the entry point %s (%s)", names[i], path);
            PlatformFreeLibrary(module);
            return 0;
        }
    }
    Unrar.Module = module;
    // Converting through the symbol's address is how run-time bindings
    // get typed entry points on both systems.
    memcpy(&Unrar.OpenArchive, &symbols[0], sizeof(void *));
    memcpy(&Unrar.CloseArchive, &symbols[1], sizeof(void *));
    memcpy(&Unrar.ReadHeader, &symbols[2], sizeof(void *));
    memcpy(&Unrar.ProcessFile, &symbols[3], sizeof(void *));
    memcpy(&Unrar.SetChangeVolProc, &symbols[4], sizeof(void *));
    memcpy(&Unrar.SetProcessDataProc, &symbols[5], sizeof(void *));
    memcpy(&Unrar.SetPassword, &symbols[6], sizeof(void *));
    memcpy(&Unrar.ReadHeaderEx, &symbols[7], sizeof(void *));
    return 1;
}

void ReleaseExtractionLibrary(void)
{
    PlatformFreeLibrary(Unrar.Module);
    memset(&Unrar, 0, sizeof Unrar);
}
