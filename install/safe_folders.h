// Folders that must never be a destination nor the BaseDir of a log: what
// an installation records there is removed again by Uninstall, so a drive
// root, a share root or a folder of the system's or the user's own (the
// platform's list, platform/folders.h) could lose files nobody installed.
#ifndef KVET_SAFE_FOLDERS_H
#define KVET_SAFE_FOLDERS_H

#include <stddef.h>

#include "platform/folders.h"

// Whether folder is one of them: a drive root, a share root
// (\\server\share), one of the listed folders, anything inside a folder
// listed as a tree, or a folder that holds a listed one. Returns 1 with
// what it is in why ("a drive root", "the user's documents", "inside the
// Windows folder", "a folder holding the user's profile folder", ...), 0
// for a folder of its own. Both sides are compared as the file system
// finds them: made full, each component in its long form and without its
// trailing dots and blanks, "." and ".." resolved, without regard to case.
// A folder that cannot be made full counts as protected. why may be NULL
// when whySize is 0.
int FolderIsProtectedAmong(const char *folder, const ProtectedFolder *list, size_t count,
                           char *why, size_t whySize);

// The same against this machine's list.
int FolderIsProtected(const char *folder, char *why, size_t whySize);

#endif
