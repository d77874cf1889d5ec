// Install.log: the record of what an installation extracted.
#ifndef KVET_INSTALL_LOG_H
#define KVET_INSTALL_LOG_H

#include <stddef.h>

#include "common/formats.h"
#include "install/host.h"

// Builds the log text from FileTable/FileCount, DirTable/DirCount and the
// destination: "Files" last to first, "Dirs" reversed, "BaseDir" key 0
// (the section names: common/formats.h). Empty sections are left out.
// Returns 1 with a malloc'd text, or 0.
int FormatInstallLog(const char *destination, char **text, size_t *size);

// Whether the store holds a record of this release's installation.
int FindInstallLog(void);

// Writes the tables' entries under destination as the store's record of
// this release (with the release it came from), replacing the previous
// one in one step, then the person's copy in the release directory when
// it takes one. Returns 1 when the record was written.
int WriteInstallLog(const char *destination);

#endif
