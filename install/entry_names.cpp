// The rules an entry's name must pass; see entry_names.h.
#include "install/entry_names.h"

#include <stdint.h>
#include <string.h>

#include "platform/codepage.h"
#include "platform/platform.h"

static char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// CON, PRN, AUX, NUL, COM0-COM9 and LPT0-LPT9 name a device whatever
// extension follows and whatever blanks end the stem.
static int IsDeviceStem(const char *stem, size_t length)
{
    static const struct {
        char Name[4];
        int Numbered;
    } devices[] = {{"CON", 0}, {"PRN", 0}, {"AUX", 0}, {"NUL", 0}, {"COM", 1}, {"LPT", 1}};
    while (length > 0 && stem[length - 1] == ' ')
        length--;
    if (length != 3 && length != 4)
        return 0;
    for (const auto &device : devices) {
        if (AsciiUpper(stem[0]) != device.Name[0] || AsciiUpper(stem[1]) != device.Name[1] ||
            AsciiUpper(stem[2]) != device.Name[2])
            continue;
        if (device.Numbered ? length == 4 && stem[3] >= '0' && stem[3] <= '9' : length == 3)
            return 1;
    }
    return 0;
}

// The ASCII characters a name check must look at: controls, the blank, the
// dot and those Windows forbids. Every other byte just counts as "other".
static constexpr uint64_t Bit(int c)
{
    return (uint64_t)1 << (c & 63);
}
static const uint64_t SPECIAL_LOW = 0xffffffffu | Bit(' ') | Bit('"') | Bit('*') | Bit('.') |
                                    Bit('/') | Bit(':') | Bit('<') | Bit('>') | Bit('?');
static const uint64_t SPECIAL_HIGH = Bit('\\') | Bit('|') | Bit(0x7f);

const char *ComponentNameProblem(const char *name, size_t length, LeadByteTest isLeadByte)
{
    if (length == 0)
        return "empty name";
    const char *end = name + length;
    const char *last = name, *firstDot = NULL;
    int dots = 0, other = 0;
    // Only the first byte of a character is looked at: the second byte of a
    // double-byte character may be '\' or '|'.
    for (const char *p = name; p < end; p = NextCharacter(p, isLeadByte)) {
        unsigned char c = (unsigned char)*p;
        last = p;
        if (c >= 0x80 || !(((c < 64 ? SPECIAL_LOW : SPECIAL_HIGH) >> (c & 63)) & 1)) {
            other = 1;
            continue;
        }
        if (c < 0x20 || c == 0x7f)
            return "control character in name";
        switch (c) {
        case ':': return "drive or stream name";
        case '.':
            dots++;
            if (!firstDot)
                firstDot = p;
            break;
        case ' ': break;
        default: return "character Windows does not allow in names";
        }
    }
    // Windows drops trailing dots and blanks, so ".. " and "..." climb too.
    if (!other && dots >= 2)
        return "\"..\" in path";
    if (*last == '.' || *last == ' ')
        return "trailing dot or blank, which Windows drops";
    if (IsDeviceStem(name, (size_t)((firstDot ? firstDot : end) - name)))
        return "device name Windows reserves";
    return NULL;
}

// EntryNameProblemIn, telling also where the last separator of a name
// that passes is (NULL: none).
static const char *PathProblem(const char *name, LeadByteTest isLeadByte, const char **last)
{
    *last = NULL;
    if (!name[0])
        return "empty name";
    if (IsPathSeparator(name[0]))
        return "absolute path";
    for (const char *start = name;;) {
        const char *end = start;
        while (*end && !IsPathSeparator(*end))
            end = NextCharacter(end, isLeadByte);
        // "a//b" and "a/" are the paths "a/b" and "a" under other names.
        if (end == start)
            return "empty path component";
        const char *problem = ComponentNameProblem(start, (size_t)(end - start), isLeadByte);
        if (problem)
            return problem;
        if (!*end)
            return NULL;
        *last = end;
        start = end + 1;
    }
}

const char *EntryNameProblemIn(const char *name, LeadByteTest isLeadByte)
{
    const char *last;
    return PathProblem(name, isLeadByte, &last);
}

const char *EntryNameProblem(const char *name)
{
    return EntryNameProblemIn(name, PlatformIsLeadByte);
}

// The answer depends on the bytes alone: the code page is the process's.
const char *NextEntryNameProblem(PassedFolder *passed, const char *name)
{
    // The walk of name reaches a separator at the folder's length just as
    // the walk of the name that passed did: the bytes before it are the
    // same. What follows is looked at as a path of its own, unless it is
    // empty or starts with a separator, which only the whole name's walk
    // names rightly.
    size_t skip = passed->Length;
    if (!skip || strncmp(name, passed->Name, skip) != 0 || !IsPathSeparator(name[skip]) ||
        !name[skip + 1] || IsPathSeparator(name[skip + 1]))
        skip = 0;
    else
        skip++;
    const char *last;
    const char *problem = PathProblem(name + skip, PlatformIsLeadByte, &last);
    if (!problem && last && (size_t)(last - name) < sizeof passed->Name) {
        passed->Length = (size_t)(last - name);
        memcpy(passed->Name, name, passed->Length);
    }
    return problem;
}
