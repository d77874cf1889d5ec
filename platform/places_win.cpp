// What is at a path, on Windows; see places.h.
#include "platform/places.h"
#include "platform/long_path_win.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

PlaceKind PlatformExamine(const char *path, PlaceMark *mark)
{
    WCHAR wide[PLACE_PATH_SIZE];
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!WideLongPath(path, wide, PLACE_PATH_SIZE))
        return PLACE_UNKNOWN;
    if (!GetFileAttributesExW(wide, GetFileExInfoStandard, &data)) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PLACE_MISSING
                                                                               : PLACE_UNKNOWN;
    }
    // Symbolic links, junctions and mount points all carry the reparse bit.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PLACE_LINK;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return PLACE_FOLDER;
    mark->Size = (unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
    mark->Time = (unsigned long long)data.ftLastWriteTime.dwHighDateTime << 32 |
                 data.ftLastWriteTime.dwLowDateTime;
    return PLACE_FILE;
}

// Blocks that stay in the processor's cache between the read's copy and
// the reader's pass over them, and few enough calls: each is a call into
// the system, and under Wine a trip to its server.
#define PLACE_READ_BLOCK (256 * 1024)

int PlatformReadPlace(const char *path, PlaceContentStep each, void *context)
{
    WCHAR wide[PLACE_PATH_SIZE];
    if (!WideLongPath(path, wide, PLACE_PATH_SIZE))
        return 0;
    // Opened as itself, never through a reparse point, and shared as a
    // reader should, so that nobody else's use of the file is disturbed.
    HANDLE file = CreateFileW(wide, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    char *block = (char *)malloc(PLACE_READ_BLOCK);
    int whole = 0;
    DWORD got;
    while (block && ReadFile(file, block, PLACE_READ_BLOCK, &got, NULL)) {
        if (got == 0) {
            whole = 1;
            break;
        }
        if (!each(block, got, context))
            break;
    }
    free(block);
    CloseHandle(file);
    return whole;
}

PlatformRemoval PlatformDeleteExamined(const char *path)
{
    WCHAR wide[PLACE_PATH_SIZE];
    if (!WideLongPath(path, wide, PLACE_PATH_SIZE))
        return REMOVAL_FAILED;
    if (DeleteFileW(wide))
        return REMOVAL_DONE;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return REMOVAL_GONE;
    // Read-only refuses the deletion: the attribute goes first, and comes
    // back when the file still stays.
    DWORD attributes = GetFileAttributesW(wide);
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_READONLY) ||
        !SetFileAttributesW(wide, attributes & ~FILE_ATTRIBUTE_READONLY))
        return REMOVAL_FAILED;
    if (DeleteFileW(wide))
        return REMOVAL_DONE;
    SetFileAttributesW(wide, attributes);
    return REMOVAL_FAILED;
}

int PlatformMovePlace(const char *from, const char *to)
{
    WCHAR wideFrom[PLACE_PATH_SIZE], wideTo[PLACE_PATH_SIZE];
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather
    // than copying; without MOVEFILE_REPLACE_EXISTING nothing is replaced.
    return WideLongPath(from, wideFrom, PLACE_PATH_SIZE) &&
           WideLongPath(to, wideTo, PLACE_PATH_SIZE) && MoveFileExW(wideFrom, wideTo, 0);
}

int PlatformMakeFolder(const char *path)
{
    WCHAR wide[PLACE_PATH_SIZE];
    return WideLongPath(path, wide, PLACE_PATH_SIZE) && CreateDirectoryW(wide, NULL);
}

void PlatformHideFolder(const char *path)
{
    WCHAR wide[PLACE_PATH_SIZE];
    if (!WideLongPath(path, wide, PLACE_PATH_SIZE))
        return;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(wide, attributes | FILE_ATTRIBUTE_HIDDEN);
}

int PlatformListFolder(const char *folder, int (*each)(const char *name, void *context),
                       void *context)
{
    char pattern[KVET_PATH_SIZE + 4];
    size_t length = strlen(folder);
    if (length + 3 > sizeof pattern)
        return 0;
    memcpy(pattern, folder, length);
    memcpy(pattern + length, "\\*", 3);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0 &&
            !each(found.cFileName, context))
            break;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 1;
}

// FileIdInfo of GetFileInformationByHandleEx (Windows 8 and later): a
// 128-bit file id where the older index is only 64 bits.
typedef BOOL(WINAPI *FileInformationByHandleEx)(HANDLE, int, LPVOID, DWORD);
static const int FILE_ID_INFO_CLASS = 18;
struct FileIdInfo {
    ULONGLONG VolumeSerialNumber;
    BYTE FileId[16];
};

int PlatformPlaceIdentity(const char *path, PlaceIdentity *identity)
{
    WCHAR wide[PLACE_PATH_SIZE];
    if (!WideLongPath(path, wide, PLACE_PATH_SIZE))
        return 0;
    // No access asked for: only the handle's information is read. Backup
    // semantics open a folder; without FILE_FLAG_OPEN_REPARSE_POINT a link
    // or junction is followed to what it names.
    HANDLE file = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FileInformationByHandleEx byHandleEx = (FileInformationByHandleEx)(void (*)(void))GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx");
    FileIdInfo id;
    BY_HANDLE_FILE_INFORMATION info;
    int found = 0;
    if (byHandleEx && byHandleEx(file, FILE_ID_INFO_CLASS, &id, sizeof id)) {
        identity->Volume = id.VolumeSerialNumber;
        memcpy(&identity->Low, id.FileId, sizeof identity->Low);
        memcpy(&identity->High, id.FileId + sizeof identity->Low, sizeof identity->High);
        found = 1;
    } else if (GetFileInformationByHandle(file, &info)) {
        identity->Volume = info.dwVolumeSerialNumber;
        identity->High = 0;
        identity->Low = (ULONGLONG)info.nFileIndexHigh << 32 | info.nFileIndexLow;
        found = 1;
    }
    CloseHandle(file);
    return found;
}
