// The engine's host tables of the runs without the main window: kvet.exe
// /S and /U, and the programs list's commands run by the copy kept in the
// store. What the window would show goes to the run's log file, the volume
// prompt gets the answer nobody is there to give, and the registry import
// is waited for and logged.
#ifndef KVET_SILENT_HOST_WIN_H
#define KVET_SILENT_HOST_WIN_H

#include "install/host.h"

// Opens the run's log file, appended to (created if needed); empty for no
// log. Returns 0 when it cannot be opened.
int StartSilentLog(const char *logFile);
void EndSilentLog(void);

// A run without a window or message box: its log lines, each prefixed
// with the local time, and its statuses go to the log file (if any).
Host SilentHost(void);

// The programs list's "uninstall" (the kept copy without /U): as
// SilentHost, but a box asks before anything is removed and another
// reports the end.
Host KeptCopyHost(void);

#endif
