// Loading kvet.ini into SetupSettings; see settings.h.
#include "settings.h"

#include <string.h>

#include "platform.h"
#include "profile.h"
#include "state.h"
#include "text.h"

size_t UnscrambleValue(unsigned char shift, char *buffer, size_t size)
{
    size_t length = strnlen(buffer, size);
    size_t i;
    for (i = 0; i < length; i++) {
        unsigned char plain = (unsigned char)((unsigned char)buffer[i] - shift);
        buffer[i] = (char)plain;
        if (plain == 0)
            break;
    }
    if (i < size)
        memset(buffer + i, 0, size - i);
    return i;
}

void ScrambleValue(unsigned char shift, const char *plain, char *stored, size_t size)
{
    size_t i;
    for (i = 0; plain[i] && i + 1 < size; i++)
        stored[i] = (char)(unsigned char)((unsigned char)plain[i] + shift);
    stored[i] = '\0';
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

int LoadSettings(char *error, size_t errorSize)
{
    SetupSettingsRecord *s = &SetupSettings;
    char nfoName[KVET_TEXT_SIZE], regName[KVET_TEXT_SIZE], midiName[KVET_TEXT_SIZE];
    char editor[KVET_PATH_SIZE], regPath[KVET_PATH_SIZE];
    Profile profile;

    memset(s, 0, sizeof *s);
    ProfileLoad(&profile, SettingsPath);
    ProfileGetString(&profile, SETTINGS_SECTION, "DefaultDestination", "", s->DestinationPath,
                     sizeof s->DestinationPath);
    ProfileGetString(&profile, SETTINGS_SECTION, "Name", "", s->ReleaseName, sizeof s->ReleaseName);
    ProfileGetString(&profile, SETTINGS_SECTION, "RARFile", "", s->ArchiveName,
                     sizeof s->ArchiveName);
    ProfileGetString(&profile, SETTINGS_SECTION, "NFOFile", DEFAULT_NFO_NAME, nfoName,
                     sizeof nfoName);
    ProfileGetString(&profile, SETTINGS_SECTION, "REGFile", "", regName, sizeof regName);
    ProfileGetString(&profile, SETTINGS_SECTION, "MIDIFile", "", midiName, sizeof midiName);
    s->NeededMegabytes = ProfileGetInt(&profile, SETTINGS_SECTION, "FreeDiskSpace", 0);
    s->ExpectedFileCount = ProfileGetInt(&profile, SETTINGS_SECTION, "Files", 0);
    // The default release-notes name is plain text; only a stored one is
    // scrambled. A key without "=" also reads as the default.
    const ProfileKey *nfoKey = ProfileFindKey(&profile, SETTINGS_SECTION, "NFOFile");
    int nfoPresent = nfoKey != NULL && nfoKey->Value != NULL;
    ProfileFree(&profile);

    UnscrambleValue(SHIFT_DEFAULT_DESTINATION, s->DestinationPath, sizeof s->DestinationPath);
    UnscrambleValue(SHIFT_NAME, s->ReleaseName, sizeof s->ReleaseName);
    UnscrambleValue(SHIFT_RAR_FILE, s->ArchiveName, sizeof s->ArchiveName);
    if (nfoPresent)
        UnscrambleValue(SHIFT_NFO_FILE, nfoName, sizeof nfoName);
    UnscrambleValue(SHIFT_REG_FILE, regName, sizeof regName);
    UnscrambleValue(SHIFT_MIDI_FILE, midiName, sizeof midiName);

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
    FormatText(s->WindowTitle, sizeof s->WindowTitle, "Corvanta [ %s ]", s->ReleaseName);
    CopyText(StatusText, sizeof StatusText, "Ok");
    return 1;
}
