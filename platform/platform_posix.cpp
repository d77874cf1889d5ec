// POSIX side of the platform layer: what the native build (unit tests, the
// packager) needs of the system.
#include "platform/platform.h"
#include "platform/shared.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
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

int PosixWriteFile(const char *path, const char *data, size_t size, int flush)
{
    FILE *file = fopen(path, "wb");
    int ok;
    if (!file)
        return 0;
    ok = fwrite(data, 1, size, file) == size;
    ok = (fflush(file) == 0) && ok;
    ok = (!flush || fsync(fileno(file)) == 0) && ok;
    ok = (fclose(file) == 0) && ok;
    return ok;
}

// On the disk before it is called written, as on Windows: a record that
// replaces its run's journal must outlive a power cut.
int PlatformWriteWholeFile(const char *path, const char *data, size_t size)
{
    return PosixWriteFile(path, data, size, 1);
}

int PlatformWriteNewFile(const char *path, const char *data, size_t size)
{
    int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return 0;
    int ok = write(descriptor, data, size) == (ssize_t)size;
    ok = fsync(descriptor) == 0 && ok;
    ok = close(descriptor) == 0 && ok;
    return ok;
}

int PlatformReadFileAt(const char *path, unsigned long long offset, void *buffer, size_t size,
                       size_t *got, unsigned long long *fileSize)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (descriptor < 0)
        return 0;
    ssize_t count = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)
                        ? pread(descriptor, buffer, size, (off_t)offset)
                        : -1;
    close(descriptor);
    if (count < 0)
        return 0;
    *got = (size_t)count;
    *fileSize = (unsigned long long)info.st_size;
    return 1;
}

// Natively an exclusive advisory lock stands for a handle opened without
// sharing.
void *PlatformTryLock(const char *path, int *held)
{
    *held = 0;
    int descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return NULL;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        *held = errno == EWOULDBLOCK;
        close(descriptor);
        return NULL;
    }
    int *lock = (int *)malloc(sizeof *lock);
    if (!lock) {
        close(descriptor);
        return NULL;
    }
    *lock = descriptor;
    return lock;
}

void PlatformReleaseLock(void *lock)
{
    if (!lock)
        return;
    close(*(int *)lock);
    free(lock);
}

// A journal: the file mapped shared, so that a line copied into the
// mapping is in the system's cache of the file at once, without a call per
// line, and survives the process; the mapping grows by doubling. Past the
// lines the file holds zero bytes until it is closed, which a reader takes
// for a last line cut short.
//
// The flushing is done by a child process rather than a thread: a second
// thread would cost every file call of the run (hundreds of thousands, most
// of them the library's) the kernel's shared-table locking, a few percent
// of an installation of many small files. A flush through the child's own
// descriptor writes back what the mapping dirtied, the page cache being
// one.
struct PosixJournal {
    int Descriptor;
    char *View;
    size_t Used, Room;
    pid_t Flusher;
    int Stop; // the pipe's end whose closing stops the flusher
};

// Maps the journal's file at room bytes, the file grown to match with its
// disk space taken: a mapped page the disk cannot take would kill the run
// at some later line, where a growth that fails here ends it with its lines
// kept, as on Windows. Returns 1, or 0 with the old view gone.
static int MapJournal(PosixJournal *journal, size_t room)
{
    if (journal->View)
        munmap(journal->View, journal->Room);
    journal->View = NULL;
    if ((off_t)room < 0 || ftruncate(journal->Descriptor, (off_t)room) != 0 ||
        posix_fallocate(journal->Descriptor, 0, (off_t)room) != 0)
        return 0;
    void *view = mmap(NULL, room, PROT_READ | PROT_WRITE, MAP_SHARED, journal->Descriptor, 0);
    if (view == MAP_FAILED)
        return 0;
    journal->View = (char *)view;
    journal->Room = room;
    return 1;
}

// The flusher, in the child: keeps only its two descriptors (so that no
// lock of the run outlives it), flushes at once and then every period,
// until the run closes its end of the pipe or dies.
static void FlushEveryPeriod(int file, int stop, unsigned long period)
{
    int low = file < stop ? file : stop, high = file < stop ? stop : file;
    if (low > 0)
        close_range(0, (unsigned)low - 1, 0);
    if (high > low + 1)
        close_range((unsigned)low + 1, (unsigned)high - 1, 0);
    close_range((unsigned)high + 1, ~0u, 0);
    struct pollfd wake = {stop, POLLIN, 0};
    for (;;) {
        fdatasync(file);
        int ready = poll(&wake, 1, period > INT_MAX ? INT_MAX : (int)period);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            break;
    }
    _exit(0);
}

static int StartFlusher(PosixJournal *journal, const char *path, unsigned long period)
{
    int pipeEnds[2];
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        close(file);
        return 0;
    }
    pid_t child = fork();
    if (child == 0)
        FlushEveryPeriod(file, pipeEnds[0], period);
    close(file);
    close(pipeEnds[0]);
    if (child < 0) {
        close(pipeEnds[1]);
        return 0;
    }
    journal->Flusher = child;
    journal->Stop = pipeEnds[1];
    return 1;
}

static void StopFlusher(PosixJournal *journal)
{
    close(journal->Stop);
    while (waitpid(journal->Flusher, NULL, 0) < 0 && errno == EINTR) {
    }
}

void *PlatformCreateJournal(const char *path, unsigned long flushMilliseconds)
{
    PosixJournal *journal = (PosixJournal *)calloc(1, sizeof *journal);
    if (!journal)
        return NULL;
    journal->Descriptor = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (journal->Descriptor >= 0 &&
        (flock(journal->Descriptor, LOCK_EX | LOCK_NB) != 0 ||
         !MapJournal(journal, JOURNAL_FIRST_ROOM) ||
         !StartFlusher(journal, path, flushMilliseconds))) {
        if (journal->View)
            munmap(journal->View, journal->Room);
        close(journal->Descriptor);
        unlink(path);
        journal->Descriptor = -1;
    }
    if (journal->Descriptor < 0) {
        free(journal);
        return NULL;
    }
    return journal;
}

int PlatformAppendJournal(void *handle, const void *data, size_t size)
{
    PosixJournal *journal = (PosixJournal *)handle;
    size_t end = journal->Used + size;
    if (journal->Room - journal->Used < size) {
        size_t room = JournalGrownRoom(journal->Used, journal->Room, size);
        if (!room || !MapJournal(journal, room))
            return 0;
    }
    JournalCopy(journal->View + journal->Used, data, size);
    journal->Used = end;
    return 1;
}

void PlatformCloseJournal(void *handle, int flush)
{
    PosixJournal *journal = (PosixJournal *)handle;
    if (!journal)
        return;
    StopFlusher(journal);
    // The file ends with its last line again.
    if (journal->View)
        munmap(journal->View, journal->Room);
    if (ftruncate(journal->Descriptor, (off_t)journal->Used) == 0 && flush)
        fdatasync(journal->Descriptor);
    close(journal->Descriptor); // releases the lock
    free(journal);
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

// Natively every full path lies on the one root there is.
int PlatformRootExists(const char *root)
{
    return root[0] == '/';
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
