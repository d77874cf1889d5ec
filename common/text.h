// Bounded text helpers. Every write into a fixed buffer goes through these:
// they never overrun, always terminate, and tell the caller when the text did
// not fit, so nothing is cut silently.
#ifndef KVET_TEXT_H
#define KVET_TEXT_H

#include <stddef.h>

#if defined(__MINGW32__)
// With __USE_MINGW_ANSI_STDIO the formatter is the C99 one, %zu and all.
#define KVET_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define KVET_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KVET_PRINTF(fmt, args)
#endif

// Copies src into dst (size bytes with terminator). Returns 1 when it fitted,
// 0 when it did not; dst then holds the empty text, never a cut one.
int CopyText(char *dst, size_t size, const char *src);

// snprintf into dst; returns 1 when the whole text fitted, 0 otherwise (dst
// then holds the empty text).
int FormatText(char *dst, size_t size, const char *format, ...) KVET_PRINTF(3, 4);

// Joins a directory and a name with the platform's separator ("%s\%s" on
// Windows). Returns 1 when it fitted, 0 otherwise.
int JoinPath(char *dst, size_t size, const char *dir, const char *name);

// Whether a byte starts a two-byte character of a narrow code page (the
// platform's is PlatformIsLeadByte in platform/codepage.h).
typedef int (*LeadByteTest)(unsigned char byte);

// The character after the one text points at (never the terminator): two
// bytes on when it starts with a lead byte and a second byte follows, one
// otherwise (isLeadByte may be NULL for single-byte text). In code page 932
// a second byte may be 0x5C, so every scan for a separator or other ASCII
// walks with this.
// Inline: name checks walk every character of every entry.
inline const char *NextCharacter(const char *text, LeadByteTest isLeadByte)
{
    // No code page has an ASCII lead byte: the test is spared for ASCII.
    unsigned char byte = (unsigned char)text[0];
    if (byte >= 0x80 && isLeadByte && isLeadByte(byte) && text[1])
        return text + 2;
    return text + 1;
}

// "/" and "\" both separate path components on Windows.
inline int IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The last "/" or "\" of a path, walked by whole characters; NULL when it
// has none.
const char *LastPathSeparator(const char *path, LeadByteTest isLeadByte);

// The last whole character of text when it is the separator sep, else
// NULL: walked from the start, so that a second byte 0x5C of a double-byte
// character is never taken for a backslash.
char *TrailingSeparator(char *text, char sep, LeadByteTest isLeadByte);

// Writes size bytes as 2 * size lower-case hex digits and a terminator
// into hex (at least 2 * size + 1 bytes).
void FormatHex(const unsigned char *bytes, size_t size, char *hex);

#endif
