// Text in the program's narrow code page and in the wide form the unrar
// library and the file system take. On Windows the narrow code page is the
// ANSI code page (CP_ACP); natively it is the process locale's multibyte
// encoding (the tests run in a UTF-8 locale).
#ifndef KVET_CODEPAGE_H
#define KVET_CODEPAGE_H

#include <stddef.h>
#include <wchar.h>

// Implemented in codepage_win.cpp, codepage_posix.cpp.

// Narrow to wide. size counts wide characters, terminator included. Returns
// 1, or 0 when the text is not valid in the code page or does not fit (wide
// then holds the empty text).
int PlatformAnsiToWide(const char *text, wchar_t *wide, size_t size);

// Wide to narrow. size counts bytes, terminator included. Returns 1, or 0
// when the text does not fit or cannot be converted at all (text then holds
// the empty text). A character the code page lacks may come out replaced:
// callers that need the name exactly convert back and compare.
int PlatformWideToAnsi(const wchar_t *wide, char *text, size_t size);

// Whether a byte starts a two-byte character in the narrow code page.
int PlatformIsLeadByte(unsigned char byte);

// Writes length wide characters of text to folded with the case the file
// system ignores folded away (upper case), one character for one.
void PlatformFoldCase(const wchar_t *text, size_t length, wchar_t *folded);

#endif
