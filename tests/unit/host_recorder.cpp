// The recorder's table of the engine's host functions.
#include "tests/unit/host_recorder.h"

// Every recording function below writes here, ignoring its context pointer.
HostRecorder Recorder;

void ResetRecorder()
{
    // Empties every list, drops OnBox and OnStatus, and restores Cancel and CommandStatus to their
    // defaults.
    Recorder = HostRecorder();
}

static void RecordStatus(void *, const char *text)
{
    // The text is stored before OnStatus runs, so the hook already finds it in Statuses.
    Recorder.Statuses.push_back(text);
    if (Recorder.OnStatus)
        Recorder.OnStatus(text);
}
static void RecordStep(void *, long position) { Recorder.ProgressSteps.push_back(position); }
static void RecordSet(void *, long position) { Recorder.ProgressSets.push_back(position); }
static void RecordCursor(void *, int wait) { Recorder.WaitCursor = wait; }
// Serves both OK/Cancel and Yes/No prompts. Cancel is read after OnBox, so a hook can set the
// answer for each box.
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
    // Nothing is run: the line is kept and the preset CommandStatus is returned.
    Recorder.Commands.push_back(commandLine);
    return Recorder.CommandStatus;
}

static void RecordLog(void *, const char *line) { Recorder.LogLines.push_back(line); }
static void RecordReport(void *, const char *text, const char *caption, int warning)
{
    Recorder.Reports.push_back(RecordedReport{text, caption, warning != 0});
}

Host RecorderHost()
{
    // Entries not replaced below keep DefaultHost's behaviour.
    Host host = DefaultHost();
    host.ShowStatus = RecordStatus;
    host.ProgressStep = RecordStep;
    host.SetProgress = RecordSet;
    host.SetWaitCursor = RecordCursor;
    host.AskOkCancel = RecordPrompt;
    host.AskYesNo = RecordPrompt;
    host.RunCommand = RecordCommand;
    host.Log = RecordLog;
    host.ShowReport = RecordReport;
    return host;
}
