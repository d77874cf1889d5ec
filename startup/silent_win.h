// kvet.exe /S and /U: the installation or the uninstallation without a
// window, for deployment tools.
#ifndef KVET_SILENT_WIN_H
#define KVET_SILENT_WIN_H

#include "startup/command_line.h"

// Runs /S or /U in the folder of kvet.exe and returns the exit status
// (command_line.h). commandLine is logged as given.
int RunSilent(const CommandLine *options, const char *commandLine);

#endif
