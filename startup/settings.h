// Loading kvet.ini (its format is in common/formats.h) into SetupSettings,
// and what the program derives from it.
#ifndef KVET_SETTINGS_H
#define KVET_SETTINGS_H

#include <stddef.h>

// Reads SettingsPath into SetupSettings and sets StatusText. A missing file
// gives the defaults. Returns 1, or 0 with a message in error when a joined
// text would not fit its buffer.
int LoadSettings(char *error, size_t errorSize);

#endif
