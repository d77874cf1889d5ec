// The destination folder; see destination.h.
#include "install/destination.h"

#include <ctype.h>
#include <string.h>

#include "install/safe_folders.h"
#include "platform/codepage.h"
#include "platform/platform.h"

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
        while (*p && !IsPathSeparator(*p)) {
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
    while (used > 1 && IsPathSeparator(trimmed[used - 1]) && trimmed[used - 2] != ':' &&
           !IsPathSeparator(trimmed[used - 2]))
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

void CheckDestination(const char *typed, long neededMegabytes, DestinationCheck *check)
{
    memset(check, 0, sizeof *check);
    check->Normalized =
        NormalizeDestination(typed, check->Folder, sizeof check->Folder, PlatformIsLeadByte);
    if (check->Normalized != DESTINATION_OK) {
        check->Folder[0] = '\0';
        check->Verdict = DESTINATION_NO_FOLDER;
        CopyText(check->Text, sizeof check->Text,
                 check->Normalized == DESTINATION_EMPTY ? CHOOSE_DESTINATION_MESSAGE
                                                        : "The destination path is too long");
        return;
    }
    DestinationDriveRoot(check->Folder, check->Root);
    check->FreeMegabytes = ComputeFreeMegabytes(check->Root);
    if (!PlatformRootExists(check->Root)) {
        check->Verdict = DESTINATION_NO_DRIVE;
        FormatText(check->Text, sizeof check->Text, "The destination's drive does not exist: %s",
                   check->Root);
    } else if (FolderIsProtected(check->Folder, NULL, 0)) {
        check->Verdict = DESTINATION_PROTECTED;
        FormatText(check->Text, sizeof check->Text,
                   "Choose a folder of its own: %s cannot be uninstalled safely", check->Folder);
    } else if (check->FreeMegabytes < neededMegabytes) {
        check->Verdict = DESTINATION_NO_SPACE;
        NotEnoughSpaceMessage(check->Root, check->Text, sizeof check->Text);
    } else {
        check->Verdict = DESTINATION_USABLE;
        CopyText(check->Text, sizeof check->Text, "Ok");
    }
}
