// What the installation engine needs of the front end it runs under: the
// status field, the progress bar, the cursor, the volume prompt, repaints
// and running the registry import; and what the commands that drive it
// (the runs without the main window, start-up/unattended.h) need besides:
// the run's log and the box that reports its end. The window, the runs
// without a window and the native tests each fill one table of these,
// slot by slot by name, on top of DefaultHost; the engine calls through it
// and never asks which front end it serves. What a run or an
// uninstallation ends with comes back as its outcome, and the front end
// decides what to show of it.
#ifndef KVET_HOST_H
#define KVET_HOST_H

#include "common/text.h"

// The captions of the message boxes the front ends show for the engine:
// failures of a run, the volume prompt, and everything else it tells.
#define CAPTION_UNRAR_ERROR "KVET UnRar Error"
#define CAPTION_UNRAR_NOTIFY "KVET UnRar Notify"
#define CAPTION_NOTIFY "KVET Notify"

// The status while nothing is going on: the window's at start, and once
// another run has ended.
#define READY_MESSAGE "Ok"
// What the status and the log say of a run that installed the whole set.
#define INSTALLED_MESSAGE "Successfully installed!"

struct Host {
    // The front end's own handle (the main window), handed back to each call.
    void *Window;
    // Shows a text in the status field.
    void (*ShowStatus)(void *window, const char *text);
    // Repaints the status field, or the whole window, at once.
    void (*RepaintStatus)(void *window);
    void (*RepaintWindow)(void *window);
    // Moves the progress bar. A step during a run may be drawn later, when
    // drawing it would show; a final position is always drawn at once.
    void (*ProgressStep)(void *window, long position);
    void (*SetProgress)(void *window, long position);
    // The wait cursor during a run, the arrow otherwise.
    void (*SetWaitCursor)(void *window, int wait);
    // A question box with OK (the default) and Cancel: 1 for OK, 0 otherwise.
    int (*AskOkCancel)(void *window, const char *text, const char *caption);
    // A question box with Yes and No (the default): 1 for Yes, 0 otherwise.
    int (*AskYesNo)(void *window, const char *text, const char *caption);
    // Runs a command line without a window and waits for it (the registry
    // import): its exit status, or -1 when it could not be started.
    int (*RunCommand)(void *window, const char *commandLine);
    // Appends one line to the run's log (the /LOG= file).
    void (*Log)(void *window, const char *line);
    // The box that reports how a command ended, with OK; warning when it
    // did not end as asked.
    void (*ShowReport)(void *window, const char *text, const char *caption, int warning);
};

// A table whose every slot does nothing: no status, repaint, progress,
// cursor, log line or report; the volume prompt answers Cancel (nobody can
// insert a disk), a question No, and a command cannot be started (-1). Front ends fill
// the slots they act on over it.
Host DefaultHost(void);

// Formats one line and hands it to the host's log. A line too long for its
// buffer is logged as such, never cut.
void HostLog(const Host *host, const char *format, ...) KVET_PRINTF(2, 3);

#endif
