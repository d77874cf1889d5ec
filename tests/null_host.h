// The engine's host functions doing nothing (the table's defaults,
// install/host.h), for the programs that run the engine without a window:
// the benchmark, whose figures must be the engine's own, and the fuzz
// targets, which must not be slowed by output. A volume prompt answers
// Cancel: nobody can insert a disk.
#ifndef KVET_NULL_HOST_H
#define KVET_NULL_HOST_H

#include "install/host.h"
#include "install/uninstall.h"

Host NullHost(void);

// Uninstalls the release whose store folder is set up, through NullHost.
UninstallOutcome NullUninstall(void);

#endif
