// What the installation engine needs of the front end it runs under: the
// status field, the progress bar, the cursor, the volume prompt, repaints
// and running the registry import. The window, the run without a window
// and the native tests each fill one table of these; the engine calls
// through it and never asks which front end it serves. What a run or an
// uninstallation ends with comes back as its outcome, and the front end
// decides what to show of it.
#ifndef KVET_HOST_H
#define KVET_HOST_H

// The captions of the message boxes the front ends show for the engine:
// failures of a run, the volume prompt, and everything else it tells.
#define CAPTION_UNRAR_ERROR "KVET UnRar Error"
#define CAPTION_UNRAR_NOTIFY "KVET UnRar Notify"
#define CAPTION_NOTIFY "KVET Notify"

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
    // Runs a command line without a window and waits for it (the registry
    // import): its exit status, or -1 when it could not be started.
    int (*RunCommand)(void *window, const char *commandLine);
};

#endif
