// Win32 side of the platform layer.
#include "platform/platform.h"
#include "platform/long_path_win.h"
#include "platform/shared.h"

#include <windows.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

int PlatformCurrentDirectory(char *buffer, size_t size)
{
    DWORD len = GetCurrentDirectoryA((DWORD)size, buffer);
    // A directory that does not fit makes the call return the size it needs
    // and leave the buffer untouched.
    if (len == 0 || len >= size) {
        if (size)
            buffer[0] = '\0';
        return 0;
    }
    return 1;
}

int PlatformFileReadable(const char *path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(file);
    return 1;
}

// Reads the whole of an opened file and closes it.
static int ReadOpenedFile(HANDLE file, char **data, size_t *size)
{
    LARGE_INTEGER length;
    char *block = NULL;
    DWORD got = 0;
    BOOL ok = GetFileSizeEx(file, &length) && length.QuadPart <= 0x7ffffffe &&
              (block = (char *)malloc((size_t)length.QuadPart + 1)) != NULL &&
              ReadFile(file, block, (DWORD)length.QuadPart, &got, NULL) &&
              got == (DWORD)length.QuadPart;
    CloseHandle(file);
    return FinishWholeRead(ok, block, got, data, size);
}

int PlatformReadWholeFile(const char *path, char **data, size_t *size)
{
    *data = NULL;
    *size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    return file != INVALID_HANDLE_VALUE && ReadOpenedFile(file, data, size);
}

int PlatformWriteWholeFile(const char *path, const char *data, size_t size)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    BOOL ok;
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    ok = WriteFile(file, data, (DWORD)size, &written, NULL) && written == size;
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    return ok ? 1 : 0;
}

int PlatformWriteNewFile(const char *path, const char *data, size_t size)
{
    // CREATE_NEW fails on any name that is there, a link to a file included.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BOOL ok = WriteFile(file, data, (DWORD)size, &written, NULL) && written == size;
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    return ok ? 1 : 0;
}

int PlatformReadFileAt(const char *path, unsigned long long offset, void *buffer, size_t size,
                       size_t *got, unsigned long long *fileSize)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER length;
    LARGE_INTEGER at;
    DWORD count = 0;
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    at.QuadPart = (LONGLONG)offset;
    BOOL ok = GetFileSizeEx(file, &length) && SetFilePointerEx(file, at, NULL, FILE_BEGIN) &&
              ReadFile(file, buffer, (DWORD)size, &count, NULL);
    CloseHandle(file);
    if (!ok)
        return 0;
    *got = count;
    *fileSize = (unsigned long long)length.QuadPart;
    return 1;
}

// A handle without sharing: a second process's open fails with a sharing
// violation until this one closes it, or ends.
void *PlatformTryLock(const char *path, int *held)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    *held = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
    return file == INVALID_HANDLE_VALUE ? NULL : (void *)file;
}

void PlatformReleaseLock(void *lock)
{
    if (lock)
        CloseHandle((HANDLE)lock);
}

// A journal: the file mapped, so that a line copied into the view is in the
// system's cache of the file at once, without a call per line, and survives
// the process; the thread that flushes it; the mapping grows by doubling,
// each new range of the file written (its disk space taken) before it is
// mapped. Past the lines the file holds zero bytes until it is closed,
// which a reader takes for the unused room.
struct WinJournal {
    HANDLE File;
    HANDLE Mapping;
    char *View;
    SIZE_T Used, Room;
    DWORD Period;          // milliseconds
    HANDLE Stop;           // an event: set when the journal closes
    HANDLE Flusher;
    CRITICAL_SECTION Lock; // the view, against a flush while it moves
};

static void UnmapJournal(WinJournal *journal)
{
    if (journal->View)
        UnmapViewOfFile(journal->View);
    if (journal->Mapping)
        CloseHandle(journal->Mapping);
    journal->View = NULL;
    journal->Mapping = NULL;
}

// Writes zero bytes into the journal's file from its end, from, up to to:
// a mapping that grows a file takes no disk space for it, and a page of it
// the disk cannot take faults at the first line copied into it, killing
// the run, where a write that fails here fails the growth with the lines
// kept. What a failed write took is given back when the journal closes
// (the file is cut to its lines). Returns 1, or 0 when the disk is full.
static int TakeJournalRoom(HANDLE file, SIZE_T from, SIZE_T to)
{
    static const char zeros[64 * 1024] = {0};
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)from;
    if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN))
        return 0;
    for (SIZE_T left = to - from; left > 0;) {
        DWORD chunk = left < sizeof zeros ? (DWORD)left : (DWORD)sizeof zeros, written = 0;
        if (!WriteFile(file, zeros, chunk, &written, NULL) || written != chunk)
            return 0;
        left -= chunk;
    }
    return 1;
}

// Maps the journal's file at room bytes, its disk space taken first.
// Returns 1, or 0: with the old view kept when the disk has no room for
// the growth, with it gone when the mapping fails.
static int MapJournal(WinJournal *journal, SIZE_T room)
{
    if (!TakeJournalRoom(journal->File, journal->Room, room))
        return 0;
    UnmapJournal(journal);
    unsigned long long size = room;
    journal->Mapping = CreateFileMappingA(journal->File, NULL, PAGE_READWRITE,
                                          (DWORD)(size >> 32), (DWORD)size, NULL);
    if (!journal->Mapping)
        return 0;
    journal->View = (char *)MapViewOfFile(journal->Mapping, FILE_MAP_WRITE, 0, 0, room);
    if (!journal->View) {
        UnmapJournal(journal);
        return 0;
    }
    journal->Room = room;
    return 1;
}

// The zeros written into a journal take disk space only where its file is
// neither sparse nor compressed. A file made new is not sparse, but takes
// compression from its folder: it is turned off (a volume without
// compression refuses the request, and needs none).
static void StoreJournalUncompressed(HANDLE file)
{
    USHORT format = COMPRESSION_FORMAT_NONE;
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_COMPRESSION, &format, sizeof format, NULL, 0, &returned,
                    NULL);
}

// Writes the view and the file through to the disk; with Lock held.
static int FlushJournalLocked(WinJournal *journal)
{
    BOOL ok = journal->View && FlushViewOfFile(journal->View, 0);
    return FlushFileBuffers(journal->File) && ok;
}

// Flushes at once (the journal's first lines, without holding up the run's
// start), then every period until the journal is closed.
static unsigned __stdcall FlushEveryPeriod(void *argument)
{
    WinJournal *journal = (WinJournal *)argument;
    do {
        EnterCriticalSection(&journal->Lock);
        FlushJournalLocked(journal);
        LeaveCriticalSection(&journal->Lock);
    } while (WaitForSingleObject(journal->Stop, journal->Period) == WAIT_TIMEOUT);
    return 0;
}

void *PlatformCreateJournal(const char *path, unsigned long flushMilliseconds)
{
    WinJournal *journal = (WinJournal *)calloc(1, sizeof *journal);
    if (!journal)
        return NULL;
    journal->Period = flushMilliseconds;
    InitializeCriticalSection(&journal->Lock);
    // Readers may look in (the trust check reads it); no other writer. A
    // mapping for writing needs read access too.
    journal->File = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (journal->File != INVALID_HANDLE_VALUE) {
        StoreJournalUncompressed(journal->File);
        // The C runtime's own thread start: the flusher calls only the system.
        journal->Stop = CreateEventA(NULL, TRUE, FALSE, NULL);
        journal->Flusher = journal->Stop && MapJournal(journal, JOURNAL_FIRST_ROOM)
                               ? (HANDLE)_beginthreadex(NULL, 0, FlushEveryPeriod, journal, 0,
                                                        NULL)
                               : NULL;
        if (journal->Flusher)
            return journal;
        UnmapJournal(journal);
        if (journal->Stop)
            CloseHandle(journal->Stop);
        CloseHandle(journal->File);
        DeleteFileA(path);
    }
    DeleteCriticalSection(&journal->Lock);
    free(journal);
    return NULL;
}

int PlatformAppendJournal(void *handle, const void *data, size_t size)
{
    WinJournal *journal = (WinJournal *)handle;
    if (journal->Room - journal->Used < size) {
        SIZE_T room = JournalGrownRoom(journal->Used, journal->Room, size);
        if (!room)
            return 0;
        EnterCriticalSection(&journal->Lock);
        int mapped = MapJournal(journal, room);
        LeaveCriticalSection(&journal->Lock);
        if (!mapped)
            return 0;
    }
    JournalCopy(journal->View + journal->Used, data, size);
    journal->Used += size;
    return 1;
}

void PlatformCloseJournal(void *handle, int flush)
{
    WinJournal *journal = (WinJournal *)handle;
    if (!journal)
        return;
    SetEvent(journal->Stop);
    WaitForSingleObject(journal->Flusher, INFINITE);
    CloseHandle(journal->Flusher);
    CloseHandle(journal->Stop);
    // The file ends with its last line again (a file cannot be cut while
    // it is mapped).
    UnmapJournal(journal);
    LARGE_INTEGER end;
    end.QuadPart = (LONGLONG)journal->Used;
    if (SetFilePointerEx(journal->File, end, NULL, FILE_BEGIN) && SetEndOfFile(journal->File) &&
        flush)
        FlushFileBuffers(journal->File);
    CloseHandle(journal->File);
    DeleteCriticalSection(&journal->Lock);
    free(journal);
}

PlatformIdleRead PlatformReadIdleFile(const char *path, char **data, size_t *size)
{
    *data = NULL;
    *size = 0;
    // No sharing at all: a live run's handle makes this open fail.
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? IDLE_READ_HELD : IDLE_READ_ABSENT;
    return ReadOpenedFile(file, data, size) ? IDLE_READ_DONE : IDLE_READ_ABSENT;
}

int PlatformReplaceFile(const char *from, const char *to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}

int PlatformDeleteFile(const char *path)
{
    return DeleteFileA(path) ? 1 : 0;
}

int PlatformRemoveDirectory(const char *path)
{
    return RemoveDirectoryA(path) ? 1 : 0;
}

// Room for a removal's full wide path: a joined path, the current directory
// before a relative one and the long-path prefix.
#define REMOVAL_PATH_SIZE (4 * KVET_PATH_SIZE)
static_assert(PLACE_PATH_SIZE >= REMOVAL_PATH_SIZE + 8, "place path too small");

// The full path of an ANSI path in wide characters; past the classic limit
// in the long-path form ("\\?\", "\\?\UNC\" for a share), which the wide
// calls take up to 32767 characters. The form is taken from 12 characters
// below MAX_PATH on, where the folder calls already stop. Returns 0 when the
// path cannot be converted or does not fit.
int WideLongPath(const char *path, WCHAR *out, size_t size)
{
    WCHAR given[REMOVAL_PATH_SIZE], full[REMOVAL_PATH_SIZE];
    if (!MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, given, REMOVAL_PATH_SIZE))
        return 0;
    DWORD length = GetFullPathNameW(given, REMOVAL_PATH_SIZE, full, NULL);
    if (length == 0 || length >= REMOVAL_PATH_SIZE)
        return 0;
    const WCHAR *prefix = L"";
    const WCHAR *rest = full;
    // A path already in a device or long form is taken as it stands.
    int device = full[0] == L'\\' && full[1] == L'\\' && (full[2] == L'?' || full[2] == L'.') &&
                 full[3] == L'\\';
    if (length >= MAX_PATH - 12 && !device) {
        if (full[0] == L'\\' && full[1] == L'\\') {
            prefix = L"\\\\?\\UNC\\";
            rest = full + 2;
        } else {
            prefix = L"\\\\?\\";
        }
    }
    size_t prefixLength = wcslen(prefix), restLength = wcslen(rest);
    if (prefixLength + restLength + 1 > size)
        return 0;
    memcpy(out, prefix, prefixLength * sizeof *out);
    memcpy(out + prefixLength, rest, (restLength + 1) * sizeof *out);
    return 1;
}

static PlatformRemoval RemovalOutcome(DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return REMOVAL_GONE;
    return error == ERROR_DIR_NOT_EMPTY ? REMOVAL_NOT_EMPTY : REMOVAL_FAILED;
}

// Removes a file or a folder, whichever is asked for. Read-only refuses the
// removal, so the attribute goes first and comes back when the removal still
// fails (in use, not empty, access denied).
static PlatformRemoval RemoveRecorded(const char *path, int folder)
{
    WCHAR wide[REMOVAL_PATH_SIZE + 8];
    if (!WideLongPath(path, wide, sizeof wide / sizeof *wide))
        return REMOVAL_FAILED;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return RemovalOutcome(GetLastError());
    // A name of the other kind is not what the log recorded.
    int isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder != folder)
        return REMOVAL_FAILED;
    BOOL cleared = (attributes & FILE_ATTRIBUTE_READONLY) &&
                   SetFileAttributesW(wide, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (folder ? RemoveDirectoryW(wide) : DeleteFileW(wide))
        return REMOVAL_DONE;
    DWORD error = GetLastError();
    if (cleared)
        SetFileAttributesW(wide, attributes);
    return RemovalOutcome(error);
}

PlatformRemoval PlatformRemoveFile(const char *path)
{
    return RemoveRecorded(path, 0);
}

PlatformRemoval PlatformRemoveFolder(const char *path)
{
    return RemoveRecorded(path, 1);
}

int PlatformDiskGeometry(const char *root, unsigned long *sectorsPerCluster,
                         unsigned long *bytesPerSector, unsigned long *freeClusters)
{
    DWORD spc = 0, bps = 0, freeC = 0, total = 0;
    if (!GetDiskFreeSpaceA(root, &spc, &bps, &freeC, &total))
        return 0;
    *sectorsPerCluster = spc;
    *bytesPerSector = bps;
    *freeClusters = freeC;
    return 1;
}

int PlatformRootExists(const char *root)
{
    return GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR;
}

int PlatformFreeBytes(const char *root, unsigned long long *bytes)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(root, &available, NULL, NULL))
        return 0;
    *bytes = available.QuadPart;
    return 1;
}

int PlatformRegistryImporter(char *buffer, size_t size)
{
    // Named by full path: a bare name is searched for in the program's and
    // the current directory first, where a release could plant its own.
    char system[KVET_PATH_SIZE];
    UINT len = GetSystemDirectoryA(system, sizeof system);
    if (len == 0 || len >= sizeof system)
        return 0;
    int written = snprintf(buffer, size, "\"%s\\reg.exe\" import", system);
    return written >= 0 && (size_t)written < size;
}

int PlatformRunAndWait(const char *commandLine, unsigned long *exitStatus)
{
    char command[4 * KVET_PATH_SIZE];
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    size_t length = strlen(commandLine);
    if (length >= sizeof command)
        return 0;
    memcpy(command, commandLine, length + 1); // CreateProcessA may write to it
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL, &startup,
                        &process))
        return 0;
    DWORD status = 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    BOOL known = GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    *exitStatus = known ? status : 1;
    return 1;
}

void *PlatformLoadLibrary(const char *name)
{
    return (void *)LoadLibraryA(name);
}

void *PlatformLibrarySymbol(void *library, const char *name)
{
    return (void *)GetProcAddress((HMODULE)library, name);
}

void PlatformFreeLibrary(void *library)
{
    if (library)
        FreeLibrary((HMODULE)library);
}
