// The thin layer between KVET's portable logic and the operating system:
// files, directories, the current directory, disk geometry and run-time
// library loading. Each group of functions below names the files that
// implement it ("Implemented in"): a Win32 one (_win) and one for the
// native build the unit tests run on (_posix). No window system here: the
// window side talks to the engine through install/host.h.
#ifndef KVET_PLATFORM_H
#define KVET_PLATFORM_H

#include <stddef.h>

#if defined(_WIN32)
#define PATH_SEPARATOR '\\'
#else
#define PATH_SEPARATOR '/'
#endif

// The longest path the program joins or passes on (MAX_PATH on Windows).
#define KVET_PATH_SIZE 260
// The bytes of a SHA-256 digest.
#define SHA256_SIZE 32

// Implemented in platform_win.cpp, platform_posix.cpp: files, locks,
// removal, the journal, drives, commands and libraries.

// The process's current directory. Returns 1 on success, 0 when it cannot
// be read or does not fit size.
int PlatformCurrentDirectory(char *buffer, size_t size);

// Whether the file can be opened for reading (opened and closed at once).
int PlatformFileReadable(const char *path);

// Reads a whole file into a fresh block (caller frees with free()); a zero
// byte is appended after the data. Returns 1 on success.
int PlatformReadWholeFile(const char *path, char **data, size_t *size);

// Writes data to path (created or truncated). Returns 1 on success.
int PlatformWriteWholeFile(const char *path, const char *data, size_t size);

// Creates path as a new file holding data: never a file, folder or link
// that is there already, so that nothing planted under the name can
// redirect the write. Returns 1 on success.
int PlatformWriteNewFile(const char *path, const char *data, size_t size);

// Reads up to size bytes of a file from offset (0: its start) and tells
// its whole size. Returns 1 on success.
int PlatformReadFileAt(const char *path, unsigned long long offset, void *buffer, size_t size,
                       size_t *got, unsigned long long *fileSize);

// A lock of one run: the file at path (created when missing) held open by
// this process alone until it is released. NULL when another live process
// holds it, or it cannot be opened; *held tells which.
void *PlatformTryLock(const char *path, int *held);
void PlatformReleaseLock(void *lock);

// Moves from over to, replacing to in one step. Returns 1 on success.
int PlatformReplaceFile(const char *from, const char *to);

int PlatformDeleteFile(const char *path);
int PlatformRemoveDirectory(const char *path);

// What became of a file or folder the uninstaller was asked to remove.
enum PlatformRemoval {
    REMOVAL_DONE,      // removed now
    REMOVAL_GONE,      // it was not there (any more)
    REMOVAL_NOT_EMPTY, // a folder that still holds something
    REMOVAL_FAILED,    // in use, access denied, ...
};

// Removes a recorded file or empty folder whatever its read-only attribute
// and however long its path (the platform's long-path form on Windows).
PlatformRemoval PlatformRemoveFile(const char *path);
PlatformRemoval PlatformRemoveFolder(const char *path);

// A journal: a file a run creates for itself alone (never one that is
// already there) and appends lines to. The run holds it open without write
// sharing for as long as the handle lives; natively an exclusive advisory
// lock (flock) on it stands for that. A flusher of its own (a thread;
// natively a child process) flushes it to the disk as soon as it starts and
// then every flushMilliseconds until it is closed, however long the run
// waits between lines. NULL when it cannot be created.
void *PlatformCreateJournal(const char *path, unsigned long flushMilliseconds);
// Hands the bytes to the system at once, so that they survive the process
// being killed: they are copied into a shared mapping of the file, the
// system's own cache of it, with no call into the system per line. Until
// the journal is closed the file holds zero bytes after its lines. Returns
// 1 on success.
int PlatformAppendJournal(void *journal, const void *data, size_t size);
// Stops the flusher and closes the journal (it stays on the disk),
// written through to the disk when flush is set: a journal about to be
// deleted needs no last flush.
void PlatformCloseJournal(void *journal, int flush);

// What became of reading a file that a live run may hold as its journal.
enum PlatformIdleRead {
    IDLE_READ_DONE,   // read whole: nobody held it
    IDLE_READ_ABSENT, // not there, or not readable
    IDLE_READ_HELD,   // held by a live run (sharing violation, or locked)
};

// Reads a whole file, as PlatformReadWholeFile, only when it can be opened
// exclusively, that is when no live run holds it as its journal.
PlatformIdleRead PlatformReadIdleFile(const char *path, char **data, size_t *size);

// Free clusters and geometry of the drive whose root is given, as the
// platform reports them. Returns 1 on success.
int PlatformDiskGeometry(const char *root, unsigned long *sectorsPerCluster,
                         unsigned long *bytesPerSector, unsigned long *freeClusters);

// Whether the drive or share whose root is given exists. Returns 1 when
// it does.
int PlatformRootExists(const char *root);

// Bytes free to this user at a root (a drive's, or a share's
// "\\server\share\"). Returns 1 on success.
int PlatformFreeBytes(const char *root, unsigned long long *bytes);

// The command that imports a registry file, the file's path still to be
// appended: the system's console registry tool by full path with its
// import verb. It runs with the caller's rights, where the Registry Editor
// asks for the highest ones and cannot be started by a program that runs
// as invoker for an administrator. Returns 1 on success.
int PlatformRegistryImporter(char *buffer, size_t size);

// Runs a command line without a window and waits for it. Returns 1 with
// its exit status, or 0 when it could not be started.
int PlatformRunAndWait(const char *commandLine, unsigned long *exitStatus);

// Run-time library loading: by full path on Windows, by name natively.
void *PlatformLoadLibrary(const char *name);
void *PlatformLibrarySymbol(void *library, const char *name);
void PlatformFreeLibrary(void *library);

// Implemented in system_win.cpp, system_posix.cpp: the user's folders,
// full paths, hashing and random bytes.

// Random bytes from the system's cryptographic generator. Returns 1 on
// success.
int PlatformRandomBytes(void *buffer, size_t size);

// The characters the store's longest path adds to the local application-
// data folder: "\KVET\installs\", an earlier installation's folder (64 hex
// digits, a hyphen and 9 digits), then "\Install.journal.damaged-99".
#define KVET_STORE_PATH_ROOM 116

// The user's local application-data folder (per user, this machine).
// On Windows a form of it that leaves KVET_STORE_PATH_ROOM characters
// within KVET_PATH_SIZE and names it exactly in the ANSI code page: the
// path as it is, else its short form. Returns 1 on success, 0 when there
// is no such form.
int PlatformLocalDataFolder(char *buffer, size_t size);

// Creates every missing folder above the file at path (the file itself is
// left alone); whether that worked shows when the file is written.
void PlatformCreateFoldersFor(const char *path);

// Whether path is an existing folder.
int PlatformIsFolder(const char *path);

// The full form of a path, independent of the current directory. Returns 1
// on success, 0 when it cannot be formed or does not fit.
int PlatformFullPath(const char *path, char *buffer, size_t size);

// SHA-256 of a path made full and case-folded: the same for every spelling
// of the same file or folder.
int PlatformPathDigest(const char *path, unsigned char digest[SHA256_SIZE]);

// SHA-256 of data (the platform's own cryptography on Windows).
int PlatformSha256(const void *data, size_t size, unsigned char digest[SHA256_SIZE]);

#if defined(_WIN32)
// Implemented in system_win.cpp: the program's own file.

// The running program's own path, in an ANSI form that names it exactly
// (as PlatformLocalDataFolder's). Returns 1 on success.
int PlatformOwnProgramPath(char *buffer, size_t size);
#endif

// Implemented in user_keys_win.cpp, user_keys_posix.cpp: the current
// user's registry keys and the program's copy of itself.

// Keys of the current user's registry (HKEY_CURRENT_USER), such as an
// entry of the list of installed programs: key is the path under the root.
// Natively a key is a folder under the local data folder holding a file
// per value (numbers in decimal), so that the portable logic is tested.
// Each returns 1 on success.
int PlatformSetUserText(const char *key, const char *name, const char *value);
int PlatformSetUserNumber(const char *key, const char *name, unsigned long value);
// A text value whole, or 0 when the key does not hold it or it does not
// fit size.
int PlatformReadUserText(const char *key, const char *name, char *buffer, size_t size);
int PlatformUserKeyExists(const char *key);
// Removes the key with its values; 1 when it is gone (or was not there).
int PlatformDeleteUserKey(const char *key);

// Copies the running program's own file to path, unless path holds the
// same bytes already. Returns 1 when path holds the copy.
int PlatformCopyOwnProgram(const char *path);

#endif
