// What is at a path, and the few moves the installer makes there: the
// checks and steps that let Uninstall put a destination back as it was.
#ifndef KVET_PLACES_H
#define KVET_PLACES_H

#include <stddef.h>

#include "platform/platform.h"

// Implemented in places_win.cpp, places_posix.cpp.

// What a path names, the path itself and never what a link points at.
enum PlaceKind {
    PLACE_MISSING, // nothing there (or a folder on its way is missing)
    PLACE_FILE,
    PLACE_FOLDER,
    PLACE_LINK,    // a symbolic link, junction or mount point, to a file or a folder
    PLACE_UNKNOWN, // it could not be examined (access denied, ...)
};

// A file as it was written: Uninstall deletes a file only while it still is.
struct PlaceMark {
    unsigned long long Size;
    unsigned long long Time; // the last-write time, in 100-ns units since 1601 (as the archive's)
};

// What path is, with its size and last-write time when it is a file.
PlaceKind PlatformExamine(const char *path, PlaceMark *mark);

// Reads the file at path from its start to its end, never through a link
// at the path itself, handing each block read to each, which returns 0 to
// stop. Returns 1 when the whole file was handed over, 0 when it could not
// be opened or read, or each stopped.
typedef int (*PlaceContentStep)(const void *data, size_t size, void *context);
int PlatformReadPlace(const char *path, PlaceContentStep each, void *context);

// Deletes a file just examined as one (PlatformExamine): with one call
// where nothing stands in the way, whatever its read-only attribute.
PlatformRemoval PlatformDeleteExamined(const char *path);

// Renames from to to on the same volume, never over anything at to and
// never by copying. Returns 1 on success.
int PlatformMovePlace(const char *from, const char *to);

// Creates one folder. Returns 1 when this call created it.
int PlatformMakeFolder(const char *path);

// Keeps a folder of the installer's out of the way of listings.
void PlatformHideFolder(const char *path);

// Calls each with the name of every entry of folder ("." and ".." left
// out), until it returns 0. Returns 0 when the folder cannot be listed.
int PlatformListFolder(const char *folder, int (*each)(const char *name, void *context),
                       void *context);

// What the file system knows a folder or file by, whatever the spelling
// that reached it: its volume and its number there (the volume serial and
// file index on Windows; the device and inode natively). Links are
// followed: a link to a folder is that folder.
struct PlaceIdentity {
    unsigned long long Volume;
    unsigned long long High, Low;
};

// The identity of what path names. Returns 0 when nothing is there or it
// cannot be opened.
int PlatformPlaceIdentity(const char *path, PlaceIdentity *identity);

#endif
