// Run-time binding of the unrar library; see unrar_binding.h.
#include "startup/unrar_binding.h"

#include <string.h>

#include "common/text.h"
#include "common/unrar_api.h"
#include "platform/platform.h"

// Converting through the symbol's address is how run-time bindings get
// typed entry points on both systems: each entry names the slot it fills.
#define ENTRY(name, field) {name, &Unrar.field, sizeof Unrar.field}
// Pairs an exported name with the Unrar field it fills and that field's size, so one loop can bind
// every typed entry point from an untyped symbol address.
struct EntryPoint {
    const char *Name;
    void *Slot;
    size_t Size;
};

int BindExtractionLibrary(const char *path, char *error, size_t errorSize)
{
    const EntryPoint entries[] = {
        ENTRY("RAROpenArchive", OpenArchive),
        ENTRY("RARCloseArchive", CloseArchive),
        ENTRY("RARReadHeader", ReadHeader),
        ENTRY("RARProcessFile", ProcessFile),
        ENTRY("RARProcessFileW", ProcessFileW),
        ENTRY("RARSetChangeVolProc", SetChangeVolProc),
        ENTRY("RARSetProcessDataProc", SetProcessDataProc),
        ENTRY("RARSetPassword", SetPassword),
        ENTRY("RARReadHeaderEx", ReadHeaderEx),
        ENTRY("RAROpenArchiveEx", OpenArchiveEx),
    };

    // Zeroed first, so a failed bind leaves every slot null rather than an earlier binding's.
    memset(&Unrar, 0, sizeof Unrar);
    void *module = PlatformLoadLibrary(path);
    if (!module) {
        CopyText(error, errorSize, UNRAR_MISSING_MESSAGE);
        return 0;
    }
    for (const EntryPoint &entry : entries) {
        void *symbol = PlatformLibrarySymbol(module, entry.Name);
        if (!symbol) {
            FormatText(error, errorSize, "Unrar.dll lacks the entry point %s (%s)", entry.Name, path);
            PlatformFreeLibrary(module);
            // Slots filled before the missing name are cleared again, as the module they point
            // into is freed.
            memset(&Unrar, 0, sizeof Unrar);
            return 0;
        }
        // Copies the address's bytes into the typed function-pointer slot, Size bytes for each.
        memcpy(entry.Slot, &symbol, entry.Size);
    }
    // Set only once all ten names resolve; the release below frees this module.
    Unrar.Module = module;
    return 1;
}

void ReleaseExtractionLibrary(void)
{
    PlatformFreeLibrary(Unrar.Module);
    memset(&Unrar, 0, sizeof Unrar);
}
