// Whether a recorded file still is what the installation wrote, by its
// fingerprint (common/formats.h): the one answer Uninstall and the check
// of an installation (install/verify.h) both take. And the fingerprint of
// a file as found, for the records made without one.
#ifndef KVET_FINGERPRINT_H
#define KVET_FINGERPRINT_H

#include "common/formats.h"
#include "install/entry_tables.h"
#include "platform/places.h"

enum FingerprintMatch {
    PRINT_MATCHES,
    PRINT_NONE,            // the record carries no fingerprint of it
    PRINT_MISSING,
    PRINT_FOLDER,          // a folder stands in its place
    PRINT_LINK,            // a link stands in its place
    PRINT_SIZE_DIFFERS,
    PRINT_CONTENT_DIFFERS, // the same size, other bytes (by the recorded checksum)
    PRINT_TIME_DIFFERS,    // the same size, another time (and, looked at by its content, no
                           // checksum to tell)
    PRINT_UNREADABLE,      // it could not be examined or read
    PRINT_MATCH_COUNT
};

// What the check of an installation says of a file that does not match
// ("missing", ...).
const char *FingerprintMatchText(FingerprintMatch match);

// How closely a file is looked at.
enum FingerprintLook {
    // Size and time, as Uninstall looks at every file it deletes, reading
    // nothing: a file whose time alone changed was touched by someone, and
    // is theirs.
    LOOK_BY_TIME,
    // Size and content, as the check of an installation looks: the content
    // is read wherever a checksum is recorded, and the time then does not
    // count (a file copied back from elsewhere keeps its bytes and takes a
    // new time: it is as installed); a file without one is judged by its
    // size and time.
    LOOK_BY_CONTENT,
};

// Whether the file at path matches mark, looked at as look asks.
FingerprintMatch MatchFingerprint(const char *path, const FileMark *mark, FingerprintLook look);
// The same for a file just examined as one (PlatformExamine), as now.
FingerprintMatch MatchExaminedFile(const char *path, const PlaceMark *now, const FileMark *mark,
                                   FingerprintLook look);

// The checksum of kind of the content of the file at path into sum
// (ContentSums[kind].Bytes bytes). Returns 1, or 0 when it cannot be read.
int SumFileContent(const char *path, ContentSumKind kind, unsigned char *sum);

// Gives each file of record without a mark the fingerprint it has as
// found under destination: its size and time, no checksum, since nothing
// vouches for its content. A file not there stays without one.
void FingerprintUnmarked(InstallRecord *record, const char *destination);

#endif
