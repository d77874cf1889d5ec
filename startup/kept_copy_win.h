// kvet.exe kept in a release's folder of the store: the programs list's
// commands. It needs no release, settings, unrar.dll, music or window. A
// running program cannot delete its own file, so the kept copy removes
// nothing itself: it copies itself to the one shared copy per user
// (REMOVER_PROGRAM_NAME in KVET's own folder), starts it with /REMOVE=
// and reports its exit status. The shared copy recovers an interrupted
// run, removes the installation, reports to the kept copy, waits for it
// to end and then deletes the kept copy and the store's folder.
#ifndef KVET_KEPT_COPY_WIN_H
#define KVET_KEPT_COPY_WIN_H

#include "startup/command_line.h"

// Whether this program is a copy kept in a release's folder of the store
// that holds an installation; identity (INSTALLATION_NAME_SIZE bytes) gets the folder's name.
int KeptInStore(char *identity);

// The kept copy's run: with /U silent (the /U exit statuses, /LOG=),
// otherwise a box asks first and another reports. Returns the exit status.
int RunKeptCopy(const CommandLine *options, const char *identity);

// The shared copy's run, for /REMOVE=. Returns the exit status.
int RunRemover(const CommandLine *options);

#endif
