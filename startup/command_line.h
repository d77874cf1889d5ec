// The switches of kvet.exe: without any the window opens as always; /S and
// /U run without a window, for deployment tools. Portable, so that the
// parsing is tested natively.
#ifndef KVET_COMMAND_LINE_H
#define KVET_COMMAND_LINE_H

#include <stddef.h>

#include "common/formats.h"
#include "install/uninstall.h"
#include "platform/platform.h"

#define CAPTION_USAGE "KVET Usage"

// The exit statuses of a run started with switches; the window exits 0.
// What each means is in ExitStatuses.
enum ExitStatus {
    EXIT_DONE,
    EXIT_FAILED,
    EXIT_USAGE,
    EXIT_CRITICAL,
    EXIT_LEFT_BEHIND,
    EXIT_NO_SPACE,
    EXIT_EARLIER_INSTALL,
    EXIT_NO_LOG,
    EXIT_NO_RECORD,
    EXIT_BUSY,
    EXIT_DAMAGED,
    EXIT_DIFFERS,
    EXIT_RUN_STATUSES, // a run ends with one of the statuses above
    // The process stopped on a fault, whatever it was doing
    // (startup/fault_exit_win.h); no run ends with it.
    EXIT_FAULT = 255
};
// The rows of the table: the run statuses, then EXIT_FAULT.
constexpr int EXIT_STATUS_COUNT = EXIT_RUN_STATUSES + 1;

struct ExitStatusInfo {
    ExitStatus Status;
    const char *Outcome; // the words of the /LOG= file's end line: "done", ...
    const char *Meaning; // what the usage and the README say of it
};

// In the order of the statuses; the usage, the /LOG= file's end line and
// the README's table all come from it.
extern const ExitStatusInfo ExitStatuses[EXIT_STATUS_COUNT];

// The end line's words for a status.
const char *ExitStatusOutcome(int status);

// The status of an uninstallation that ended with result, whichever copy
// of the program ran it.
int UninstallExitStatus(UninstallResult result);

// The usage box's text: the switches, then every exit status. Returns 1,
// or 0 when it does not fit size.
int FormatUsage(char *text, size_t size);

struct CommandLine {
    int Silent;         // /S: install without a window
    int Uninstall;      // /U: uninstall without a window, nothing else
    int Verify;         // /VERIFY: check the installation against its record, nothing else
    int DeleteArchives; // /DELETE: the "Delete processed archives" box ticked
    int Replace;        // /REPLACE: an earlier installation's log is replaced
    int ShowUsage;      // /?
    int HasDestination; // /D= was given (its path may still be empty)
    char Destination[KVET_TEXT_SIZE]; // as typed: the rest of the line
    char LogFile[KVET_PATH_SIZE];     // /LOG=, unquoted; empty without it
    // /REMOVE=: internal, not in the usage. The shared copy that a copy
    // kept in the store starts (startup/kept_copy_win.h) gets the
    // installation's identity and the handles it reports through.
    char Remove[KVET_TEXT_SIZE];
};

// Whether the run goes without a window (and so without message boxes).
inline int RunsWithoutWindow(const CommandLine *options)
{
    return options->Silent || options->Uninstall || options->Verify;
}

// Parses the command line after the program's name. Switches are
// case-insensitive and separated by blanks; /D= takes the rest of the line
// as it stands. Returns 1, or 0 with the first problem described in
// problem; the switches seen up to there (and past an unknown one) are set,
// so that a usage error of a run without a window shows no box.
int ParseCommandLine(const char *text, CommandLine *options, char *problem, size_t problemSize);

#endif
