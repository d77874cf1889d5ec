// Install.log: the record of what an installation extracted.
#ifndef KVET_INSTALL_LOG_H
#define KVET_INSTALL_LOG_H

#include <stddef.h>

#include "common/formats.h"
#include "install/host.h"

// Builds the log text from FileTable/FileCount, DirTable/DirCount and the
// destination: "Files" last to first, "Dirs" reversed, "BaseDir" key 0
// (the section names: common/formats.h).
// Empty sections are left out. Returns 1 with a malloc'd text, or 0.
int FormatInstallLog(const char *destination, char **text, size_t *size);

// What the status says when a log this computer did not write is found.
#define UNTRUSTED_LOG_MESSAGE                                                                     \
    "Install.log here was not written on this computer, or was changed since: it is ignored"

// Writes the tables' entries and the destination as the log at path,
// replacing what was there in one step (written beside it, then moved over
// it), its record (install/trust.h) stored before the move. Never replaces
// a log that is not trusted. Returns 1 when the log was written.
int WriteLogFile(const char *path, const char *destination);

// Sets LogPath to the release's trusted log, the one in the release
// directory first, and returns 1; or returns 0 when there is none. A log
// that is there but not trusted counts as absent; *untrusted (when given)
// tells whether either place held one.
int FindInstallLog(int *untrusted);

// Chooses where a run's log goes: the release directory when a log can be
// written there and no untrusted log is in the way, else the fallback place
// on the same terms (its folders created). Sets LogPath and returns 1, or
// empties it and returns 0 when neither will do.
int ChooseLogPlace(void);

// Writes the log of a run, the tables' entries under destination, to
// LogPath, replacing the previous one in one step (written beside it, then
// moved over it). The other place's log goes, with its record, when it is
// trusted. Returns 1 when the log was written.
int WriteInstallLog(const char *destination);

#endif
