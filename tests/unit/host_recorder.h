// A stand-in for the main window in native runs of the engine: it records
// what the engine shows and can act at a message box, as a person would.
#ifndef KVET_HOST_RECORDER_H
#define KVET_HOST_RECORDER_H

#include <functional>
#include <string>
#include <vector>

struct RecordedBox {
    std::string Text;
    std::string Caption;
    bool OkCancel; // a question with OK and Cancel, not a plain message
};

struct HostRecorder {
    std::vector<std::string> Statuses;   // every text shown in the status field
    std::vector<RecordedBox> Boxes;      // every message box, in order
    std::vector<long> ProgressSteps;     // positions passed per file
    std::vector<long> ProgressSets;      // final positions
    std::vector<std::string> Commands;   // command lines run
    int CommandStatus = 0;               // their exit status
    int UninstallEnabled = -1;           // last value set, -1 when never set
    int WaitCursor = 0;
    bool DeleteArchives = false;
    // The answer to an OK/Cancel question, read after OnBox has run.
    bool Cancel = false;
    // Called at each message box before it "closes", and at each status.
    std::function<void(const RecordedBox &)> OnBox;
    std::function<void(const std::string &)> OnStatus;
};

extern HostRecorder Recorder;
void ResetRecorder();

#endif
