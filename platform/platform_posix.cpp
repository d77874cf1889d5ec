// POSIX side of the platform layer: what the native build (unit tests, the
// packager) needs of the system.
#include "platform/platform.h"
#include "platform/shared.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

int PlatformCurrentDirectory(char *buffer, size_t size)
{
    if (getcwd(buffer, size) == NULL) {
        if (size)
            buffer[0] = '\0';
        return 0;
    }
    return 1;
}

int PlatformFileReadable(const char *path)
{
    // A folder is no readable file, as on Windows.
    struct stat info;
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return 0;
    int file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return file;
}

// Reads the whole of an opened regular file and closes it.
static int ReadOpenedFile(FILE *file, char **data, size_t *size)
{
    struct stat info;
    char *block = NULL;
    size_t got = 0;
    int ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
             (block = (char *)malloc((size_t)info.st_size + 1)) != NULL &&
             (got = fread(block, 1, (size_t)info.st_size, file)) == (size_t)info.st_size;
    fclose(file);
    return FinishWholeRead(ok, block, got, data, size);
}

int PlatformReadWholeFile(const char *path, char **data, size_t *size)
{
    *data = NULL;
    *size = 0;
    FILE *file = fopen(path, "rb");
    return file && ReadOpenedFile(file, data, size);
}

int PlatformWriteWholeFile(const char *path, const char *data, size_t size)
{
    FILE *file = fopen(path, "wb");
    int ok;
    if (!file)
        return 0;
    ok = fwrite(data, 1, size, file) == size;
    ok = (fflush(file) == 0) && ok;
    ok = (fclose(file) == 0) && ok;
    return ok;
}

// The journal's descriptor, plus one so that none is NULL.
static int JournalDescriptor(void *journal)
{
    return (int)((intptr_t)journal - 1);
}

void *PlatformCreateJournal(const char *path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return NULL;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        unlink(path);
        return NULL;
    }
    return (void *)((intptr_t)fd + 1);
}

int PlatformAppendJournal(void *journal, const void *data, size_t size)
{
    const char *bytes = (const char *)data;
    while (size > 0) {
        ssize_t written = write(JournalDescriptor(journal), bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return 0;
        bytes += written;
        size -= (size_t)written;
    }
    return 1;
}

int PlatformFlushJournal(void *journal)
{
    return fdatasync(JournalDescriptor(journal)) == 0;
}

void PlatformCloseJournal(void *journal)
{
    if (journal)
        close(JournalDescriptor(journal)); // releases the lock
}

PlatformIdleRead PlatformReadIdleFile(const char *path, char **data, size_t *size)
{
    *data = NULL;
    *size = 0;
    FILE *file = fopen(path, "rb");
    if (!file)
        return IDLE_READ_ABSENT;
    // A live run's lock is on its own open of the file, so this fails even
    // within the same process.
    if (flock(fileno(file), LOCK_EX | LOCK_NB) != 0) {
        int held = errno == EWOULDBLOCK;
        fclose(file);
        return held ? IDLE_READ_HELD : IDLE_READ_ABSENT;
    }
    return ReadOpenedFile(file, data, size) ? IDLE_READ_DONE : IDLE_READ_ABSENT;
}

int PlatformReplaceFile(const char *from, const char *to)
{
    return rename(from, to) == 0;
}

int PlatformDeleteFile(const char *path)
{
    struct stat info;
    // DeleteFile removes files only; keep that so a log naming a directory
    // as a file cannot empty anything.
    if (lstat(path, &info) != 0 || S_ISDIR(info.st_mode))
        return 0;
    return unlink(path) == 0;
}

int PlatformRemoveDirectory(const char *path)
{
    return rmdir(path) == 0;
}

// A recorded name that is missing, or below something that is no longer a
// folder, is gone; a name that is there but of the other kind is a failure,
// as on Windows.
static PlatformRemoval Missing(const char *path)
{
    struct stat info;
    return lstat(path, &info) == 0 ? REMOVAL_FAILED : REMOVAL_GONE;
}

PlatformRemoval PlatformRemoveFile(const char *path)
{
    struct stat info;
    if (lstat(path, &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? REMOVAL_GONE : REMOVAL_FAILED;
    // unlink could take a folder on some systems; a file is asked for.
    if (S_ISDIR(info.st_mode))
        return REMOVAL_FAILED;
    if (unlink(path) == 0)
        return REMOVAL_DONE;
    return errno == ENOENT || errno == ENOTDIR ? Missing(path) : REMOVAL_FAILED;
}

PlatformRemoval PlatformRemoveFolder(const char *path)
{
    if (rmdir(path) == 0)
        return REMOVAL_DONE;
    if (errno == ENOTEMPTY || errno == EEXIST)
        return REMOVAL_NOT_EMPTY;
    return errno == ENOENT || errno == ENOTDIR ? Missing(path) : REMOVAL_FAILED;
}

int PlatformDiskGeometry(const char *root, unsigned long *sectorsPerCluster,
                         unsigned long *bytesPerSector, unsigned long *freeClusters)
{
    struct statvfs info;
    if (statvfs(root, &info) != 0)
        return 0;
    *sectorsPerCluster = 1;
    *bytesPerSector = (unsigned long)info.f_frsize;
    *freeClusters = (unsigned long)info.f_bavail;
    return 1;
}

int PlatformFreeBytes(const char *root, unsigned long long *bytes)
{
    struct statvfs info;
    if (statvfs(root, &info) != 0)
        return 0;
    *bytes = (unsigned long long)info.f_bavail * info.f_frsize;
    return 1;
}

int PlatformRegistryImporter(char *buffer, size_t size)
{
    // There is no registry here; the native tests record the command.
    int length = snprintf(buffer, size, "reg import");
    return length >= 0 && (size_t)length < size;
}

int PlatformRunAndWait(const char *commandLine, unsigned long *exitStatus)
{
    int status = system(commandLine);
    if (status == -1 || !WIFEXITED(status))
        return 0;
    *exitStatus = (unsigned long)WEXITSTATUS(status);
    return 1;
}

void *PlatformLoadLibrary(const char *name)
{
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void *PlatformLibrarySymbol(void *library, const char *name)
{
    return dlsym(library, name);
}

void PlatformFreeLibrary(void *library)
{
    if (library)
        dlclose(library);
}
