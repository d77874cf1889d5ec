// Loading kvet.ini (its format is in common/formats.h) into SetupSettings,
// and what the program derives from it.
#ifndef KVET_SETTINGS_H
#define KVET_SETTINGS_H

#include <stddef.h>

// Reads SettingsPath into SetupSettings. A missing file gives the defaults.
// Every value means what it says or is refused: returns 1, or 0 with a
// message naming the key in error when a text value is longer than its
// buffer, a file value is not a plain relative path inside the
// release directory, a number does not fit in 32 bits (a negative one counts
// as 0) or a joined text would not fit its buffer.
int LoadSettings(char *error, size_t errorSize);

#endif
