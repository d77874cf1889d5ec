// The uninstaller: removes what Install.log records.
#ifndef KVET_UNINSTALL_H
#define KVET_UNINSTALL_H

#include "common/state.h"

enum UninstallResult {
    UNINSTALL_DONE,        // everything recorded is gone, and the log with it
    UNINSTALL_LEFT_BEHIND, // items could not be removed: the log keeps them
    UNINSTALL_UNTRUSTED,   // a log this computer did not write: nothing done
    UNINSTALL_REFUSED,     // the log's folder is protected: nothing done
};

struct UninstallOutcome {
    UninstallResult Result;
    long ItemsLeft;
    char Text[KVET_STATUS_SIZE]; // what the status says of it
};

// Deletes the files and removes the directories the log at LogPath names
// under its "BaseDir", deepest directories first. A file already gone
// counts as removed; a directory that still holds files the log does not
// name is kept without complaint. When everything went, the log is deleted
// ("Successfully Uninstalled!"). When recorded items could not be removed
// (in use, access denied), the text counts them and names the first, and
// the log is rewritten to hold only what remains (kept directories too),
// for another try. Names that are not plain relative paths, and every
// entry of a log without a destination, are left alone. A log this
// computer did not write (install/trust.h), checked again here, and a log
// whose destination is a protected folder are not acted on at all.
UninstallOutcome RunUninstall(void);

#endif
