// POSIX side of the current user's registry keys, for the native build the
// tests run on: a key is a folder under the local data folder (its path's
// backslashes become folders), a value a file of its text, numbers in
// decimal. The program's own copy is its executable.
#include "platform/platform.h"
#include "platform/shared.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the native build keeps the keys, under the local data folder.
#define NATIVE_USER_KEYS "user-registry"

// The folder of key, or of its value name when one is given.
static int KeyPath(const char *key, const char *name, char *path, size_t size)
{
    char local[KVET_PATH_SIZE];
    if (!PlatformLocalDataFolder(local, sizeof local))
        return 0;
    int length = snprintf(path, size, "%s/%s/%s%s%s", local, NATIVE_USER_KEYS, key, name ? "/" : "",
                          name ? name : "");
    if (length < 0 || (size_t)length >= size)
        return 0;
    for (char *c = path; *c; c++) {
        if (*c == '\\')
            *c = '/';
    }
    return 1;
}

int PlatformSetUserText(const char *key, const char *name, const char *value)
{
    char path[KVET_PATH_SIZE];
    if (!KeyPath(key, name, path, sizeof path))
        return 0;
    // The key's folders are made only when the value cannot be written
    // without them: a run sets ten values of one key.
    if (PosixWriteFile(path, value, strlen(value), 0))
        return 1;
    PlatformCreateFoldersFor(path);
    return PosixWriteFile(path, value, strlen(value), 0);
}

int PlatformSetUserNumber(const char *key, const char *name, unsigned long value)
{
    char text[24];
    snprintf(text, sizeof text, "%lu", value);
    return PlatformSetUserText(key, name, text);
}

int PlatformReadUserText(const char *key, const char *name, char *buffer, size_t size)
{
    char path[KVET_PATH_SIZE];
    char *data;
    size_t length;
    if (!KeyPath(key, name, path, sizeof path) || !PlatformReadWholeFile(path, &data, &length))
        return 0;
    int ok = CopyWhole(buffer, size, data);
    free(data);
    return ok;
}

int PlatformUserKeyExists(const char *key)
{
    char folder[KVET_PATH_SIZE];
    return KeyPath(key, NULL, folder, sizeof folder) && PlatformIsFolder(folder);
}

int PlatformDeleteUserKey(const char *key)
{
    char folder[KVET_PATH_SIZE], path[2 * KVET_PATH_SIZE];
    if (!KeyPath(key, NULL, folder, sizeof folder))
        return 0;
    DIR *values = opendir(folder);
    if (!values)
        return !PlatformIsFolder(folder);
    struct dirent *value;
    while ((value = readdir(values)) != NULL) {
        if (strcmp(value->d_name, ".") != 0 && strcmp(value->d_name, "..") != 0 &&
            snprintf(path, sizeof path, "%s/%s", folder, value->d_name) < (int)sizeof path)
            unlink(path);
    }
    closedir(values);
    return rmdir(folder) == 0;
}

// Copied by the kernel from file to file, with no buffer of the program's
// size: a run copies the program every time its installation is listed.
static int CopyFileWhole(int from, const char *path, off_t size)
{
    int to = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to < 0)
        return 0;
    off_t done = 0;
    while (done < size) {
        ssize_t copied = copy_file_range(from, NULL, to, NULL, (size_t)(size - done), 0);
        if (copied <= 0)
            break;
        done += copied;
    }
    return close(to) == 0 && done == size;
}

int PlatformCopyOwnProgram(const char *path)
{
    struct stat own, there;
    int from = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return 0;
    int ok = 0;
    if (fstat(from, &own) == 0) {
        // The same bytes there already: nothing to write.
        if (stat(path, &there) == 0 && there.st_size == own.st_size) {
            char *ownData, *thereData;
            size_t ownSize, thereSize;
            if (PlatformReadWholeFile("/proc/self/exe", &ownData, &ownSize)) {
                if (PlatformReadWholeFile(path, &thereData, &thereSize)) {
                    ok = thereSize == ownSize && memcmp(ownData, thereData, ownSize) == 0;
                    free(thereData);
                }
                free(ownData);
            }
        }
        if (!ok)
            ok = CopyFileWhole(from, path, own.st_size);
    }
    close(from);
    return ok;
}
