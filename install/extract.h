// The extraction run: every entry of the archive set into the destination,
// with the volume prompt, the error reports and the installation log.
#ifndef KVET_EXTRACT_H
#define KVET_EXTRACT_H

#include <stddef.h>

#include "install/host.h"

// How a run ended.
enum RunOutcome {
    RUN_FAILED = 0,                // reported in the status field and a box (a
                                   // cancelled volume prompt in the status only)
    RUN_INSTALLED = 1,             // the whole set, its log written
    RUN_INSTALLED_WITHOUT_LOG = 2, // the whole set, but no place took its log
};

// Extracts the set that starts at archivePath into destinationPath; the
// log of whatever was extracted is written whatever ends the run.
int RunInstall(HostWindow window, const char *archivePath, const char *destinationPath);

// The message for an open result (empty when there is none to show).
void OpenErrorMessage(int code, const char *archivePath, char *text, size_t size);
// The message for an extraction result.
void ExtractErrorMessage(int code, char *text, size_t size);

#endif
