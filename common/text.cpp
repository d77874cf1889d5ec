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

// The run formats a status line per entry and a key per line of its log:
// tens of thousands of calls, each several hundred instructions in the C
// library's formatter. Formats made only of text and %s, %c, %d, %ld, %lu
// and %% are put together here, exactly as vsnprintf would; every other
// goes to vsnprintf.
static int IsPlainFormat(const char *format)
{
    for (const char *at = strchr(format, '%'); at; at = strchr(at, '%')) {
        if (at[1] == 's' || at[1] == 'c' || at[1] == 'd' || at[1] == '%')
            at += 2;
        else if (at[1] == 'l' && (at[2] == 'd' || at[2] == 'u'))
            at += 3;
        else
            return 0;
    }
    return 1;
}

// A bounded writer: what does not fit sets Full.
struct TextOut {
    char *At, *End; // End: where the terminator must go at the latest
    int Full;
};

static void PutText(TextOut *out, const char *text, size_t length)
{
    if ((size_t)(out->End - out->At) < length) {
        out->Full = 1;
        return;
    }
    memcpy(out->At, text, length);
    out->At += length;
}

static void PutDecimal(TextOut *out, unsigned long value, int negative)
{
    char digits[24];
    char *at = digits + sizeof digits;
    do {
        *--at = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    if (negative)
        *--at = '-';
    PutText(out, at, (size_t)(digits + sizeof digits - at));
}

static void PutSigned(TextOut *out, long value)
{
    // Negated as unsigned: the most negative value has no positive twin.
    if (value < 0)
        PutDecimal(out, 0UL - (unsigned long)value, 1);
    else
        PutDecimal(out, (unsigned long)value, 0);
}

static int FormatPlain(char *dst, size_t size, const char *format, va_list args)
{
    TextOut out = {dst, dst + size - 1, 0};
    const char *at = format;
    for (const char *percent; !out.Full && (percent = strchr(at, '%')) != NULL;) {
        PutText(&out, at, (size_t)(percent - at));
        char c;
        const char *text;
        switch (percent[1]) {
        case 's':
            text = va_arg(args, const char *);
            if (!text)
                text = "(null)"; // as glibc prints it
            PutText(&out, text, strlen(text));
            break;
        case 'c':
            c = (char)va_arg(args, int);
            PutText(&out, &c, 1);
            break;
        case 'd': PutSigned(&out, va_arg(args, int)); break;
        case '%': PutText(&out, "%", 1); break;
        default: // 'l', then 'd' or 'u'
            if (percent[2] == 'd')
                PutSigned(&out, va_arg(args, long));
            else
                PutDecimal(&out, va_arg(args, unsigned long), 0);
            percent++;
            break;
        }
        at = percent + 2;
    }
    if (!out.Full)
        PutText(&out, at, strlen(at));
    if (out.Full) {
        dst[0] = '\0';
        return 0;
    }
    *out.At = '\0';
    return 1;
}

int FormatText(char *dst, size_t size, const char *format, ...)
{
    va_list args;
    int written;
    if (size == 0)
        return 0;
    va_start(args, format);
    if (IsPlainFormat(format)) {
        int fitted = FormatPlain(dst, size, format, args);
        va_end(args);
        return fitted;
    }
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

const char *LastPathSeparator(const char *path, LeadByteTest isLeadByte)
{
    const char *last = NULL;
    for (const char *at = path; *at; at = NextCharacter(at, isLeadByte)) {
        if (IsPathSeparator(*at))
            last = at;
    }
    return last;
}

char *TrailingSeparator(char *text, char sep, LeadByteTest isLeadByte)
{
    char *last = NULL;
    for (char *p = text; *p; p = (char *)NextCharacter(p, isLeadByte))
        last = p;
    return last && *last == sep ? last : NULL;
}
