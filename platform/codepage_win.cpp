// Windows side of the code-page conversions, through the ANSI code page;
// see codepage.h.
#include "platform/codepage.h"

#include <windows.h>
#include <limits.h>

int PlatformAnsiToWide(const char *text, wchar_t *wide, size_t size)
{
    // Invalid byte sequences fail instead of turning into other names.
    if (size == 0)
        return 0;
    if (size > INT_MAX ||
        !MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide, (int)size)) {
        wide[0] = L'\0';
        return 0;
    }
    return 1;
}

int PlatformWideToAnsi(const wchar_t *wide, char *text, size_t size)
{
    if (size == 0)
        return 0;
    if (size > INT_MAX || !WideCharToMultiByte(CP_ACP, 0, wide, -1, text, (int)size, NULL, NULL)) {
        text[0] = '\0';
        return 0;
    }
    return 1;
}

int PlatformIsLeadByte(unsigned char byte)
{
    return IsDBCSLeadByte(byte) ? 1 : 0;
}

void PlatformFoldCase(const wchar_t *text, size_t length, wchar_t *folded)
{
    // CharUpperBuffW keeps i to I whatever the user's language, as file
    // names compare, and works in place. Lengths here are path lengths.
    for (size_t i = 0; i < length; i++)
        folded[i] = text[i];
    if (length > 0)
        CharUpperBuffW(folded, (DWORD)length);
}
