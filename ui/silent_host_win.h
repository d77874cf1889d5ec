// The engine's host functions when no window exists (kvet.exe /S or /U):
// what the window would show goes to the run's log file, the questions
// get the answer nobody is there to give, and the registry import is
// waited for. The window's host functions (host_win.cpp) forward here
// while a run without a window is on, so that one set of host functions
// serves both.
#ifndef KVET_SILENT_HOST_WIN_H
#define KVET_SILENT_HOST_WIN_H

#include "common/text.h"

// Starts the run without a window: from now on every host function comes
// here. logFile is appended to (created if needed); empty for no log.
// Returns 0 when the log file cannot be opened.
int StartSilentHost(const char *logFile, int deleteArchives);
void EndSilentHost(void);
int SilentHostActive(void);

// Appends one line, prefixed with the local time, to the log (if any).
void SilentLog(const char *format, ...) KVET_PRINTF(1, 2);

// What the run left to read: whether the engine last offered Uninstall (a
// log still has work to do).
int SilentUninstallOffered(void);

// The host functions as the silent run answers them.
void SilentShowStatus(void);
void SilentMessage(const char *text, const char *caption);
int SilentAskOkCancel(const char *text, const char *caption);
int SilentDeleteArchivesTicked(void);
void SilentEnableUninstall(int enabled);

#endif
