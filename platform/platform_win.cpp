// Win32 side of the platform layer.
#include "platform/platform.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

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

int PlatformReadWholeFile(const char *path, char **data, size_t *size)
{
    LARGE_INTEGER length;
    char *block = NULL;
    DWORD got = 0;

    *data = NULL;
    *size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BOOL ok = GetFileSizeEx(file, &length) && length.QuadPart <= 0x7ffffffe &&
              (block = (char *)malloc((size_t)length.QuadPart + 1)) != NULL &&
              ReadFile(file, block, (DWORD)length.QuadPart, &got, NULL) &&
              got == (DWORD)length.QuadPart;
    CloseHandle(file);
    if (!ok) {
        free(block);
        return 0;
    }
    block[got] = '\0';
    *data = block;
    *size = got;
    return 1;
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

int PlatformRegistryEditor(char *buffer, size_t size)
{
    // Named by full path: a bare "regedit.exe" is searched for in the
    // program's and the current directory first, where a release (or a
    // download folder) could plant its own.
    char windows[KVET_PATH_SIZE];
    UINT len = GetWindowsDirectoryA(windows, sizeof windows);
    if (len == 0 || len >= sizeof windows)
        return 0;
    int written = snprintf(buffer, size, "\"%s\\regedit.exe\"", windows);
    return written >= 0 && (size_t)written < size;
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
