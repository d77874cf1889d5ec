// Continuing an interrupted installation: whether the release's record is
// of one into a destination, the record a continuing run starts from, the
// files of it it keeps, and the volume it opens the set at.
#ifndef KVET_RESUME_H
#define KVET_RESUME_H

#include <stddef.h>

#include "install/entry_tables.h"

// The question both front ends ask before a run into such a destination:
// the destination, the files completed and the files expected.
#define CONTINUE_QUESTION "The installation into %s stopped after %ld of %ld files. Continue it?"

// Whether the release's record (LogPath) is whole and of an installation
// into the same place as destination that stopped before the end: 1 with
// the files it completed, 0 otherwise.
int InterruptedInstallation(const char *destination, long *completed);

// The release's record whole into record (started empty): its files with
// their marks and its folders in the order the run made them, the
// originals moved aside, the folders made at or above the destination and
// what it completed. Returns 1, or 0 when it cannot be read or memory ran
// out.
int ReadInterruptedRecord(InstallRecord *record);

// Readies a record read so for the run that continues it, under
// destination: a file that no longer is what the run wrote (the one being
// written when it stopped among them) leaves the record, and goes from the
// disk when a file or a link stands there, to be extracted again; an
// original whose move never happened (the run was killed between naming
// and moving it) leaves it too. Returns the next free number in the aside
// folder.
long KeepWhatStillMatches(InstallRecord *record, const char *destination);

// The first volume of the set whose first volume is firstName that is in
// folder, as a full path into path (size bytes): the volumes before it
// were processed and deleted. Returns 1, or 0 when there is none.
int FirstVolumeThere(const char *folder, const char *firstName, char *path, size_t size);

#endif
