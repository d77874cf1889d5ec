// The program's own services on Windows, shared by the window's start
// (main_win.cpp) and the run without one (silent_win.cpp): where kvet.exe
// is, where unrar.dll is loaded from, and the start of the engine.
#ifndef KVET_PROGRAM_WIN_H
#define KVET_PROGRAM_WIN_H

#include <stddef.h>

// Before anything is loaded: libraries come from the system directory or
// by full path only.
void RestrictLibrarySearch(void);

// The folder kvet.exe is in, ending in a backslash. Returns 1, or 0 when
// its path does not fit.
int ProgramFolder(char *folder, size_t size);

// Start directory and settings, the unrar library beside the program,
// then the log of a run that died, made from its journal
// (*recovered tells whether there was one). Returns 1, or 0 with the
// critical error to report.
int StartEngine(char *error, size_t errorSize, int *recovered);
void StopEngine(void);

#endif
