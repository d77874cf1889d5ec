// See null_host.h.
#include "tests/null_host.h"

#include "common/state.h"
#include "common/text.h"
#include "install/host.h"

static char LastMessage[KVET_STATUS_SIZE + 64];

const char *NullHostLastMessage(void)
{
    return LastMessage;
}

void HostShowStatus(HostWindow) {}
void HostRepaintStatus(HostWindow) {}
void HostRepaintWindow(HostWindow) {}
void HostProgressStep(HostWindow, long) {}
void HostSetProgress(HostWindow, long) {}
void HostSetWaitCursor(int) {}
int HostDeleteArchivesTicked(HostWindow) { return 0; }
void HostMessage(HostWindow, const char *text, const char *caption)
{
    FormatText(LastMessage, sizeof LastMessage, "%s: %s", caption, text);
}
// Nobody can insert a disk: a volume prompt ends the run.
int HostAskOkCancel(HostWindow, const char *text, const char *caption)
{
    FormatText(LastMessage, sizeof LastMessage, "%s: %s", caption, text);
    return 0;
}
void HostEnableUninstall(HostWindow, int) {}
int HostRunCommand(const char *) { return 0; }
