// The start of the program up to the window: the start directory, the
// settings and the paths joined from them. Shared by every build.
#ifndef KVET_STARTUP_H
#define KVET_STARTUP_H

#include <stddef.h>

#define CAPTION_CRITICAL_ERROR "KVET CriticalError"
#define MEMORY_ERROR_MESSAGE "Memory allocation error"

// Fixes SourceDir from the current directory, builds SettingsPath, loads
// the settings, and finds the release's folder in the store
// (install/store.h). Returns 1, or 0 with the message to show.
int PrepareStartup(char *error, size_t errorSize);

// The entry tables live from start-up to shutdown; a run only grows them
// when an archive set holds more entries than their first sizes.
#define DIR_TABLE_SLOTS 256
#define FILE_TABLE_SLOTS 2048

// Reserves both tables, zero-filled. Returns 1, or 0 when memory ran out.
int ReserveEntryTables(void);
void ReleaseEntryTables(void);

#endif
