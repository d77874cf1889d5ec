// Free-space arithmetic; see free_space.h.
#include "ui/free_space.h"

#include <string.h>

#include "common/text.h"
#include "platform/codepage.h"
#include "platform/platform.h"

// Converts the platform's disk geometry into free megabytes, finds a destination's drive root and
// trims a trailing backslash. ComputeFreeMegabytes asks the platform for the geometry and passes
// it to FreeMegabytesFromGeometry, returning 0 when the platform fails.
long FreeMegabytesFromGeometry(unsigned long sectorsPerCluster, unsigned long bytesPerSector,
                               unsigned long freeClusters)
{
    unsigned long long bytes = (unsigned long long)freeClusters * bytesPerSector;
    // Three 32-bit factors can pass 64 bits only with absurd geometry; keep
    // the product exact or saturate, never wrap.
    if (sectorsPerCluster && bytes > ~0ULL / sectorsPerCluster)
        return 0x7fffffffL;
    // For example, 8 sectors per cluster, 512 bytes per sector and 1,000,000 free clusters give
    // 4,096,000,000 bytes, which is 4096 megabytes.
    unsigned long long megabytes = bytes * sectorsPerCluster / 1000000ULL;
    return megabytes > 0x7fffffffULL ? 0x7fffffffL : (long)megabytes;
}

long ComputeFreeMegabytes(const char *root)
{
    unsigned long sectorsPerCluster, bytesPerSector, freeClusters;
    if (!PlatformDiskGeometry(root, &sectorsPerCluster, &bytesPerSector, &freeClusters))
        return 0;
    return FreeMegabytesFromGeometry(sectorsPerCluster, bytesPerSector, freeClusters);
}

void DestinationDriveRoot(const char *destination, const char *currentDirectory, char root[4])
{
    const char *source = destination;
    // A destination such as "\Games" with the current directory "D:\Work" yields the root "D:\".
    if (currentDirectory && destination[0] == '\\')
        source = currentDirectory;
    // Capped at three characters so that root[4] always has room for the terminator; a shorter
    // source copies fewer.
    size_t length = strnlen(source, 3);
    memcpy(root, source, length);
    root[length] = '\0';
}

int DropTrailingBackslash(char *path)
{
    char *trailing = TrailingSeparator(path, '\\', PlatformIsLeadByte);
    if (!trailing)
        return 0;
    *trailing = '\0';
    return 1;
}
