// Whether two paths name the same place: the one answer every part of the
// program asks for (the folders no installation may use, the store's
// border, the destination's lock, the files a /LOG= may not name). The
// file system decides: a place is known by the identity of its nearest
// folder that exists (or the file itself), found through whatever spelling
// was given (another drive letter, a share, a link or junction on the
// way), and the names below that folder. Those names, and a path whose
// drive cannot be reached at all, are compared as text: made full, each
// component in its long form and without the trailing dots and blanks
// Windows drops, "." and ".." resolved, the long-path and device forms
// taken for what they name, without regard to case.
#ifndef KVET_SAME_PLACE_H
#define KVET_SAME_PLACE_H

#include <stddef.h>
#include <wchar.h>

#include "common/formats.h"
#include "platform/places.h"
#include "platform/platform.h"

// The folders on the way to a place, root first: one for the root and one
// per component, each as deep as the text reaches.
#define PLACE_LEVELS (KVET_PATH_SIZE / 2 + 2)

// One folder (or the file) on the way that exists: what the file system
// knows it by, where its text ends in the key's, and whether it is a link
// (or junction) rather than a folder of its parent's.
struct PlaceLevel {
    PlaceIdentity Identity;
    size_t End;
    int Link;
};

// A place as it is compared: wide, case folded, "\" between components
// and none at the end. A share's starts with "\\", a drive's with its
// letter and colon; Components counts what follows them.
struct PlaceKey {
    wchar_t Text[KVET_PATH_SIZE];
    size_t Length;
    int Share, Drive;
    size_t Components;
    // The existing folders from the root down, as far as they exist; the
    // last is the nearest. None when the root cannot be reached: the text
    // alone decides then.
    PlaceLevel Levels[PLACE_LEVELS];
    size_t LevelCount;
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
// The digests the place had while the folders between it and the nearest
// folder above that is a link (or the root) did not exist yet: a run that
// named the place then made those folders, and still stands for it by
// such a digest. The first is PlaceDigest's; returns how many, at most
// room.
size_t PlaceDigestsOfMissing(const PlaceKey *key, unsigned char (*digests)[DIGEST_SIZE],
                             size_t room);

#endif
