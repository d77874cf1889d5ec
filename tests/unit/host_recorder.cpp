// The recorder's side of the engine's window functions.
#include "tests/unit/host_recorder.h"

#include "common/state.h"
#include "install/host.h"

HostRecorder Recorder;

void ResetRecorder()
{
    Recorder = HostRecorder();
}

void HostShowStatus(HostWindow)
{
    Recorder.Statuses.push_back(StatusText);
    if (Recorder.OnStatus)
        Recorder.OnStatus(StatusText);
}
void HostRepaintStatus(HostWindow) {}
void HostRepaintWindow(HostWindow) {}
void HostProgressStep(HostWindow, long position) { Recorder.ProgressSteps.push_back(position); }
void HostSetProgress(HostWindow, long position) { Recorder.ProgressSets.push_back(position); }
void HostSetWaitCursor(int wait) { Recorder.WaitCursor = wait; }
int HostDeleteArchivesTicked(HostWindow) { return Recorder.DeleteArchives; }
void HostMessage(HostWindow, const char *text, const char *caption)
{
    RecordedBox box{text, caption, false};
    Recorder.Boxes.push_back(box);
    if (Recorder.OnBox)
        Recorder.OnBox(box);
}
int HostAskOkCancel(HostWindow, const char *text, const char *caption)
{
    RecordedBox box{text, caption, true};
    Recorder.Boxes.push_back(box);
    if (Recorder.OnBox)
        Recorder.OnBox(box);
    return !Recorder.Cancel;
}
void HostEnableUninstall(HostWindow, int enabled) { Recorder.UninstallEnabled = enabled; }
int HostRunCommand(const char *commandLine)
{
    Recorder.Commands.push_back(commandLine);
    return Recorder.CommandStatus;
}
