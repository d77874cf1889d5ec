// What tells one release from another: its settings and every volume of
// its set that is there. A volume is known by its number in the set and a
// digest of its size, its first and its last bytes (common/formats.h);
// each installation's folder in the store describes the release it came
// from that way, so that a later start finds its installations by what it
// holds, whichever volumes have gone since.
#ifndef KVET_RELEASE_IDENTITY_H
#define KVET_RELEASE_IDENTITY_H

#include <stddef.h>

#include "common/formats.h"

struct ReleaseVolume {
    unsigned long Number; // 0 for the first volume
    unsigned char Digest[DIGEST_SIZE];
};

// The volumes known of a release, by number, each once.
struct ReleaseVolumes {
    ReleaseVolume *Items;
    size_t Count, Room;
};

void FreeReleaseVolumes(ReleaseVolumes *volumes);

// The number of name (a file name, no folder) in the set whose first
// volume is named firstName: "x.part1.rar", "x.part2.rar", ... or "x.rar",
// "x.r00", "x.r01", ..., "x.s00", ... Returns 0 when name is none of the
// set's.
int VolumeNumber(const char *firstName, const char *name, unsigned long *number);

// The digest of the volume at path. Returns 0 when it cannot be read.
int VolumeDigest(const char *path, unsigned char digest[DIGEST_SIZE]);

// Adds a volume, or keeps the one already known under its number. Returns
// 0 when memory ran out.
int AddReleaseVolume(ReleaseVolumes *volumes, unsigned long number,
                     const unsigned char digest[DIGEST_SIZE]);

// Adds the volume at path (a volume of the set whose first volume is
// named firstName) with its digest; nothing when it is none of the set's
// or cannot be read.
void NoteReleaseVolume(ReleaseVolumes *volumes, const char *firstName, const char *path);

// Every volume of the set in folder that is there now. Returns 0 when the
// folder cannot be listed or memory ran out.
int ScanReleaseVolumes(const char *folder, const char *firstName, ReleaseVolumes *volumes);

// The name of a new installation's folder: the hex SHA-256 of the
// settings' digest and the volumes there (DIGEST_HEX_SIZE bytes).
int VolumesIdentity(const unsigned char settings[DIGEST_SIZE], const ReleaseVolumes *volumes,
                    char *identityHex);

// The bytes of a digest written in lower-case hex (DIGEST_HEX_LENGTH
// digits, as FormatHex writes it). Returns 0 when text is no such digest.
int ParseDigestHex(const char *text, size_t length, unsigned char digest[DIGEST_SIZE]);

// An installation's description of its release: the settings' digest and
// the volumes known when it was installed.
struct ReleaseDescription {
    unsigned char Settings[DIGEST_SIZE];
    ReleaseVolumes Volumes;
};

// Reads the description at path. Returns 0 when there is none or it is
// not whole in form (then it describes nothing: an installation whose
// description is damaged is found by no release, and stays in the list of
// programs).
int ReadReleaseDescription(const char *path, ReleaseDescription *description);
// Writes it in one step (beside it, then moved over it). Returns 1 on
// success.
int WriteReleaseDescription(const char *path, const ReleaseDescription *description);

// Whether the description can be of the release with these settings and
// volumes: the same settings, and every volume both know the same.
int DescriptionAgrees(const ReleaseDescription *description,
                      const unsigned char settings[DIGEST_SIZE], const ReleaseVolumes *volumes);

#endif
