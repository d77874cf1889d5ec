// A stand-in for the main window in native runs of the engine and of the
// commands without it: a host table that records what the engine shows
// and the log lines and reports of the commands, and can act at the
// volume prompt or the question, as a person would.
#ifndef KVET_HOST_RECORDER_H
#define KVET_HOST_RECORDER_H

#include <functional>
#include <string>
#include <vector>

#include "install/host.h"

struct RecordedBox {
    std::string Text;
    std::string Caption;
};

struct RecordedReport {
    std::string Text;
    std::string Caption;
    bool Warning;
};

struct HostRecorder {
    std::vector<std::string> Statuses;   // every text shown in the status field
    std::vector<RecordedBox> Boxes;      // every volume prompt or question (OK/Cancel or
                                         // Yes/No), in order
    std::vector<RecordedReport> Reports; // every box reporting an end
    std::vector<std::string> LogLines;   // every line of the run's log
    std::vector<long> ProgressSteps;     // positions passed per file
    std::vector<long> ProgressSets;      // final positions
    std::vector<std::string> Commands;   // command lines run
    int CommandStatus = 0;               // their exit status
    int WaitCursor = 0;
    bool DeleteArchives = false;         // the run's option, as the box would be ticked
    // The answer to the prompt (Cancel, or No), read after OnBox has run.
    bool Cancel = false;
    // Called at each prompt before it "closes", and at each status.
    std::function<void(const RecordedBox &)> OnBox;
    std::function<void(const std::string &)> OnStatus;
};

extern HostRecorder Recorder;
void ResetRecorder();
// The host table that records into Recorder.
Host RecorderHost();

#endif
