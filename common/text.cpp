// Bounded text helpers; see text.h.
#include "common/text.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

int CopyText(char *dst, size_t size, const char *src)
{
    size_t len = strlen(src);
    if (size == 0)
        return 0;
    if (len >= size) {
        dst[0] = '\0';
        return 0;
    }
    memmove(dst, src, len + 1);
    return 1;
}

int FormatText(char *dst, size_t size, const char *format, ...)
{
    va_list args;
    int written;
    if (size == 0)
        return 0;
    va_start(args, format);
    written = vsnprintf(dst, size, format, args);
    va_end(args);
    if (written < 0 || (size_t)written >= size) {
        dst[0] = '\0';
        return 0;
    }
    return 1;
}

int JoinPath(char *dst, size_t size, const char *dir, const char *name)
{
    return FormatText(dst, size, "%s%c%s", dir, PATH_SEPARATOR, name);
}

void FormatHex(const unsigned char *bytes, size_t size, char *hex)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; i++) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 15];
    }
    hex[2 * size] = '\0';
}

char *TrailingSeparator(char *text, char sep, LeadByteTest isLeadByte)
{
    char *last = NULL;
    for (char *p = text; *p; p = (char *)NextCharacter(p, isLeadByte))
        last = p;
    return last && *last == sep ? last : NULL;
}
