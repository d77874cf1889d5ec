// Install.log: the record of what an installation extracted.
#ifndef KVET_INSTALL_LOG_H
#define KVET_INSTALL_LOG_H

#include <stddef.h>

#include "common/formats.h"
#include "install/host.h"

// Builds the log text from FileTable/FileCount, DirTable/DirCount and the
// destination: "Files" last to first, "Dirs" reversed, "BaseDir" key 0.
// Empty sections are left out. Returns 1 with a malloc'd text, or 0.
int FormatInstallLog(const char *destination, char **text, size_t *size);

// Writes the tables' entries and the destination as the log at path,
// replacing what was there in one step (written beside it, then moved over
// it). The counters stay. Returns 1 when the log was written.
int WriteLogFile(const char *path, const char *destination);

// Sets LogPath to the release's log, the one in the release directory
// first, and returns 1; or returns 0 when there is none.
int FindInstallLog(void);

// Chooses where a run's log goes: the release directory when a log can be
// written there, else the fallback place (its folders created). Sets
// LogPath and returns 1, or empties it and returns 0 when neither will do.
int ChooseLogPlace(void);

// Writes the log of a run to LogPath, replacing the previous one in one step (written
// beside it, then moved over it), and consumes both counters (they end at
// -1). Returns 1 when the log was written.
int WriteInstallLog(void);

#endif
