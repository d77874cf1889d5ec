// The tables of extracted entries; see entry_tables.h.
#include "install/entry_tables.h"

#include <stdlib.h>
#include <string.h>

#include "install/entry_paths.h"
#include "platform/codepage.h"

int AddEntry(EntryTable *table, long *count, const char *name)
{
    if (*count >= table->Capacity) {
        long capacity = table->Capacity ? table->Capacity * 2 : 256;
        void *grown = realloc(table->Slots, (size_t)capacity * KVET_PATH_SIZE);
        if (!grown)
            return 0;
        table->Slots = (char(*)[KVET_PATH_SIZE])grown;
        table->Capacity = capacity;
    }
    if (!CopyText(table->Slots[*count], KVET_PATH_SIZE, name))
        return 0;
    (*count)++;
    return 1;
}

// The folder of the entry recorded last: the entries of one folder come
// together, so most entries need no look-up of their folders.
static char LastParent[KVET_PATH_SIZE];

int RecordParentFolders(const char *name)
{
    const char *last = NULL;
    for (const char *at = name; *at; at = NextCharacter(at, PlatformIsLeadByte)) {
        if (IsPathSeparator(*at))
            last = at;
    }
    if (!last)
        return 1;
    size_t length = (size_t)(last - name);
    if (length >= sizeof LastParent)
        return 0; // longer than any name the run takes
    if (strncmp(name, LastParent, length) == 0 && LastParent[length] == 0)
        return 1;
    char folder[KVET_PATH_SIZE];
    wchar_t wide[KVET_PATH_SIZE];
    for (const char *at = name; at <= last; at = NextCharacter(at, PlatformIsLeadByte)) {
        if (!IsPathSeparator(*at))
            continue;
        memcpy(folder, name, (size_t)(at - name));
        folder[at - name] = 0;
        if (!PlatformAnsiToWide(folder, wide, KVET_PATH_SIZE))
            return 0;
        switch (NoteEntryPath(wide, PATH_OF_PARENT)) {
        case ENTRY_PATH_NEW:
            if (!AddEntry(&DirTable, &DirCount, folder))
                return 0;
            break;
        case ENTRY_PATH_NO_MEMORY: return 0;
        default: break; // known; or a file's path, which the library refused
        }
    }
    memcpy(LastParent, name, length);
    LastParent[length] = 0;
    return 1;
}

int RecordEntry(const char *name, int isDirectory, int known)
{
    return RecordParentFolders(name) &&
           (known || (isDirectory ? AddEntry(&DirTable, &DirCount, name)
                                  : AddEntry(&FileTable, &FileCount, name)));
}

void StartEntryTables(void)
{
    FileCount = 0;
    DirCount = 0;
    LastParent[0] = 0;
    ForgetEntryPaths();
}
