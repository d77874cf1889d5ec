// The uninstaller: removes what Install.log records.
#ifndef KVET_UNINSTALL_H
#define KVET_UNINSTALL_H

#include "install/host.h"

// Deletes the files and removes the directories the log at LogPath names
// under its "BaseDir", deepest directories first, then the log itself;
// shows "Successfully Uninstalled!", returns the bar to 0 and disables the
// Uninstall button. Names that are not plain relative paths, and every
// entry of a log without a destination, are left alone.
void RunUninstall(HostWindow window);

#endif
