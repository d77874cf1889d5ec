// What is at a path, natively; see places.h.
#include "platform/places.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

PlaceKind PlatformExamine(const char *path, PlaceMark *mark)
{
    struct stat info;
    if (lstat(path, &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PLACE_MISSING : PLACE_UNKNOWN;
    if (S_ISLNK(info.st_mode))
        return PLACE_LINK;
    if (S_ISDIR(info.st_mode))
        return PLACE_FOLDER;
    mark->Size = (unsigned long long)info.st_size;
    // 100-ns units from 1601, as on Windows and in the archive's headers.
    mark->Time = ((unsigned long long)info.st_mtim.tv_sec + 11644473600ull) * 10000000ull +
                 (unsigned long long)info.st_mtim.tv_nsec / 100;
    return PLACE_FILE;
}

// Blocks that stay in the processor's cache between the read's copy and
// the reader's pass over them, and few enough calls.
#define PLACE_READ_BLOCK (256 * 1024)

int PlatformReadPlace(const char *path, PlaceContentStep each, void *context)
{
    int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    char *block = (char *)malloc(PLACE_READ_BLOCK);
    int whole = 0;
    while (block) {
        ssize_t got = read(descriptor, block, PLACE_READ_BLOCK);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        if (!each(block, (size_t)got, context))
            break;
    }
    free(block);
    close(descriptor);
    return whole;
}

PlatformRemoval PlatformDeleteExamined(const char *path)
{
    if (unlink(path) == 0)
        return REMOVAL_DONE;
    return errno == ENOENT ? REMOVAL_GONE : REMOVAL_FAILED;
}

int PlatformMovePlace(const char *from, const char *to)
{
    // rename() alone would replace what is at to.
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    struct stat info;
    return lstat(to, &info) != 0 && errno == ENOENT && rename(from, to) == 0;
}

int PlatformMakeFolder(const char *path)
{
    return mkdir(path, 0777) == 0;
}

void PlatformHideFolder(const char *)
{
}

int PlatformListFolder(const char *folder, int (*each)(const char *name, void *context),
                       void *context)
{
    DIR *listing = opendir(folder);
    if (!listing)
        return 0;
    const struct dirent *entry;
    while ((entry = readdir(listing)) != NULL) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0 &&
            !each(entry->d_name, context))
            break;
    }
    closedir(listing);
    return 1;
}

int PlatformPlaceIdentity(const char *path, PlaceIdentity *identity)
{
    struct stat info;
    // stat, not lstat: a link to a folder is that folder here.
    if (stat(path, &info) != 0)
        return 0;
    identity->Volume = (unsigned long long)info.st_dev;
    identity->High = 0;
    identity->Low = (unsigned long long)info.st_ino;
    return 1;
}
