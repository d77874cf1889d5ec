// Prints what the system tells of each path's identity, one line each, so
// that two spellings of one folder can be compared: the volume serial and
// file index of GetFileInformationByHandle, the FileIdInfo pair where the
// system has it, the path the handle resolves to, and the program's own
// identity (PlatformPlaceIdentity).
//
// Usage: kvet_place_identity PATH...
// Exits 0 when every path could be opened, 1 otherwise.
#include <windows.h>

#include <stdio.h>

#include "platform/places.h"

typedef BOOL(WINAPI *ByHandleEx)(HANDLE, int, LPVOID, DWORD);
typedef DWORD(WINAPI *FinalPath)(HANDLE, LPWSTR, DWORD, DWORD);

static int Probe(const char *path)
{
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        printf("%s: cannot open: error %lu\n", path, GetLastError());
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info))
        printf("%s: serial=%08lx index=%08lx%08lx", path, info.dwVolumeSerialNumber,
               info.nFileIndexHigh, info.nFileIndexLow);
    else
        printf("%s: GetFileInformationByHandle error %lu", path, GetLastError());

    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ByHandleEx byHandleEx = (ByHandleEx)(void (*)(void))GetProcAddress(kernel, "GetFileInformationByHandleEx");
    struct {
        unsigned long long VolumeSerialNumber;
        unsigned char FileId[16];
    } id;
    // 18: FileIdInfo.
    if (byHandleEx && byHandleEx(file, 18, &id, sizeof id)) {
        printf(" idinfo=%016llx:", id.VolumeSerialNumber);
        for (int i = 15; i >= 0; i--)
            printf("%02x", id.FileId[i]);
    } else {
        printf(" idinfo=none(%lu)", GetLastError());
    }

    FinalPath finalPath = (FinalPath)(void (*)(void))GetProcAddress(kernel, "GetFinalPathNameByHandleW");
    wchar_t wide[MAX_PATH];
    char narrow[MAX_PATH];
    if (finalPath && finalPath(file, wide, MAX_PATH, 0) - 1 < MAX_PATH - 1 &&
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, NULL, NULL))
        printf(" final=%s", narrow);
    else
        printf(" final=none");
    CloseHandle(file);

    PlaceIdentity own;
    if (PlatformPlaceIdentity(path, &own))
        printf(" own=%016llx:%016llx%016llx\n", own.Volume, own.High, own.Low);
    else
        printf(" own=none\n");
    return 1;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: kvet_place_identity PATH...\n");
        return 2;
    }
    int all = 1;
    for (int i = 1; i < argc; i++)
        all &= Probe(argv[i]);
    return all ? 0 : 1;
}
