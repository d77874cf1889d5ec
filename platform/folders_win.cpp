// Win32 side of the protected folders; see folders.h.
#include "platform/folders.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

// The shell writes at most MAX_PATH characters into a path.
static_assert(KVET_PATH_SIZE >= MAX_PATH, "a folder path must fit");

static int ShellFolder(int csidl, char *path)
{
    return SUCCEEDED(SHGetFolderPathA(NULL, csidl, NULL, SHGFP_TYPE_CURRENT, path)) && path[0];
}

// The 64-bit Program Files: a 32-bit program on 64-bit Windows is given
// the x86 folder for both CSIDL_PROGRAM_FILES and CSIDL_PROGRAM_FILESX86.
static int NativeProgramFiles(char *path)
{
    HKEY key;
    DWORD type = 0, size = KVET_PATH_SIZE - 1;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return 0;
    LONG result = RegQueryValueExA(key, "ProgramFilesDir", NULL, &type, (BYTE *)path, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return 0;
    path[size] = '\0'; // a value stored without its terminator
    return path[0] != '\0';
}

// The folder holding the profile: the profile's path up to its last
// separator, a root keeping its own.
static int ProfilesFolder(const char *profile, char *path)
{
    const char *cut = NULL;
    for (const char *p = profile; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/')
            cut = p;
    if (!cut || cut == profile)
        return 0;
    size_t length = (size_t)(cut - profile) + (cut[-1] == ':');
    memcpy(path, profile, length);
    path[length] = '\0';
    return 1;
}

// The user's Downloads, a known folder without a CSIDL: SHGetKnownFolderPath
// is looked up at run time (Vista and later); without it, where the system
// puts the folder, in the profile.
static int DownloadsFolder(const char *profile, char *path)
{
    typedef HRESULT(WINAPI * KnownFolderPathProc)(const GUID *, DWORD, HANDLE, PWSTR *);
    static const GUID downloads = {0x374de290, 0x123f, 0x4565,
                                   {0x91, 0x64, 0x39, 0xc4, 0x92, 0x5e, 0x46, 0x7b}};
    FARPROC found = GetProcAddress(GetModuleHandleA("shell32.dll"), "SHGetKnownFolderPath");
    KnownFolderPathProc knownFolderPath;
    memcpy(&knownFolderPath, &found, sizeof knownFolderPath);
    if (knownFolderPath) {
        PWSTR wide = NULL;
        int ok = SUCCEEDED(knownFolderPath(&downloads, 0, NULL, &wide)) &&
                 WideCharToMultiByte(CP_ACP, 0, wide, -1, path, KVET_PATH_SIZE, NULL, NULL) > 0;
        CoTaskMemFree(wide);
        if (ok)
            return 1;
    }
    int written = profile[0] ? snprintf(path, KVET_PATH_SIZE, "%s\\Downloads", profile) : -1;
    return written > 0 && written < KVET_PATH_SIZE;
}

size_t PlatformProtectedFolders(ProtectedFolder *list, size_t room)
{
    static const struct {
        int Csidl;
        const char *What;
        ProtectedReach Reach;
    } shellFolders[] = {
        {CSIDL_WINDOWS, "the Windows folder", PROTECT_TREE},
        {CSIDL_PROGRAM_FILES, "a program files folder", PROTECT_FOLDER},
        {CSIDL_PROGRAM_FILESX86, "a program files folder", PROTECT_FOLDER},
        {CSIDL_COMMON_APPDATA, "the application data of all users", PROTECT_FOLDER},
        {CSIDL_PROFILE, "the user's profile folder", PROTECT_FOLDER},
        {CSIDL_DESKTOPDIRECTORY, "the user's desktop", PROTECT_FOLDER},
        {CSIDL_PERSONAL, "the user's documents", PROTECT_FOLDER},
        {CSIDL_LOCAL_APPDATA, "the user's local application data", PROTECT_FOLDER},
        {CSIDL_APPDATA, "the user's roaming application data", PROTECT_FOLDER},
    };
    char profile[KVET_PATH_SIZE];
    size_t count = 0;
    if (!ShellFolder(CSIDL_PROFILE, profile))
        profile[0] = '\0';
    for (const auto &shell : shellFolders) {
        if (count < room && ShellFolder(shell.Csidl, list[count].Path)) {
            list[count].What = shell.What;
            list[count].Reach = shell.Reach;
            count++;
        }
    }
    if (count < room && NativeProgramFiles(list[count].Path)) {
        list[count].What = "a program files folder";
        list[count].Reach = PROTECT_FOLDER;
        count++;
    }
    if (count < room && profile[0] && ProfilesFolder(profile, list[count].Path)) {
        list[count].What = "the folder holding the user profiles";
        list[count].Reach = PROTECT_FOLDER;
        count++;
    }
    if (count < room && DownloadsFolder(profile, list[count].Path)) {
        list[count].What = "the user's downloads";
        list[count].Reach = PROTECT_FOLDER;
        count++;
    }
    return count;
}

int PlatformLongPath(const char *path, char *buffer, size_t size)
{
    char head[KVET_PATH_SIZE], found[KVET_PATH_SIZE];
    size_t length = strlen(path);
    if (length >= sizeof head)
        return 0;
    memcpy(head, path, length + 1);
    // The longest part of the path that exists takes its long form; the
    // rest, which no folder has yet, follows as given. Separators are
    // found by characters: a second byte may be 0x5C.
    for (;;) {
        DWORD got = GetLongPathNameA(head, found, sizeof found);
        if (got > 0 && got < sizeof found) {
            int written = snprintf(buffer, size, "%s%s", found, path + strlen(head));
            return written >= 0 && (size_t)written < size;
        }
        char *cut = NULL;
        for (char *p = head; *p; p = CharNextA(p))
            if (*p == '\\' || *p == '/')
                cut = p;
        // Not past a root: "C:" is a drive's current folder, "\\server" no folder.
        if (!cut || cut - head < 2 || cut[-1] == ':' || cut[-1] == '\\' || cut[-1] == '/')
            break;
        *cut = '\0';
    }
    if (length >= size)
        return 0;
    memcpy(buffer, path, length + 1);
    return 1;
}
