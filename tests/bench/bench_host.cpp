// The engine's window functions for benchmarks: they do nothing, so the
// figures are the engine's own.
#include <stdio.h>

#include "install/host.h"

void HostShowStatus(HostWindow) {}
void HostRepaintStatus(HostWindow) {}
void HostRepaintWindow(HostWindow) {}
void HostProgressStep(HostWindow, long) {}
void HostSetProgress(HostWindow, long) {}
void HostSetWaitCursor(int) {}
int HostDeleteArchivesTicked(HostWindow) { return 0; }
void HostMessage(HostWindow, const char *text, const char *caption)
{
    fprintf(stderr, "%s: %s\n", caption, text);
}
void HostEnableUninstall(HostWindow, int) {}
void HostStartCommand(const char *) {}
