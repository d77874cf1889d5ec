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

#endif
