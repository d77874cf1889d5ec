// Whether two paths name the same place: the one answer every part of the
// program asks for (the folders no installation may use, the store's
// border, the destination's lock, the files a /LOG= may not name). Paths
// are compared as the file system finds them: made full, each component
// in its long form and without the trailing dots and blanks Windows drops,
// "." and ".." resolved, the long-path and device forms taken for what
// they name, without regard to case.
#ifndef KVET_SAME_PLACE_H
#define KVET_SAME_PLACE_H

#include <stddef.h>
#include <wchar.h>

#include "common/formats.h"
#include "platform/platform.h"

// A place as it is compared: wide, case folded, "\" between components
// and none at the end. A share's starts with "\\", a drive's with its
// letter and colon; Components counts what follows them.
struct PlaceKey {
    wchar_t Text[KVET_PATH_SIZE];
    size_t Length;
    int Share, Drive;
    size_t Components;
};

// The key of path. Returns 1, or 0 when it cannot be made full.
int MakePlaceKey(const char *path, PlaceKey *key);
// The same place, and a place strictly inside another.
int SamePlace(const PlaceKey *a, const PlaceKey *b);
int PlaceInside(const PlaceKey *inner, const PlaceKey *outer);
// The same for two paths; 0 when either cannot be made full.
int PathsAreSamePlace(const char *a, const char *b);
int PathIsInside(const char *path, const char *folder);
// A digest of the place, the same for every spelling of it: a name for a
// file that stands for it. Returns 1.
int PlaceDigest(const PlaceKey *key, unsigned char digest[DIGEST_SIZE]);

#endif
