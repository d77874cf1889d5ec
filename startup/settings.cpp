// Loading kvet.ini into SetupSettings; see settings.h.
#include "startup/settings.h"

#include <string.h>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "platform/platform.h"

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

int LoadSettings(char *error, size_t errorSize)
{
    SetupSettingsRecord *s = &SetupSettings;
    char values[SETTINGS_TEXT_KEY_COUNT][KVET_TEXT_SIZE];
    char editor[KVET_PATH_SIZE], regPath[KVET_PATH_SIZE];
    Profile profile;

    memset(s, 0, sizeof *s);
    ProfileLoad(&profile, SettingsPath);
    for (int k = 0; k < SETTINGS_TEXT_KEY_COUNT; k++) {
        const SettingsTextKeyInfo *key = &SettingsTextKeys[k];
        ProfileGetString(&profile, SETTINGS_SECTION, key->Key, key->Default, values[k],
                         (unsigned)key->BufferSize);
        // A default is plain text; only a stored value is scrambled. A key
        // without "=" also reads as the default.
        const ProfileKey *found = ProfileFindKey(&profile, SETTINGS_SECTION, key->Key);
        if (found != NULL && found->Value != NULL)
            UnscrambleValue(key->Shift, values[k], key->BufferSize);
    }
    s->NeededMegabytes = ProfileGetInt(&profile, SETTINGS_SECTION, SETTINGS_KEY_FREE_DISK_SPACE, 0);
    s->ExpectedFileCount = ProfileGetInt(&profile, SETTINGS_SECTION, SETTINGS_KEY_FILES, 0);
    ProfileFree(&profile);

    CopyText(s->DestinationPath, sizeof s->DestinationPath, values[SETTING_DEFAULT_DESTINATION]);
    CopyText(s->ReleaseName, sizeof s->ReleaseName, values[SETTING_NAME]);
    CopyText(s->ArchiveName, sizeof s->ArchiveName, values[SETTING_RAR_FILE]);
    const char *nfoName = values[SETTING_NFO_FILE];
    const char *regName = values[SETTING_REG_FILE];
    const char *midiName = values[SETTING_MIDI_FILE];

    if (regName[0]) {
        // The editor by its full path and the file's path quoted, so that a
        // directory with blanks imports and no planted editor runs.
        if (!JoinSourcePath(regPath, sizeof regPath, regName, "REGFile", error, errorSize))
            return 0;
        if (!PlatformRegistryEditor(editor, sizeof editor) ||
            !FormatText(s->RegistryCommand, sizeof s->RegistryCommand, "%s \"%s\"", editor,
                        regPath)) {
            FormatText(error, errorSize, "The registry command for \"%s\" is too long", regPath);
            return 0;
        }
    }
    if (midiName[0] &&
        !JoinSourcePath(s->MusicPath, sizeof s->MusicPath, midiName, "MIDIFile", error, errorSize))
        return 0;
    if (!JoinSourcePath(s->NfoPath, sizeof s->NfoPath, nfoName, "NFOFile", error, errorSize))
        return 0;
    FormatText(s->WindowTitle, sizeof s->WindowTitle, WINDOW_TITLE_FORMAT, s->ReleaseName);
    CopyText(StatusText, sizeof StatusText, "Ok");
    return 1;
}
