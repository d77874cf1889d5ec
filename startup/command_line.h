// The switches of kvet.exe: without any the window opens as always; /S and
// /U run without a window, for deployment tools. Portable, so that the
// parsing is tested natively.
#ifndef KVET_COMMAND_LINE_H
#define KVET_COMMAND_LINE_H

#include <stddef.h>

#include "common/formats.h"
#include "platform/platform.h"

#define CAPTION_USAGE "KVET Usage"

// The exit statuses of a run started with switches; the window exits 0.
enum ExitStatus {
    EXIT_DONE = 0,
    EXIT_FAILED = 1,         // extraction error, incomplete set, refused entry, refused
                             // or empty destination, missing volume, registry import
    EXIT_USAGE = 2,          // unknown or misused switch, log file that cannot be opened
    EXIT_CRITICAL = 3,       // settings file or unrar library unusable
    EXIT_LEFT_BEHIND = 4,    // uninstall could not remove everything
    EXIT_NO_SPACE = 5,       // not enough free space at the destination
    EXIT_EARLIER_INSTALL = 6, // an installation log exists (run /U or pass /REPLACE)
    EXIT_NO_LOG = 7,         // /U found no installation log to act on
    EXIT_INSTALLED_WITHOUT_LOG = 8,
};

// What the usage box says: the switches and the exit statuses.
extern const char CommandLineUsage[];

struct CommandLine {
    int Silent;         // /S: install without a window
    int Uninstall;      // /U: uninstall without a window, nothing else
    int DeleteArchives; // /DELETE: the "Delete processed archives" box ticked
    int Replace;        // /REPLACE: an earlier installation's log is replaced
    int ShowUsage;      // /?
    int HasDestination; // /D= was given (its path may still be empty)
    char Destination[KVET_TEXT_SIZE]; // as typed: the rest of the line
    char LogFile[KVET_PATH_SIZE];     // /LOG=, unquoted; empty without it
};

// Whether the run goes without a window (and so without message boxes).
inline int RunsWithoutWindow(const CommandLine *options)
{
    return options->Silent || options->Uninstall;
}

// Parses the command line after the program's name. Switches are
// case-insensitive and separated by blanks; /D= takes the rest of the line
// as it stands. Returns 1, or 0 with the first problem described in
// problem; the switches seen up to there (and past an unknown one) are set,
// so that a usage error of a run without a window shows no box.
int ParseCommandLine(const char *text, CommandLine *options, char *problem, size_t problemSize);

#endif
