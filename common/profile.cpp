// Profile (INI) reader; see profile.h. The rules follow the platform's
// reader byte for byte, as checked by the differential test under Wine.
#include "common/profile.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

int ProfileIsBlank(unsigned char c)
{
    // What the platform's reader strips: tab to carriage return, the space
    // and the DOS end-of-file mark 0x1a. Not the no-break space 0xa0 nor the
    // separators 0x1c-0x1f (checked against the platform under Wine).
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x1a;
}

// Makes room for one more item in a growing array. Returns 1, or 0 when
// memory ran out (the array is then as it was).
static int MakeRoom(void **items, size_t *capacity, size_t count, size_t itemSize, size_t first)
{
    if (count < *capacity)
        return 1;
    size_t grownCapacity = *capacity ? *capacity * 2 : first;
    void *grown = realloc(*items, grownCapacity * itemSize);
    if (!grown)
        return 0;
    *items = grown;
    *capacity = grownCapacity;
    return 1;
}

static int AddSection(Profile *profile, const char *name, size_t length)
{
    if (!MakeRoom((void **)&profile->Sections, &profile->SectionCapacity, profile->SectionCount,
                  sizeof *profile->Sections, 8))
        return 0;
    ProfileSection *section = &profile->Sections[profile->SectionCount++];
    section->Name = name;
    section->NameLength = length;
    section->FirstKey = profile->KeyCount;
    section->KeyCount = 0;
    return 1;
}

static int AddKey(Profile *profile, const char *name, size_t nameLength, const char *value,
                  size_t valueLength)
{
    if (!MakeRoom((void **)&profile->Keys, &profile->KeyCapacity, profile->KeyCount,
                  sizeof *profile->Keys, 32))
        return 0;
    ProfileKey *key = &profile->Keys[profile->KeyCount++];
    key->Name = name;
    key->NameLength = nameLength;
    key->Value = value;
    key->ValueLength = valueLength;
    profile->Sections[profile->SectionCount - 1].KeyCount++;
    return 1;
}

// Names and values are C strings to the platform: a zero byte ends them.
static size_t TextLength(const char *start, size_t length)
{
    const char *zero = (const char *)memchr(start, '\0', length);
    return zero ? (size_t)(zero - start) : length;
}

int ProfileParse(Profile *profile, const char *data, size_t size)
{
    memset(profile, 0, sizeof *profile);
    profile->Text = (char *)malloc(size + 1);
    if (!profile->Text || !AddSection(profile, "", 0)) {
        ProfileFree(profile);
        return 0;
    }
    memcpy(profile->Text, data, size);
    profile->Text[size] = '\0';

    const char *text = profile->Text;
    const char *end = text + size;
    // A UTF-8 signature is skipped, as the platform does.
    if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;

    int previousKeyNamed = -1; // -1: no key yet in this section
    const char *next = text;
    while (next < end) {
        const char *start = next;
        // A line ends at a line feed or a carriage return alone.
        const char *newline = start;
        while (newline < end && *newline != '\n' && *newline != '\r')
            newline++;
        next = newline < end ? newline + 1 : end;
        const char *stop = next;

        while (start < stop && ProfileIsBlank((unsigned char)*start))
            start++;
        while (stop > start && ProfileIsBlank((unsigned char)stop[-1]))
            stop--;
        if (start >= stop)
            continue;

        if (*start == '[') {
            const char *close = NULL;
            for (const char *p = stop - 1; p > start; p--) {
                if (*p == ']') {
                    close = p;
                    break;
                }
            }
            if (close) {
                // Blanks inside the brackets are dropped too.
                const char *name = start + 1;
                const char *nameEnd = close;
                while (name < nameEnd && ProfileIsBlank((unsigned char)*name))
                    name++;
                while (nameEnd > name && ProfileIsBlank((unsigned char)nameEnd[-1]))
                    nameEnd--;
                size_t length = TextLength(name, (size_t)(nameEnd - name));
                if (!AddSection(profile, name, length))
                    goto out_of_memory;
                previousKeyNamed = -1;
                continue;
            }
            // Without a closing bracket the line is read as a key.
        }

        size_t nameLength = (size_t)(stop - start);
        const char *value = NULL;
        size_t valueLength = 0;
        const char *equals = (const char *)memchr(start, '=', (size_t)(stop - start));
        if (equals) {
            const char *nameEnd = equals;
            while (nameEnd > start && ProfileIsBlank((unsigned char)nameEnd[-1]))
                nameEnd--;
            nameLength = (size_t)(nameEnd - start);
            value = equals + 1;
            while (value < stop && ProfileIsBlank((unsigned char)*value))
                value++;
            valueLength = TextLength(value, (size_t)(stop - value));
        }
        // The platform folds consecutive nameless lines into one entry.
        if (nameLength || previousKeyNamed != 0) {
            size_t named = TextLength(start, nameLength);
            if (!AddKey(profile, start, named, value, valueLength))
                goto out_of_memory;
            previousKeyNamed = named != 0;
        }
    }
    return 1;

out_of_memory:
    ProfileFree(profile);
    memset(profile, 0, sizeof *profile);
    return 0;
}

int ProfileLoad(Profile *profile, const char *path)
{
    char *data;
    size_t size;
    if (!PlatformReadWholeFile(path, &data, &size)) {
        ProfileParse(profile, "", 0);
        return 0;
    }
    int ok = ProfileParse(profile, data, size);
    free(data);
    return ok;
}

void ProfileFree(Profile *profile)
{
    free(profile->Text);
    free(profile->Keys);
    free(profile->Sections);
    memset(profile, 0, sizeof *profile);
}

static int LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Compares a stored name with a wanted one, the wanted name stripped of
// blanks first, as the platform does with its arguments.
static int NameMatches(const char *stored, size_t storedLength, const char *wanted)
{
    size_t length = strlen(wanted);
    while (length && ProfileIsBlank((unsigned char)*wanted)) {
        wanted++;
        length--;
    }
    while (length > 1 && ProfileIsBlank((unsigned char)wanted[length - 1]))
        length--;
    if (storedLength != length)
        return 0;
    for (size_t i = 0; i < length; i++) {
        if (LowerAscii((unsigned char)stored[i]) != LowerAscii((unsigned char)wanted[i]))
            return 0;
    }
    return 1;
}

const ProfileSection *ProfileFindSection(const Profile *profile, const char *section)
{
    for (size_t i = 0; i < profile->SectionCount; i++) {
        const ProfileSection *candidate = &profile->Sections[i];
        if (candidate->NameLength && NameMatches(candidate->Name, candidate->NameLength, section))
            return candidate;
    }
    return NULL;
}

const ProfileKey *ProfileFindKey(const Profile *profile, const char *section, const char *key)
{
    const ProfileSection *found = ProfileFindSection(profile, section);
    if (!found)
        return NULL;
    for (size_t i = 0; i < found->KeyCount; i++) {
        const ProfileKey *candidate = &profile->Keys[found->FirstKey + i];
        if (NameMatches(candidate->Name, candidate->NameLength, key))
            return candidate;
    }
    return NULL;
}

// Copies a value as the platform does: one matching pair of quotes removed,
// cut to size - 1 characters. When the cut falls on the closing quote the
// platform still drops the last character it copied; so does this.
static unsigned CopyEntry(char *buffer, unsigned size, const char *value, size_t length)
{
    char quote = 0;
    if (size == 0)
        return 0;
    if ((value[0] == '\'' || value[0] == '"') && length >= 2 && value[length - 1] == value[0]) {
        quote = value[0];
        value++;
        length--;
    }
    size_t copied = length < (size_t)size - 1 ? length : (size_t)size - 1;
    memcpy(buffer, value, copied);
    buffer[copied] = '\0';
    if (quote && size >= length && copied > 0)
        buffer[--copied] = '\0';
    return (unsigned)copied;
}

unsigned ProfileGetString(const Profile *profile, const char *section, const char *key,
                          const char *def, char *buffer, unsigned size)
{
    const ProfileKey *found = ProfileFindKey(profile, section, key);
    if (found && found->Value)
        return CopyEntry(buffer, size, found->Value, found->ValueLength);
    if (!def)
        def = "";
    // Trailing blanks of the default are dropped, all but its first character.
    size_t length = strlen(def);
    while (length > 1 && def[length - 1] == ' ')
        length--;
    return CopyEntry(buffer, size, def, length);
}

int ProfileGetInt(const Profile *profile, const char *section, const char *key, int def)
{
    // The platform reads at most 29 characters of the value, then converts
    // like RtlUnicodeStringToInteger with base 0, wrapping at 32 bits.
    char text[30];
    if (ProfileGetString(profile, section, key, "", text, sizeof text) == 0)
        return def;
    const unsigned char *p = (const unsigned char *)text;
    while (*p && *p <= ' ')
        p++;
    int negative = 0;
    if (*p == '+') {
        p++;
    } else if (*p == '-') {
        negative = 1;
        p++;
    }
    unsigned base = 10;
    if (p[0] == '0' && p[1] == 'b') {
        base = 2;
        p += 2;
    } else if (p[0] == '0' && p[1] == 'o') {
        base = 8;
        p += 2;
    } else if (p[0] == '0' && p[1] == 'x') {
        base = 16;
        p += 2;
    }
    uint32_t total = 0;
    for (; *p; p++) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'A' && *p <= 'Z')
            digit = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'z')
            digit = *p - 'a' + 10;
        else
            break;
        if ((unsigned)digit >= base)
            break;
        total = total * base + (uint32_t)digit;
    }
    if (negative)
        total = 0u - total;
    return (int)total;
}

const char *ProfileWholeValue(const ProfileKey *key, size_t *length)
{
    const char *value = key->Value ? key->Value : "";
    size_t len = key->Value ? key->ValueLength : 0;
    if (len >= 2 && (value[0] == '\'' || value[0] == '"') && value[len - 1] == value[0]) {
        value++;
        len -= 2;
    }
    *length = len;
    return value;
}

ProfileValueChange ProfileValueChangeOf(const char *value, size_t length, size_t *where)
{
    *where = 0;
    for (size_t i = 0; i < length; i++) {
        if (value[i] == '\0' || value[i] == '\n' || value[i] == '\r') {
            *where = i;
            return PROFILE_VALUE_ENDS_EARLY;
        }
    }
    if (length == 0)
        return PROFILE_VALUE_KEPT;
    if (ProfileIsBlank((unsigned char)value[0]))
        return PROFILE_VALUE_LOSES_BLANK;
    if (ProfileIsBlank((unsigned char)value[length - 1])) {
        *where = length - 1;
        return PROFILE_VALUE_LOSES_BLANK;
    }
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0])
        return PROFILE_VALUE_LOSES_QUOTES;
    return PROFILE_VALUE_KEPT;
}
