// The recorder's table of the engine's host functions.
#include "tests/unit/host_recorder.h"

HostRecorder Recorder;

void ResetRecorder()
{
    Recorder = HostRecorder();
}

static void RecordStatus(void *, const char *text)
{
    Recorder.Statuses.push_back(text);
    if (Recorder.OnStatus)
        Recorder.OnStatus(text);
}
static void RecordNothing(void *) {}
static void RecordStep(void *, long position) { Recorder.ProgressSteps.push_back(position); }
static void RecordSet(void *, long position) { Recorder.ProgressSets.push_back(position); }
static void RecordCursor(void *, int wait) { Recorder.WaitCursor = wait; }
static int RecordPrompt(void *, const char *text, const char *caption)
{
    RecordedBox box{text, caption};
    Recorder.Boxes.push_back(box);
    if (Recorder.OnBox)
        Recorder.OnBox(box);
    return !Recorder.Cancel;
}
static int RecordCommand(void *, const char *commandLine)
{
    Recorder.Commands.push_back(commandLine);
    return Recorder.CommandStatus;
}

Host RecorderHost()
{
    Host host = {NULL,         RecordStatus, RecordNothing, RecordNothing, RecordStep,
                 RecordSet,    RecordCursor, RecordPrompt,  RecordCommand};
    return host;
}
