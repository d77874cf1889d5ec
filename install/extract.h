// The extraction run: every entry of the archive set into the destination,
// with the volume prompt, the error reports and the installation log.
#ifndef KVET_EXTRACT_H
#define KVET_EXTRACT_H

#include <stddef.h>

#include "install/host.h"

#define CAPTION_UNRAR_ERROR "KVET UnRar Error"
#define CAPTION_UNRAR_NOTIFY "KVET UnRar Notify"

// Extracts the set that starts at archivePath into destinationPath. Returns
// 1 when the set was worked through to its end, 0 after any error (which has
// then been reported in the status field and a message box).
int RunInstall(HostWindow window, const char *archivePath, const char *destinationPath);

// The message for an open result (empty when there is none to show).
void OpenErrorMessage(int code, const char *archivePath, char *text, size_t size);
// The message for an extraction result, and whether the log is written
// before it is shown.
void ExtractErrorMessage(int code, char *text, size_t size, int *writesLog);

#endif
