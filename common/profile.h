// The program's own reader of profile (INI) files: kvet.ini and Install.log.
// It reads the bytes the way the platform's GetPrivateProfileStringA and
// GetPrivateProfileIntA do, so that a file means the same to the installer
// on every system and to the packager that writes it: section and key names
// without regard to case, blanks around names and values dropped, one
// matching pair of quotes around a value removed, lines without "=" and
// ";" comment lines never matching a key, the first of repeated sections
// and keys winning, values cut to the buffer size.
#ifndef KVET_PROFILE_H
#define KVET_PROFILE_H

#include <stddef.h>

struct ProfileKey {
    const char *Name;
    size_t NameLength;
    const char *Value; // NULL for a line without "="
    size_t ValueLength;
};

struct ProfileSection {
    const char *Name;
    size_t NameLength;
    size_t FirstKey;
    size_t KeyCount;
};

struct Profile {
    char *Text;
    ProfileKey *Keys;
    size_t KeyCount, KeyCapacity;
    ProfileSection *Sections;
    size_t SectionCount, SectionCapacity;
};

// Parses a copy of data. Returns 1, or 0 when memory ran out (the profile is
// then empty but usable).
int ProfileParse(Profile *profile, const char *data, size_t size);

// Reads and parses a file. A missing or unreadable file gives an empty
// profile and returns 0, as the platform treats it.
int ProfileLoad(Profile *profile, const char *path);

void ProfileFree(Profile *profile);

// The first section of that name, or NULL.
const ProfileSection *ProfileFindSection(const Profile *profile, const char *section);

// The key as the platform finds it: the first of that name in the first
// section of that name, or NULL.
const ProfileKey *ProfileFindKey(const Profile *profile, const char *section, const char *key);

// GetPrivateProfileStringA over the parsed file: copies the value (or def
// when the key is absent or has no "=") into buffer of size characters,
// cut to size - 1, and returns the number of characters copied.
unsigned ProfileGetString(const Profile *profile, const char *section, const char *key,
                          const char *def, char *buffer, unsigned size);

// GetPrivateProfileIntA over the parsed file.
int ProfileGetInt(const Profile *profile, const char *section, const char *key, int def);

// The whole value of a key, unquoted as ProfileGetString would give it with
// a buffer large enough. Returns the start and sets *length.
const char *ProfileWholeValue(const ProfileKey *key, size_t *length);

// Whether the byte counts as a blank around names and values.
int ProfileIsBlank(unsigned char c);

// How the reader would change a value written as these bytes after "=".
enum ProfileValueChange {
    PROFILE_VALUE_KEPT,         // read back exactly
    PROFILE_VALUE_ENDS_EARLY,   // a zero byte or a line break at *where ends it
    PROFILE_VALUE_LOSES_BLANK,  // the blank at *where (its first or last byte) is dropped
    PROFILE_VALUE_LOSES_QUOTES, // the matching quotes around it are removed
};

// The one test of whether a value survives the reader. Writers of values
// that may lose blanks or quotes put them inside one more pair of double
// quotes, which the reader removes again; nothing keeps a value that ends
// early.
ProfileValueChange ProfileValueChangeOf(const char *value, size_t length, size_t *where);

#endif
