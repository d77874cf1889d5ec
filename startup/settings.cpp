// Loading kvet.ini into SetupSettings; see settings.h.
#include "startup/settings.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_names.h"
#include "platform/platform.h"
#include "startup/startup.h"

// Reads a text key into value (its buffer). A stored value is unscrambled
// whole before its length is judged: one longer than the buffer would name
// another file or folder than the release meant, so it is refused, never cut.
static int ReadTextKey(const Profile *profile, const SettingsTextKeyInfo *key, char *value,
                       char *error, size_t errorSize)
{
    const ProfileKey *found = ProfileFindKey(profile, SETTINGS_SECTION, key->Key);
    // A default is plain text; only a stored value is scrambled. A key
    // without "=" also reads as the default.
    if (found == NULL || found->Value == NULL)
        return CopyText(value, key->BufferSize, key->Default);
    size_t length;
    const char *stored = ProfileWholeValue(found, &length);
    char *plain = (char *)malloc(length + 1);
    if (!plain) {
        CopyText(error, errorSize, MEMORY_ERROR_MESSAGE);
        return 0;
    }
    memcpy(plain, stored, length);
    plain[length] = '\0';
    size_t plainLength = UnscrambleValue(key->Shift, plain, length + 1);
    int fits = CopyText(value, key->BufferSize, plain);
    if (!fits)
        FormatText(error, errorSize,
                   "The value of \"%s\" in " SETTINGS_FILE_NAME
                   " is %zu characters long; at most %zu are allowed",
                   key->Key, plainLength, key->BufferSize - 1);
    free(plain);
    return fits;
}

// The files a release names are joined to SourceDir: each must be a plain
// relative path there (no drive, root, "..", quote or device name), so that
// neither the registry import nor the viewer nor the player reaches outside
// the release, and no quote can add arguments to the editor's command. An
// empty value means "none" and stays allowed.
static int CheckReleaseFile(const char *key, const char *name, char *error, size_t errorSize)
{
    const char *problem = name[0] ? EntryNameProblem(name) : NULL;
    if (!problem)
        return 1;
    FormatText(error, errorSize,
               "The value of \"%s\" in " SETTINGS_FILE_NAME
               " must name a file inside the release directory: %s (%s)",
               key, name, problem);
    return 0;
}

// Files and FreeDiskSpace, in the platform's number syntax (see
// ProfileGetInt) but read whole and without its wrap at 32 bits: a negative
// count is 0, a number outside the 32-bit range is refused rather than
// taken as another.
static int ReadCount(const Profile *profile, const char *key, long *count, char *error,
                     size_t errorSize)
{
    const ProfileKey *found = ProfileFindKey(profile, SETTINGS_SECTION, key);
    *count = 0;
    if (found == NULL || found->Value == NULL)
        return 1;
    size_t length;
    const char *p = ProfileWholeValue(found, &length);
    const char *end = p + length;
    while (p < end && (unsigned char)*p <= ' ')
        p++;
    int negative = 0;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        p++;
    }
    unsigned base = 10;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'b' || p[1] == 'o' || p[1] == 'x')) {
        base = p[1] == 'b' ? 2 : p[1] == 'o' ? 8 : 16;
        p += 2;
    }
    const uint64_t limit = negative ? UINT64_C(0x80000000) : UINT64_C(0x7fffffff);
    uint64_t magnitude = 0;
    for (; p < end; p++) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = (unsigned)(*p - '0');
        else if (*p >= 'A' && *p <= 'Z')
            digit = (unsigned)(*p - 'A' + 10);
        else if (*p >= 'a' && *p <= 'z')
            digit = (unsigned)(*p - 'a' + 10);
        else
            break;
        if (digit >= base)
            break;
        // Past the limit the value is refused; it only has to stay past it.
        if (magnitude <= limit)
            magnitude = magnitude * base + digit;
    }
    if (magnitude > limit) {
        FormatText(error, errorSize,
                   "The value of \"%s\" in " SETTINGS_FILE_NAME
                   " does not fit in 32 bits (-2147483648 to 2147483647)",
                   key);
        return 0;
    }
    *count = negative ? 0 : (long)magnitude;
    return 1;
}

// Joins SourceDir and a settings value into path, or explains why not.
static int JoinSourcePath(char *path, size_t size, const char *name, const char *key,
                          char *error, size_t errorSize)
{
    if (JoinPath(path, size, SourceDir, name))
        return 1;
    FormatText(error, errorSize, "The path of \"%s\" is too long: %s%c%s", key, SourceDir,
               PATH_SEPARATOR, name);
    return 0;
}

// Reads every value of the profile, or stops at the first one refused.
static int ReadSettings(const Profile *profile, char values[][KVET_TEXT_SIZE], char *error,
                        size_t errorSize)
{
    static const SettingsTextKey releaseFiles[] = {SETTING_RAR_FILE, SETTING_NFO_FILE,
                                                   SETTING_REG_FILE, SETTING_MIDI_FILE};
    SetupSettingsRecord *s = &SetupSettings;
    for (int k = 0; k < SETTINGS_TEXT_KEY_COUNT; k++) {
        if (!ReadTextKey(profile, &SettingsTextKeys[k], values[k], error, errorSize))
            return 0;
    }
    for (SettingsTextKey k : releaseFiles) {
        if (!CheckReleaseFile(SettingsTextKeys[k].Key, values[k], error, errorSize))
            return 0;
    }
    return ReadCount(profile, SETTINGS_KEY_FREE_DISK_SPACE, &s->NeededMegabytes, error,
                     errorSize) &&
           ReadCount(profile, SETTINGS_KEY_FILES, &s->ExpectedFileCount, error, errorSize);
}

int LoadSettings(char *error, size_t errorSize)
{
    SetupSettingsRecord *s = &SetupSettings;
    char values[SETTINGS_TEXT_KEY_COUNT][KVET_TEXT_SIZE];
    char editor[KVET_PATH_SIZE];
    Profile profile;

    memset(s, 0, sizeof *s);
    ProfileLoad(&profile, SettingsPath);
    int read = ReadSettings(&profile, values, error, errorSize);
    ProfileFree(&profile);
    if (!read)
        return 0;

    CopyText(s->DestinationPath, sizeof s->DestinationPath, values[SETTING_DEFAULT_DESTINATION]);
    CopyText(s->ReleaseName, sizeof s->ReleaseName, values[SETTING_NAME]);
    CopyText(s->ArchiveName, sizeof s->ArchiveName, values[SETTING_RAR_FILE]);
    const char *nfoName = values[SETTING_NFO_FILE];
    const char *regName = values[SETTING_REG_FILE];
    const char *midiName = values[SETTING_MIDI_FILE];

    if (regName[0]) {
        // The importer by its full path and the file's path quoted, so that
        // a directory with blanks imports and no planted program runs.
        if (!JoinSourcePath(s->RegistryFile, sizeof s->RegistryFile, regName, "REGFile", error,
                            errorSize))
            return 0;
        if (!PlatformRegistryImporter(editor, sizeof editor) ||
            !FormatText(s->RegistryCommand, sizeof s->RegistryCommand, "%s \"%s\"", editor,
                        s->RegistryFile)) {
            FormatText(error, errorSize, "The registry command for \"%s\" is too long",
                       s->RegistryFile);
            return 0;
        }
    }
    if (midiName[0] &&
        !JoinSourcePath(s->MusicPath, sizeof s->MusicPath, midiName, "MIDIFile", error, errorSize))
        return 0;
    if (!JoinSourcePath(s->NfoPath, sizeof s->NfoPath, nfoName, "NFOFile", error, errorSize))
        return 0;
    FormatText(s->WindowTitle, sizeof s->WindowTitle, WINDOW_TITLE_FORMAT, s->ReleaseName);
    return 1;
}
