// Free-space arithmetic of the destination check.
#ifndef KVET_FREE_SPACE_H
#define KVET_FREE_SPACE_H

#include <stddef.h>

#include "platform/platform.h"

// Free units of 1,000,000 bytes: the product of the geometry is formed in
// 64 bits, and a count past the largest 32-bit value is shown as that value.
long FreeMegabytesFromGeometry(unsigned long sectorsPerCluster, unsigned long bytesPerSector,
                               unsigned long freeClusters);

// The same from a count of free bytes.
long FreeMegabytesFromBytes(unsigned long long bytes);

// Free megabytes of the drive or share whose root is given; 0 when the root
// names nothing the platform can measure.
long ComputeFreeMegabytes(const char *root);

// The room DestinationDriveRoot needs: a share's root is a path.
#define DRIVE_ROOT_SIZE KVET_PATH_SIZE

// The root a folder's free space is measured at: "\\server\share\" for a
// path on a share, else its first three characters. The folder is a full
// path (install/destination.h), so a path rooted on the current drive has
// its drive letter already.
void DestinationDriveRoot(const char *folder, char root[DRIVE_ROOT_SIZE]);

// What the status says when the root has less room than needed.
void NotEnoughSpaceMessage(const char *root, char *text, size_t size);

// Drops one trailing backslash; returns 1 when it did.
int DropTrailingBackslash(char *path);

#endif
