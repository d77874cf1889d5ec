// The settings file kvet.ini: its keys, the per-key shift that scrambles
// its text values, and what the program derives from them.
#ifndef KVET_SETTINGS_H
#define KVET_SETTINGS_H

#include <stddef.h>

#define SETTINGS_SECTION "KVET"
#define SETTINGS_FILE_NAME "kvet.ini"
#define DEFAULT_NFO_NAME "Mirvel.nfo"

// A stored byte is the plain byte plus its key's shift, modulo 256.
#define SHIFT_DEFAULT_DESTINATION 7
#define SHIFT_NAME 11
#define SHIFT_RAR_FILE 13
#define SHIFT_NFO_FILE 17
#define SHIFT_REG_FILE 19
#define SHIFT_MIDI_FILE 23

// Replaces the stored value in buffer (size bytes) by its plain text and
// returns the plain length; a byte that unscrambles to zero ends the value.
size_t UnscrambleValue(unsigned char shift, char *buffer, size_t size);

// The packager's direction: plain to stored.
void ScrambleValue(unsigned char shift, const char *plain, char *stored, size_t size);

// Reads SettingsPath into SetupSettings and sets StatusText. A missing file
// gives the defaults. Returns 1, or 0 with a message in error when a joined
// text would not fit its buffer.
int LoadSettings(char *error, size_t errorSize);

#endif
