// Win32 side of the current user's registry keys and of the program's own
// copy: the registry under HKEY_CURRENT_USER, and the module's file.
#include "platform/platform.h"
#include "platform/shared.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

// Opens the key under HKEY_CURRENT_USER, creating the path if missing, with only the right to set
// values. It returns 1 only when both the open and the write succeed, and the key is closed
// whichever way the write went.
static int SetValue(const char *path, const char *name, DWORD type, const BYTE *data, DWORD size)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) !=
        ERROR_SUCCESS)
        return 0;
    LONG result = RegSetValueExA(key, name, 0, type, data, size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

int PlatformSetUserText(const char *key, const char *name, const char *value)
{
    // The size counts the terminator, so "abc" is stored as 4 bytes.
    return SetValue(key, name, REG_SZ, (const BYTE *)value, (DWORD)strlen(value) + 1);
}

int PlatformSetUserNumber(const char *key, const char *name, unsigned long value)
{
    DWORD number = (DWORD)value;
    return SetValue(key, name, REG_DWORD, (const BYTE *)&number, sizeof number);
}

int PlatformReadUserText(const char *path, const char *name, char *buffer, size_t size)
{
    HKEY key;
    // A buffer under 2 bytes is refused before the key is opened. With one byte held back, it
    // would leave no room for any value.
    if (size < 2 || RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    // A stored value need not end in its terminator: one byte is kept
    // back for it.
    DWORD type = 0, length = (DWORD)size - 1;
    LONG result = RegQueryValueExA(key, name, NULL, &type, (BYTE *)buffer, &length);
    RegCloseKey(key);
    // A value of any other type, such as REG_EXPAND_SZ or REG_DWORD, counts as absent. So does one
    // too long for the buffer, which the query rejects with ERROR_MORE_DATA.
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return 0;
    // length is the number of bytes written. A stored "abc\0" gives length 4, so a second
    // terminator lands at buffer[4], still within size.
    buffer[length] = '\0';
    return 1;
}

int PlatformUserKeyExists(const char *path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    return 1;
}

int PlatformDeleteUserKey(const char *path)
{
    // RegDeleteTreeA empties the key of subkeys and values but leaves the key itself, which
    // RegDeleteKeyA then removes. A path that does not exist counts as success.
    LONG result = RegDeleteTreeA(HKEY_CURRENT_USER, path);
    if (result == ERROR_SUCCESS)
        result = RegDeleteKeyA(HKEY_CURRENT_USER, path);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

static int SameBytes(const char *a, const char *b)
{
    char *one = NULL, *two = NULL;
    size_t oneSize = 0, twoSize = 0;
    // If either file cannot be read, the two count as different and the caller copies.
    int same = PlatformReadWholeFile(a, &one, &oneSize) && PlatformReadWholeFile(b, &two, &twoSize) &&
               oneSize == twoSize && memcmp(one, two, oneSize) == 0;
    free(one);
    free(two);
    return same;
}

int PlatformCopyOwnProgram(const char *path)
{
    char module[KVET_PATH_SIZE];
    if (!PlatformOwnProgramPath(module, sizeof module))
        return 0;
    // The same path in any case, or a file with identical bytes, is taken as done without copying.
    if (lstrcmpiA(module, path) == 0 || SameBytes(module, path))
        return 1;
    // FALSE lets CopyFileA overwrite a file already at path.
    return CopyFileA(module, path, FALSE) != 0;
}
