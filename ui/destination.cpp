// The destination folder; see destination.h.
#include "ui/destination.h"

#include <ctype.h>
#include <string.h>

#include "platform/platform.h"

static int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Whether the component is "." or "..", which mean folders and keep their dots.
static int IsDotsComponent(const char *start, size_t length)
{
    return (length == 1 && start[0] == '.') ||
           (length == 2 && start[0] == '.' && start[1] == '.');
}

DestinationResult NormalizeDestination(const char *typed, char *out, size_t size,
                                       LeadByteTest isLeadByte)
{
    char trimmed[4 * KVET_PATH_SIZE];
    size_t used = 0;
    int anyName = 0, leading = 1;

    // Component by component, walking characters so that a second byte of
    // 0x5C is never taken for a separator.
    const char *p = typed;
    while (*p) {
        const char *start = p;
        size_t keep = 0;
        while (*p && !IsSeparator(*p)) {
            const char *next = NextCharacter(p, isLeadByte);
            if (next - p > 1 || (*p != ' ' && *p != '.'))
                keep = (size_t)(next - start);
            p = next;
        }
        size_t length = (size_t)(p - start);
        if (IsDotsComponent(start, length))
            keep = length;
        if (used + keep + 2 > sizeof trimmed)
            return DESTINATION_TOO_LONG;
        memcpy(trimmed + used, start, keep);
        used += keep;
        anyName |= keep > 0 && !IsDotsComponent(start, keep);
        if (*p) {
            // Leading separators (a root, a share) stay as typed; after
            // that, a component trimmed to nothing takes its separator along.
            if (keep > 0 || leading)
                trimmed[used++] = *p;
            leading &= keep == 0;
            p++;
        }
    }
    if (!anyName)
        return DESTINATION_EMPTY;
    // No trailing separator but a root's: the log joins names to this.
    while (used > 1 && IsSeparator(trimmed[used - 1]) && trimmed[used - 2] != ':' &&
           !IsSeparator(trimmed[used - 2]))
        used--;
    trimmed[used] = '\0';
    // "C:" alone is the drive's current folder to the system; the user,
    // whose "C:\" lost its backslash in the field, meant the root.
    if (used == 2 && isalpha((unsigned char)trimmed[0]) && trimmed[1] == ':') {
        trimmed[2] = '\\';
        trimmed[3] = '\0';
    }
    return PlatformFullPath(trimmed, out, size) ? DESTINATION_OK : DESTINATION_TOO_LONG;
}
