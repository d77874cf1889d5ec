// POSIX side of the current user's registry keys, for the native build the
// tests run on: a key is a folder under the local data folder (its path's
// backslashes become folders), a value a file of its text, numbers in
// decimal. The program's own copy is its executable.
#include "platform/platform.h"
#include "platform/shared.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
    PlatformCreateFoldersFor(path);
    return PlatformWriteWholeFile(path, value, strlen(value));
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

int PlatformCopyOwnProgram(const char *path)
{
    char *own, *there = NULL;
    size_t ownSize, thereSize = 0;
    if (!PlatformReadWholeFile("/proc/self/exe", &own, &ownSize))
        return 0;
    int ok = PlatformReadWholeFile(path, &there, &thereSize) && thereSize == ownSize &&
             memcmp(own, there, ownSize) == 0;
    if (!ok)
        ok = PlatformWriteWholeFile(path, own, ownSize);
    free(own);
    free(there);
    return ok;
}
