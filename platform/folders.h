// The machine's folders that must never be an installation's destination
// nor the base of an uninstall: the system's and the user's own. The
// platform names them; install/safe_folders.h judges a path against them.
#ifndef KVET_FOLDERS_H
#define KVET_FOLDERS_H

#include <stddef.h>

#include "platform/platform.h"

enum ProtectedReach {
    PROTECT_FOLDER, // the folder itself, and every folder that holds it
    PROTECT_TREE,   // the same, and everything inside it
};

struct ProtectedFolder {
    char Path[KVET_PATH_SIZE];
    const char *What; // "the Windows folder", for messages
    ProtectedReach Reach;
};

// Room for every folder the platform names.
#define PROTECTED_FOLDER_ROOM 16

// Implemented in folders_win.cpp, folders_posix.cpp.

// Fills list (room entries) with this machine's protected folders and
// returns how many. A folder the system does not name is left out.
size_t PlatformProtectedFolders(ProtectedFolder *list, size_t room);

// A full path with every component that exists in its long form (no 8.3
// short names), the rest as given. Returns 1, or 0 when it does not fit.
int PlatformLongPath(const char *path, char *buffer, size_t size);

#if !defined(_WIN32)
// Implemented in folders_posix.cpp.
// Natively the list is the one the tests set; empty at first.
void PlatformSetProtectedFolders(const ProtectedFolder *list, size_t count);
#endif

#endif
