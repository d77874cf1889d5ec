// Native side of the code-page conversions: the locale's multibyte encoding
// stands for the ANSI code page; see codepage.h.
#include "platform/codepage.h"

#include <stdlib.h>
#include <wctype.h>

// ASCII is the same in every locale's encoding: most names are copied
// without the locale's converters. 0 sends the text to those.
static int CopyAsciiToWide(const char *text, wchar_t *wide, size_t size)
{
    size_t i = 0;
    for (; text[i]; i++) {
        if ((unsigned char)text[i] >= 0x80 || i + 1 >= size)
            return 0;
        wide[i] = (wchar_t)text[i];
    }
    if (size == 0)
        return 0;
    wide[i] = L'\0';
    return 1;
}

static int CopyAsciiFromWide(const wchar_t *wide, char *text, size_t size)
{
    size_t i = 0;
    for (; wide[i]; i++) {
        if ((unsigned long)wide[i] >= 0x80 || i + 1 >= size)
            return 0;
        text[i] = (char)wide[i];
    }
    if (size == 0)
        return 0;
    text[i] = '\0';
    return 1;
}

int PlatformAnsiToWide(const char *text, wchar_t *wide, size_t size)
{
    if (CopyAsciiToWide(text, wide, size))
        return 1;
    // Measured first: mbstowcs leaves a text that fills the buffer
    // unterminated.
    size_t length = mbstowcs(NULL, text, 0);
    if (length == (size_t)-1 || length >= size) {
        if (size)
            wide[0] = L'\0';
        return 0;
    }
    mbstowcs(wide, text, length + 1);
    return 1;
}

int PlatformWideToAnsi(const wchar_t *wide, char *text, size_t size)
{
    if (CopyAsciiFromWide(wide, text, size))
        return 1;
    // wcstombs stops before a character that does not fit, unterminated.
    size_t length = wcstombs(NULL, wide, 0);
    if (length == (size_t)-1 || length >= size) {
        if (size)
            text[0] = '\0';
        return 0;
    }
    wcstombs(text, wide, length + 1);
    return 1;
}

// UTF-8 and the single-byte encodings: no byte of a multibyte character is
// ASCII, so a separator found byte by byte is a real one.
int PlatformIsLeadByte(unsigned char)
{
    return 0;
}

void PlatformFoldCase(const wchar_t *text, size_t length, wchar_t *folded)
{
    // ASCII, most names, without the locale's tables.
    for (size_t i = 0; i < length; i++) {
        wchar_t c = text[i];
        if (c < 0x80)
            folded[i] = c >= L'a' && c <= L'z' ? (wchar_t)(c - L'a' + L'A') : c;
        else
            folded[i] = (wchar_t)towupper((wint_t)c);
    }
}
