// Native side of the protected folders: the list the tests set; see
// folders.h.
#include "platform/folders.h"

#include <string.h>

static ProtectedFolder Folders[PROTECTED_FOLDER_ROOM];
static size_t FolderCount;

void PlatformSetProtectedFolders(const ProtectedFolder *list, size_t count)
{
    FolderCount = count < PROTECTED_FOLDER_ROOM ? count : PROTECTED_FOLDER_ROOM;
    for (size_t i = 0; i < FolderCount; i++)
        Folders[i] = list[i];
}

size_t PlatformProtectedFolders(ProtectedFolder *list, size_t room)
{
    size_t count = FolderCount < room ? FolderCount : room;
    for (size_t i = 0; i < count; i++)
        list[i] = Folders[i];
    return count;
}

// Names here have no short forms.
int PlatformLongPath(const char *path, char *buffer, size_t size)
{
    size_t length = strlen(path);
    if (length >= size)
        return 0;
    memcpy(buffer, path, length + 1);
    return 1;
}
