// The uninstaller: removes what Install.log records.
#ifndef KVET_UNINSTALL_H
#define KVET_UNINSTALL_H

#include "install/host.h"

// Deletes the files and removes the directories the log at LogPath names
// under its "BaseDir", deepest directories first. A file already gone
// counts as removed; a directory that still holds files the log does not
// name is kept without complaint. When everything went, the log is deleted,
// the status reads "Successfully Uninstalled!" and the Uninstall button is
// disabled. When recorded items could not be removed (in use, access
// denied), the status and a box count them and name the first, the log is
// rewritten to hold only what remains (kept directories too) and Uninstall
// stays enabled for another try. Either way the bar returns to 0 and the
// entry counters end at -1. Names that are not plain relative paths, and
// every entry of a log without a destination, are left alone. A log this
// computer did not write (install/trust.h), checked again here, is not
// acted on at all: the status says so and Uninstall is disabled.
void RunUninstall(HostWindow window);

#endif
