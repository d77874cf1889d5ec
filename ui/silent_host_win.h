// The engine's host functions when no window exists (kvet.exe /S or /U):
// what the window would show goes to the run's log file, the volume prompt
// gets the answer nobody is there to give, and the registry import is
// waited for and logged.
#ifndef KVET_SILENT_HOST_WIN_H
#define KVET_SILENT_HOST_WIN_H

#include "common/text.h"
#include "install/host.h"

// Opens the run's log file, appended to (created if needed); empty for no
// log. Returns 0 when it cannot be opened.
int StartSilentLog(const char *logFile);
void EndSilentLog(void);

// Appends one line, prefixed with the local time, to the log (if any).
void SilentLog(const char *format, ...) KVET_PRINTF(1, 2);

// The engine's host functions for a run without a window.
Host SilentHost(void);

#endif
