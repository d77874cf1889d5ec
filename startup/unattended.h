// What kvet.exe decides when it runs without its main window: /S, /U and
// the copy kept in the store (the programs list's commands): which steps
// run, which refusal stops them, the lines of the run's log and the exit
// status. Everything reaches the person through the host table
// (install/host.h): the log lines, and for the kept copy its question and
// its report. Portable, so that it is tested natively; the _win files only
// wire the process: the current directory, the /LOG= file, the pipes.
#ifndef KVET_UNATTENDED_H
#define KVET_UNATTENDED_H

#include "install/host.h"
#include "startup/command_line.h"

// Brings the release up as the window's start does (the folder of kvet.exe
// made current, settings, unrar.dll, the engine), logging through host.
// Returns 1 when the run can go on.
typedef int (*ReleaseStart)(const Host *host);

// What a start logs: the critical error that stopped it (returns 0), or
// the release folder and, when there was one, the run it recovered.
int LogStartFailure(const Host *host, const char *error);
void LogReleaseStarted(const Host *host, int recovered);

// /S or /U: the start line (commandLine as given), the release brought up
// by start, the run, and the end line with the exit status, which it
// returns (command_line.h). A /D= path is made full before start changes
// the current directory: it is the caller's.
int RunUnattended(const Host *host, const CommandLine *options, const char *commandLine,
                  ReleaseStart start);

// Why a copy kept in the store refuses these switches, or NULL: it only
// uninstalls.
const char *KeptCopyRefusal(const CommandLine *options);

// The programs list's uninstall, by the shared copy, with StoreFolder and
// LogPath naming the installation of identity: the start line, a dead
// run's journal made the record, the question (without /U), the removal,
// its report (the log line and the host's report box) and the end line.
// Returns the exit status, the /U one.
int RunKeptRemoval(const Host *host, const CommandLine *options, const char *identity);

#endif
