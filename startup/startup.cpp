// Start directory and settings; see startup.h.
#include "startup/startup.h"

#include <stdlib.h>
#include <string.h>

#include "common/state.h"
#include "common/text.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "install/store.h"
#include "startup/settings.h"

int PrepareStartup(char *error, size_t errorSize)
{
    char directory[4 * KVET_PATH_SIZE];
    if (!PlatformCurrentDirectory(directory, sizeof directory)) {
        CopyText(error, errorSize, "Cannot read the current directory (is its path too long?)");
        return 0;
    }
    // A drive root loses its backslash ("C:"), so every joined path has one
    // separator; a root that would become empty keeps its separator.
    char *trailing = TrailingSeparator(directory, PATH_SEPARATOR, PlatformIsLeadByte);
    if (trailing && trailing > directory)
        *trailing = '\0';
    if (!CopyText(SourceDir, sizeof SourceDir, directory)) {
        FormatText(error, errorSize,
                   "The installer's directory path is too long (%zu characters, at most %zu): %s",
                   strlen(directory), sizeof SourceDir - 1, directory);
        return 0;
    }
    if (!JoinPath(SettingsPath, sizeof SettingsPath, SourceDir, SETTINGS_FILE_NAME)) {
        CopyText(error, errorSize, "The installer's directory path is too long");
        return 0;
    }
    if (!LoadSettings(error, errorSize))
        return 0;
    // Without the store the window still opens; a run then says that no
    // record of it could be kept, and installs nothing.
    PrepareStore();
    return 1;
}

// Room for slots names of a typical length; the tables grow past it.
static int ReserveTable(EntryTable *table, long slots)
{
    table->Starts = (size_t *)malloc((size_t)slots * sizeof *table->Starts);
    table->Names = (char *)malloc((size_t)slots * 64);
    if (!table->Starts || !table->Names)
        return 0;
    table->Capacity = slots;
    table->Room = (size_t)slots * 64;
    return 1;
}

int ReserveEntryTables(void)
{
    if (!ReserveTable(&DirTable, DIR_TABLE_SLOTS) || !ReserveTable(&FileTable, FILE_TABLE_SLOTS)) {
        ReleaseEntryTables();
        return 0;
    }
    DirCount = 0;
    FileCount = 0;
    return 1;
}

void ReleaseEntryTables(void)
{
    free(DirTable.Names);
    free(DirTable.Starts);
    free(FileTable.Names);
    free(FileTable.Starts);
    memset(&DirTable, 0, sizeof DirTable);
    memset(&FileTable, 0, sizeof FileTable);
}
