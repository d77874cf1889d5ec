// Win32 side of the platform's folders, full paths and hashing.
#include "platform/platform.h"
#include "platform/codepage.h"
#include "platform/shared.h"

#include <windows.h>
#include <bcrypt.h>
#include <shlobj.h>
#include <string.h>
#include <wchar.h>

// Wide characters of a path the system hands over: a module's path may
// pass MAX_PATH.
#define WIDE_PATH_SIZE 1024

// The ANSI text of a wide path when it converts to the ANSI code page and
// back unchanged (no best-fit or default character stands in for one it
// lacks) and leaves room bytes free within KVET_PATH_SIZE. Returns 1 on
// success.
static int ExactAnsi(const WCHAR *wide, size_t room, char *buffer, size_t size)
{
    char ansi[KVET_PATH_SIZE];
    wchar_t back[KVET_PATH_SIZE];
    return PlatformWideToAnsi(wide, ansi, sizeof ansi) && strlen(ansi) + room < sizeof ansi &&
           PlatformAnsiToWide(ansi, back, KVET_PATH_SIZE) && wcscmp(back, wide) == 0 &&
           CopyWhole(buffer, size, ansi);
}

// The ANSI form of an existing file's or folder's wide path that names it
// exactly: the path itself, else its short form, whose 8.3 names are
// made to fit the code page. Returns 1 on success, 0 when neither fits
// with room bytes to spare or converts without loss.
static int RoundTripPath(const WCHAR *wide, size_t room, char *buffer, size_t size)
{
    if (ExactAnsi(wide, room, buffer, size))
        return 1;
    WCHAR shortForm[WIDE_PATH_SIZE];
    DWORD length = GetShortPathNameW(wide, shortForm, WIDE_PATH_SIZE);
    return length > 0 && length < WIDE_PATH_SIZE && ExactAnsi(shortForm, room, buffer, size);
}

int PlatformLocalDataFolder(char *buffer, size_t size)
{
    // The wide call: the ANSI one cannot return a folder whose name the
    // code page lacks.
    WCHAR folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(NULL, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, NULL,
                                SHGFP_TYPE_CURRENT, folder)))
        return 0;
    return RoundTripPath(folder, KVET_STORE_PATH_ROOM, buffer, size);
}

int PlatformOwnProgramPath(char *buffer, size_t size)
{
    WCHAR module[WIDE_PATH_SIZE];
    DWORD length = GetModuleFileNameW(NULL, module, WIDE_PATH_SIZE);
    return length > 0 && length < WIDE_PATH_SIZE && RoundTripPath(module, 0, buffer, size);
}

int PlatformIsFolder(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void PlatformCreateFoldersFor(const char *path)
{
    char partial[KVET_PATH_SIZE];
    if (!CopyWhole(partial, sizeof partial, path))
        return;
    // Each prefix that ends before a separator, walked by characters so that
    // a double-byte character ending in 0x5C is not taken for one.
    for (char *p = partial; *p; p = CharNextA(p)) {
        if ((*p == '\\' || *p == '/') && p > partial && p[-1] != ':') {
            char kept = *p;
            *p = '\0';
            CreateDirectoryA(partial, NULL);
            *p = kept;
        }
    }
}

int PlatformFullPath(const char *path, char *buffer, size_t size)
{
    DWORD length = GetFullPathNameA(path, (DWORD)size, buffer, NULL);
    return length != 0 && length < size;
}

int PlatformSha256(const void *data, size_t size, unsigned char digest[SHA256_SIZE])
{
    BCRYPT_ALG_HANDLE algorithm = NULL;
    BCRYPT_HASH_HANDLE hash = NULL;
    int ok = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, NULL, 0)) &&
             BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, NULL, 0, NULL, 0, 0)) &&
             BCRYPT_SUCCESS(BCryptHashData(hash, (PUCHAR)data, (ULONG)size, 0)) &&
             BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, 32, 0));
    if (hash)
        BCryptDestroyHash(hash);
    if (algorithm)
        BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

int PlatformPathDigest(const char *path, unsigned char digest[SHA256_SIZE])
{
    char full[KVET_PATH_SIZE];
    WCHAR wide[KVET_PATH_SIZE];
    if (!PlatformFullPath(path, full, sizeof full))
        return 0;
    int length = MultiByteToWideChar(CP_ACP, 0, full, -1, wide, KVET_PATH_SIZE);
    if (length <= 0)
        return 0;
    // Windows compares names without regard to case: fold them alike.
    CharUpperBuffW(wide, (DWORD)(length - 1));
    return PlatformSha256(wide, (size_t)(length - 1) * sizeof(WCHAR), digest);
}

int PlatformRandomBytes(void *buffer, size_t size)
{
    return (ULONG)size == size &&
           BCRYPT_SUCCESS(BCryptGenRandom(NULL, (PUCHAR)buffer, (ULONG)size,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
