// Free-space arithmetic of the destination check, apart from the window.
#ifndef KVET_FREE_SPACE_H
#define KVET_FREE_SPACE_H

#include <stddef.h>

// Free units of 1,000,000 bytes: the product of the geometry is formed in
// 64 bits, and a count past the largest 32-bit value is shown as that value.
long FreeMegabytesFromGeometry(unsigned long sectorsPerCluster, unsigned long bytesPerSector,
                               unsigned long freeClusters);

// Free megabytes of the drive whose root is given; 0 when the root names no
// drive the platform can measure.
long ComputeFreeMegabytes(const char *root);

// The drive root of a destination: its first three characters. With
// currentDirectory non-NULL, a root that starts with a backslash (a path on
// the current drive) takes the first three characters of that directory.
void DestinationDriveRoot(const char *destination, const char *currentDirectory, char root[4]);

// Drops one trailing backslash; returns 1 when it did.
int DropTrailingBackslash(char *path);

#endif
