// What tells one release from another; see release_identity.h.
#include "install/release_identity.h"

#include <stdlib.h>
#include <string.h>

#include "common/profile.h"
#include "common/text.h"
#include "platform/codepage.h"
#include "platform/places.h"
#include "platform/platform.h"

void FreeReleaseVolumes(ReleaseVolumes *volumes)
{
    // Frees the array, then zeroes the whole struct so Items, Count and Room read as an empty set
    // that AddReleaseVolume can grow again.
    free(volumes->Items);
    memset(volumes, 0, sizeof *volumes);
}

static char LowerAscii(char c)
{
    // Only ASCII letters fold; bytes of other code pages pass through unchanged, so names
    // differing only in non-ASCII letters stay different.
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Whether text (length bytes) equals pattern without regard to ASCII case,
// as Windows compares names.
static int SameLetters(const char *text, const char *pattern, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        if (LowerAscii(text[i]) != LowerAscii(pattern[i]))
            return 0;
    }
    return 1;
}

static int EndsWith(const char *text, size_t length, const char *end)
{
    // A length shorter than the ending fails before any byte is compared, so text is never read
    // before its start.
    size_t count = strlen(end);
    return length >= count && SameLetters(text + length - count, end, count);
}

// The digits of text (length bytes) as a number: 0 when there are none,
// one is no digit, or there are more than a volume number has.
static int DigitsValue(const char *text, size_t length, unsigned long *value)
{
    *value = 0;
    // Nine digits at most keeps the value under 10^9, so the multiply-and-add below cannot
    // overflow an unsigned long.
    if (length == 0 || length > 9)
        return 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        *value = *value * 10 + (unsigned long)(text[i] - '0');
    }
    return 1;
}

int VolumeNumber(const char *firstName, const char *name, unsigned long *number)
{
    size_t firstLength = strlen(firstName), length = strlen(name);
    *number = 0;
    // The first volume itself is number 0, whichever scheme the set uses.
    if (length == firstLength && SameLetters(name, firstName, length))
        return 1;
    // "x.partN.rar": the same stem, any number of digits (rar widens them
    // as the set grows), numbered from the first volume's own number.
    const char *part = NULL;
    // Keeps the last ".part" in the name, so a stem that itself contains ".part" still finds the
    // number's own marker.
    for (const char *at = firstName; (at = strstr(at, ".part")) != NULL; at++)
        part = at;
    unsigned long first, value;
    // stem counts up to and including ".part" (5 bytes); the digits run from there to the four
    // bytes of ".rar".
    size_t stem = part ? (size_t)(part - firstName) + 5 : 0;
    if (part && firstLength > stem + 4 && EndsWith(firstName, firstLength, ".rar") &&
        DigitsValue(part + 5, firstLength - stem - 4, &first)) {
        if (length > stem + 4 && SameLetters(name, firstName, stem) &&
            EndsWith(name, length, ".rar") &&
            DigitsValue(name + stem, length - stem - 4, &value) && value > first) {
            *number = value - first;
            return 1;
        }
        return 0;
    }
    // "x.rar", then "x.r00" ... "x.r99", "x.s00" ...
    if (!EndsWith(firstName, firstLength, ".rar") || length != firstLength)
        return 0;
    // stem ends just before the 'r' of "rar", so a later name keeps firstName's bytes up to there
    // and swaps only the extension's letter and two digits.
    stem = firstLength - 3;
    char letter = LowerAscii(name[stem]);
    if (!SameLetters(name, firstName, stem) || letter < 'r' || letter > 'z' ||
        !DigitsValue(name + stem + 1, 2, &value))
        return 0;
    *number = 1 + (unsigned long)(letter - 'r') * 100 + value;
    return 1;
}

static void PutLength(unsigned char *at, unsigned long long value)
{
    // Eight bytes, lowest first, whatever the host's byte order, so digests and identities match
    // across machines.
    for (int i = 0; i < 8; i++)
        at[i] = (unsigned char)(value >> (8 * i));
}

int VolumeDigest(const char *path, unsigned char digest[DIGEST_SIZE])
{
    static const char tag[] = "KVET volume";
    // The tag, the size, the first bytes, then the last ones that the
    // first did not cover.
    size_t head = sizeof tag + 8;
    // Room for the tag with its terminating zero, the 8-byte size, and two spans: the head and,
    // for a longer file, its tail.
    unsigned char *input = (unsigned char *)malloc(head + 2 * VOLUME_DIGEST_SPAN);
    size_t first = 0, last = 0;
    unsigned long long size = 0, again = 0;
    int ok = input && PlatformReadFileAt(path, 0, input + head, VOLUME_DIGEST_SPAN, &first, &size);
    // Only a file longer than what the first read got has a tail; the tail read takes at most one
    // span ending at the file's end, never bytes the first read covered.
    if (ok && size > first) {
        unsigned long long rest = size - first;
        size_t span = rest < VOLUME_DIGEST_SPAN ? (size_t)rest : VOLUME_DIGEST_SPAN;
        // The second read must fill its span and report the same file size, so a volume that
        // changed size between the reads gives no digest.
        ok = PlatformReadFileAt(path, size - span, input + head + first, span, &last, &again) &&
             last == span && again == size;
    }
    if (ok) {
        memcpy(input, tag, sizeof tag);
        PutLength(input + sizeof tag, size);
        // The tag and size come first so that two files with the same sampled bytes but different
        // lengths digest differently.
        ok = PlatformSha256(input, head + first + last, digest);
    }
    free(input);
    return ok;
}

static ReleaseVolume *FindVolume(const ReleaseVolumes *volumes, unsigned long number)
{
    for (size_t i = 0; i < volumes->Count; i++) {
        if (volumes->Items[i].Number == number)
            return &volumes->Items[i];
    }
    return NULL;
}

int AddReleaseVolume(ReleaseVolumes *volumes, unsigned long number,
                     const unsigned char digest[DIGEST_SIZE])
{
    // A number already known keeps its first digest; the new one is dropped and the call still
    // succeeds.
    if (FindVolume(volumes, number))
        return 1;
    if (volumes->Count == volumes->Room) {
        // Room starts at 16 and doubles, so adding n volumes reallocates about log2(n) times.
        size_t room = volumes->Room ? 2 * volumes->Room : 16;
        ReleaseVolume *grown =
            (ReleaseVolume *)realloc(volumes->Items, room * sizeof(ReleaseVolume));
        if (!grown)
            return 0;
        volumes->Items = grown;
        volumes->Room = room;
    }
    // Kept in the order of their numbers: the identity reads them so.
    size_t at = volumes->Count;
    // Insertion step: later numbers shift up one place, keeping Items sorted by Number.
    while (at > 0 && volumes->Items[at - 1].Number > number) {
        volumes->Items[at] = volumes->Items[at - 1];
        at--;
    }
    volumes->Items[at].Number = number;
    memcpy(volumes->Items[at].Digest, digest, DIGEST_SIZE);
    volumes->Count++;
    return 1;
}

void NoteReleaseVolume(ReleaseVolumes *volumes, const char *firstName, const char *path)
{
    const char *separator = LastPathSeparator(path, PlatformIsLeadByte);
    const char *name = separator ? separator + 1 : path;
    unsigned long number;
    unsigned char digest[DIGEST_SIZE];
    // A volume whose number is already known is not digested again, which spares reading its
    // bytes.
    if (VolumeNumber(firstName, name, &number) && !FindVolume(volumes, number) &&
        VolumeDigest(path, digest))
        AddReleaseVolume(volumes, number, digest);
}

struct VolumeScan {
    const char *Folder;
    const char *FirstName;
    ReleaseVolumes *Volumes;
    int Failed;
};

static int ScanOne(const char *name, void *context)
{
    VolumeScan *scan = (VolumeScan *)context;
    char path[KVET_PATH_SIZE];
    unsigned long number;
    unsigned char digest[DIGEST_SIZE];
    // A name that cannot be joined or read is no volume that is there.
    if (VolumeNumber(scan->FirstName, name, &number) &&
        JoinPath(path, sizeof path, scan->Folder, name) && PlatformFileReadable(path) &&
        VolumeDigest(path, digest) && !AddReleaseVolume(scan->Volumes, number, digest))
        scan->Failed = 1;
    // Returns 0 once an add failed.
    return !scan->Failed;
}

int ScanReleaseVolumes(const char *folder, const char *firstName, ReleaseVolumes *volumes)
{
    VolumeScan scan = {folder, firstName, volumes, 0};
    // Success needs both the listing to finish and no add to have failed; volumes added before a
    // failure stay in volumes.
    return PlatformListFolder(folder, ScanOne, &scan) && !scan.Failed;
}

int VolumesIdentity(const unsigned char settings[DIGEST_SIZE], const ReleaseVolumes *volumes,
                    char *identityHex)
{
    static const char tag[] = "KVET release volumes";
    // Each volume takes its 8-byte number and its digest; the tag's terminating zero is part of
    // the input.
    size_t each = 8 + DIGEST_SIZE, size = sizeof tag + DIGEST_SIZE + volumes->Count * each;
    unsigned char *input = (unsigned char *)malloc(size);
    unsigned char digest[DIGEST_SIZE];
    if (!input)
        return 0;
    memcpy(input, tag, sizeof tag);
    memcpy(input + sizeof tag, settings, DIGEST_SIZE);
    unsigned char *at = input + sizeof tag + DIGEST_SIZE;
    // Items are in number order (AddReleaseVolume keeps them so), so the same volumes always give
    // the same identity, whatever order they were found in.
    for (size_t i = 0; i < volumes->Count; i++, at += each) {
        PutLength(at, volumes->Items[i].Number);
        memcpy(at + 8, volumes->Items[i].Digest, DIGEST_SIZE);
    }
    int ok = PlatformSha256(input, size, digest);
    free(input);
    if (ok)
        FormatHex(digest, sizeof digest, identityHex);
    return ok;
}

int ParseDigestHex(const char *text, size_t length, unsigned char digest[DIGEST_SIZE])
{
    // Only the exact length of a whole digest is accepted, two digits per byte.
    if (length != DIGEST_HEX_LENGTH)
        return 0;
    for (size_t i = 0; i < DIGEST_SIZE; i++) {
        unsigned value = 0;
        for (size_t j = 0; j < 2; j++) {
            char c = text[2 * i + j];
            if (c >= '0' && c <= '9')
                value = value * 16 + (unsigned)(c - '0');
            else if (c >= 'a' && c <= 'f')
                value = value * 16 + (unsigned)(c - 'a' + 10);
            else
                return 0;
        }
        digest[i] = (unsigned char)value;
    }
    return 1;
}

int ReadReleaseDescription(const char *path, ReleaseDescription *description)
{
    Profile profile;
    size_t length;
    memset(description, 0, sizeof *description);
    if (!ProfileLoad(&profile, path)) {
        // The profile is freed even when loading failed, before returning with an empty
        // description.
        ProfileFree(&profile);
        return 0;
    }
    const ProfileKey *settings =
        ProfileFindKey(&profile, DESCRIPTION_SECTION, DESCRIPTION_SETTINGS_KEY);
    const char *value = settings ? ProfileWholeValue(settings, &length) : NULL;
    // A missing or malformed settings digest fails the whole description, and the volume loop
    // below does not run.
    int ok = value && ParseDigestHex(value, length, description->Settings);
    const ProfileSection *section = ProfileFindSection(&profile, DESCRIPTION_VOLUMES_SECTION);
    for (size_t i = 0; ok && section && i < section->KeyCount; i++) {
        const ProfileKey *key = &profile.Keys[section->FirstKey + i];
        unsigned long number;
        unsigned char digest[DIGEST_SIZE];
        value = ProfileWholeValue(key, &length);
        // Each key must be a number of digits with a digest value; a number given twice fails the
        // description, unlike AddReleaseVolume, which would keep the first.
        ok = value && DigitsValue(key->Name, key->NameLength, &number) &&
             ParseDigestHex(value, length, digest) &&
             !FindVolume(&description->Volumes, number) &&
             AddReleaseVolume(&description->Volumes, number, digest);
    }
    ProfileFree(&profile);
    if (!ok)
        FreeReleaseVolumes(&description->Volumes);
    return ok;
}

int WriteReleaseDescription(const char *path, const ReleaseDescription *description)
{
    char hex[DIGEST_HEX_SIZE], beside[KVET_PATH_SIZE];
    // Each volume line needs at most nine digits, '=', the hex digest and CRLF, well within 16 +
    // DIGEST_HEX_LENGTH; 128 and the extra line cover the headers and the settings line.
    size_t line = 16 + DIGEST_HEX_LENGTH, room = 128 + (description->Volumes.Count + 1) * line;
    char *text = (char *)malloc(room);
    if (!text || !FormatText(beside, sizeof beside, "%s.new", path)) {
        free(text);
        return 0;
    }
    FormatHex(description->Settings, DIGEST_SIZE, hex);
    int ok = FormatText(text, room, "[%s]\r\n%s=%s\r\n[%s]\r\n", DESCRIPTION_SECTION,
                        DESCRIPTION_SETTINGS_KEY, hex, DESCRIPTION_VOLUMES_SECTION);
    size_t used = strlen(text);
    for (size_t i = 0; ok && i < description->Volumes.Count; i++) {
        FormatHex(description->Volumes.Items[i].Digest, DIGEST_SIZE, hex);
        // Each line is appended at the end of what is written so far; used moves past it so the
        // next line follows.
        ok = FormatText(text + used, room - used, "%lu=%s\r\n",
                        description->Volumes.Items[i].Number, hex);
        used += strlen(text + used);
    }
    // The text goes to "path.new" first and only replaces path once it is fully written; on any
    // failure the partial file is deleted and path is left as it was.
    ok = ok && PlatformWriteWholeFile(beside, text, used) && PlatformReplaceFile(beside, path);
    if (!ok)
        PlatformDeleteFile(beside);
    free(text);
    return ok;
}

int DescriptionAgrees(const ReleaseDescription *description,
                      const unsigned char settings[DIGEST_SIZE], const ReleaseVolumes *volumes)
{
    // Different settings never agree, whatever the volumes.
    if (memcmp(description->Settings, settings, DIGEST_SIZE) != 0)
        return 0;
    for (size_t i = 0; i < volumes->Count; i++) {
        const ReleaseVolume *known = FindVolume(&description->Volumes, volumes->Items[i].Number);
        // A volume only one side knows is no conflict; only a number both know with different
        // digests is. With no volumes present, matching settings alone agree.
        if (known && memcmp(known->Digest, volumes->Items[i].Digest, DIGEST_SIZE) != 0)
            return 0;
    }
    return 1;
}
