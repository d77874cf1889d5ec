// Install.log: the record of what an installation extracted, and the
// uninstaller that removes it again.
#ifndef KVET_INSTALL_LOG_H
#define KVET_INSTALL_LOG_H

#include <stddef.h>

#include "common/formats.h"
#include "install/host.h"

// Builds the log text from FileTable/FileCount, DirTable/DirCount and the
// destination: "Files" last to first, "Dirs" reversed, "BaseDir" key 0.
// Empty sections are left out. Returns 1 with a malloc'd text, or 0.
int FormatInstallLog(const char *destination, char **text, size_t *size);

// Writes the log to LogPath, replacing the previous one in one step (written
// beside it, then moved over it), and consumes both counters (they end at
// -1). Returns 1 when the log was written.
int WriteInstallLog(void);

// Deletes the files and removes the directories the log at LogPath names
// under its "BaseDir", deepest directories first, then the log itself;
// shows "Successfully Uninstalled!", returns the bar to 0 and disables the
// Uninstall button. Names that are not plain relative paths, and every
// entry of a log without a destination, are left alone.
void RunUninstall(HostWindow window);

#endif
