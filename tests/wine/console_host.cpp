// The engine's window functions for a console run under Wine: statuses and
// boxes are printed, and the volume prompt can be answered by moving a
// missing volume into place (as a person inserting the disk would).
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "common/state.h"
#include "install/extract.h"
#include "install/host.h"

const char *ConsoleVolumeFrom; // where the missing volume waits
const char *ConsoleVolumeTo;
int ConsolePrompts;
int ConsoleBoxes;
int ConsoleQuiet;

void HostShowStatus(HostWindow)
{
    static char last[KVET_STATUS_SIZE];
    if (!ConsoleQuiet && strcmp(last, StatusText) != 0)
        printf("status: %s\n", StatusText);
    memcpy(last, StatusText, sizeof last);
}
void HostRepaintStatus(HostWindow) {}
void HostRepaintWindow(HostWindow) {}
void HostProgressStep(HostWindow, long) {}
void HostSetProgress(HostWindow, long position) { printf("progress: %ld\n", position); }
void HostSetWaitCursor(int) {}
int HostDeleteArchivesTicked(HostWindow) { return 0; }
void HostMessage(HostWindow, const char *text, const char *caption)
{
    printf("box [%s]: %s\n", caption, text);
    ConsoleBoxes++;
}
// The volume prompt: OK once the volume is in place, Cancel when there is
// none to put there (nobody else will).
int HostAskOkCancel(HostWindow, const char *text, const char *caption)
{
    printf("question [%s]: %s\n", caption, text);
    ConsoleBoxes++;
    if (strcmp(caption, CAPTION_UNRAR_NOTIFY) != 0)
        return 1;
    ConsolePrompts++;
    if (ConsoleVolumeFrom && MoveFileA(ConsoleVolumeFrom, ConsoleVolumeTo))
        return 1;
    printf("cannot put the volume in place: cancel\n");
    return 0;
}
void HostEnableUninstall(HostWindow, int) {}
int HostRunCommand(const char *commandLine)
{
    printf("command: %s\n", commandLine);
    return 0;
}
