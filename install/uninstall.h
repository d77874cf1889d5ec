// The uninstaller: removes what Install.log records.
#ifndef KVET_UNINSTALL_H
#define KVET_UNINSTALL_H

#include "common/state.h"

enum UninstallResult {
    UNINSTALL_DONE,        // everything recorded is gone, and the log with it
    UNINSTALL_LEFT_BEHIND, // items could not be removed: the log keeps them
    UNINSTALL_REFUSED,     // the record's folder is protected: nothing done
    UNINSTALL_BUSY,        // another run holds the release or its folder: nothing done
};

struct UninstallOutcome {
    UninstallResult Result;
    long ItemsLeft;
    char Text[KVET_STATUS_SIZE]; // what the status says of it
};

// Deletes the files and removes the directories the store's record at
// LogPath names under its "BaseDir", deepest directories first, holding
// the locks of the release and of that folder. A file already gone counts
// as removed; a directory that still holds files the record does not name
// is kept without complaint. When everything went, the record goes, with
// the release's copy of it when that is unchanged ("Successfully
// Uninstalled!"). When recorded items could not be removed (in use, access
// denied), the text counts them and names the first, and the record is
// rewritten to hold only what remains (kept directories too), for another
// try. Names that are not plain relative paths, and every entry of a
// record without a destination, are left alone; a record whose
// destination is a protected folder is not acted on at all.
UninstallOutcome RunUninstall(void);

#endif
