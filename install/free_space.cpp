// Free-space arithmetic; see free_space.h.
#include "install/free_space.h"

#include <string.h>

#include "common/text.h"
#include "platform/codepage.h"
#include "platform/platform.h"

long FreeMegabytesFromBytes(unsigned long long bytes)
{
    unsigned long long megabytes = bytes / 1000000ULL;
    return megabytes > 0x7fffffffULL ? 0x7fffffffL : (long)megabytes;
}

long FreeMegabytesFromGeometry(unsigned long sectorsPerCluster, unsigned long bytesPerSector,
                               unsigned long freeClusters)
{
    unsigned long long bytes = (unsigned long long)freeClusters * bytesPerSector;
    // Three 32-bit factors can pass 64 bits only with absurd geometry; keep
    // the product exact or saturate, never wrap.
    if (sectorsPerCluster && bytes > ~0ULL / sectorsPerCluster)
        return 0x7fffffffL;
    return FreeMegabytesFromBytes(bytes * sectorsPerCluster);
}

static int IsShareRoot(const char *root)
{
    return IsPathSeparator(root[0]) && IsPathSeparator(root[1]);
}

long ComputeFreeMegabytes(const char *root)
{
    // A share reports no drive geometry of its own: its free bytes are
    // asked for at its root.
    if (IsShareRoot(root)) {
        unsigned long long bytes;
        return PlatformFreeBytes(root, &bytes) ? FreeMegabytesFromBytes(bytes) : 0;
    }
    unsigned long sectorsPerCluster, bytesPerSector, freeClusters;
    if (!PlatformDiskGeometry(root, &sectorsPerCluster, &bytesPerSector, &freeClusters))
        return 0;
    return FreeMegabytesFromGeometry(sectorsPerCluster, bytesPerSector, freeClusters);
}

// The end of the path component at p, walked by whole characters.
static const char *ComponentEnd(const char *p)
{
    while (*p && !IsPathSeparator(*p))
        p = NextCharacter(p, PlatformIsLeadByte);
    return p;
}

// "\\server\share\" of a path on a share; empty when the path names no
// server and share or their root does not fit.
static void ShareRoot(const char *path, char root[DRIVE_ROOT_SIZE])
{
    const char *server = path + 2;
    const char *share = ComponentEnd(server);
    root[0] = '\0';
    if (share == server || !*share)
        return;
    share++;
    const char *end = ComponentEnd(share);
    size_t length = (size_t)(end - path);
    if (end == share || length + 2 > DRIVE_ROOT_SIZE)
        return;
    memcpy(root, path, length);
    root[length] = '\\';
    root[length + 1] = '\0';
}

void DestinationDriveRoot(const char *folder, char root[DRIVE_ROOT_SIZE])
{
    const char *source = folder;
    if (IsShareRoot(source)) {
        ShareRoot(source, root);
        return;
    }
    size_t length = strnlen(source, 3);
    memcpy(root, source, length);
    root[length] = '\0';
}

void NotEnoughSpaceMessage(const char *root, char *text, size_t size)
{
    if (IsShareRoot(root))
        FormatText(text, size, "Not enough space on %s", root);
    else
        FormatText(text, size, "Not enough space on drive %c:", root[0] ? root[0] : '?');
}

int DropTrailingBackslash(char *path)
{
    char *trailing = TrailingSeparator(path, '\\', PlatformIsLeadByte);
    if (!trailing)
        return 0;
    *trailing = '\0';
    return 1;
}
