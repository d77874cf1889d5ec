// The installation's entry in the current user's list of installed
// programs, where people look for Uninstall and deployment tools for the
// quiet uninstall command. The entry lives from the moment a run has its
// journal (before its first file is written) until Uninstall removed
// everything; its commands run the copy of the installer kept in the
// release's folder of the store, so they need no release. The values and
// when they are written are here; the registry is the platform's.
#ifndef KVET_PROGRAMS_LIST_H
#define KVET_PROGRAMS_LIST_H

#include <stddef.h>

// The entry's key (under HKEY_CURRENT_USER) for an installation's folder
// of the store: the list's key, then the prefix and the first digits of the
// release's identity, and an earlier installation's "-N", from the folder's
// name. Returns 1, or 0.
int ProgramEntryKey(const char *storeFolder, char *key, size_t size);

// Whether folder (a program's folder, a separator at its end or not) is an
// installation's folder of the store; identity (INSTALLATION_NAME_SIZE
// bytes) gets its name.
int StoreIdentityOf(const char *folder, char *identity);

// Whether an installation's folder of the store (StoreFolder) holds an
// installation: a record, or the journal of a run that may have written
// something.
int FolderHoldsInstallation(const char *folder);
int StoreHoldsInstallation(void);

// A run that has its journal, before its first file: the installer's own
// file is kept in StoreFolder and the entry written with every value, its
// size 0. Returns 1 when both were; the run goes on either way, since the
// record alone keeps the installation removable.
int ListInstallation(const char *releaseName, const char *destination);

// The end of a run that listed its installation: the size of what it
// installed (bytes, shown in KB) when the store holds the installation;
// the entry and the kept copy go when the run left nothing to remove.
void EndListedRun(unsigned long long bytesInstalled);

// Once Uninstall removed everything: the kept copy, the lock file, the
// installation's folder of the store when nothing else is in it, and the
// entry.
void UnlistInstallation(const char *folder);

// The entry of the installation recorded in folder (of the store) put
// right from its record: the values KVET owns written again (a release's
// registry file may have changed them), a missing entry made whole (its
// size counted from the recorded files on disk) and a missing kept copy
// copied again. Returns 1 when an entry or a kept copy was made.
int RelistInstallation(const char *folder);

#endif
