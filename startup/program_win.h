// The program's start on Windows, shared by the window (main_win.cpp) and
// the run without one (silent_win.cpp).
#ifndef KVET_PROGRAM_WIN_H
#define KVET_PROGRAM_WIN_H

#include <stddef.h>

#include "startup/command_line.h"

// The folder kvet.exe is in, ending in a backslash. Returns 1, or 0 when
// its path does not fit.
int ProgramFolder(char *folder, size_t size);

// Start directory and settings, the unrar library beside the program and
// the entry tables, then the log of a run that died, made from its journal
// (*recovered tells whether there was one). Returns 1, or 0 with the
// critical error to report.
int StartEngine(char *error, size_t errorSize, int *recovered);
void StopEngine(void);

// Runs /S or /U in the folder of kvet.exe and returns the exit status
// (command_line.h). commandLine is logged as given.
int RunSilent(const CommandLine *options, const char *commandLine);

#endif
