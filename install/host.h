// What the installation engine needs of the window it runs under: the
// status field, the progress bar, message boxes, the cursor, the "Delete
// processed archives" box and repaints. The main window implements these on
// Windows; the native tests implement them with a recorder.
#ifndef KVET_HOST_H
#define KVET_HOST_H

typedef void *HostWindow;

// The captions of the engine's message boxes: failures of a run, the volume
// prompt, and everything else it tells the user.
#define CAPTION_UNRAR_ERROR "KVET UnRar Error"
#define CAPTION_UNRAR_NOTIFY "KVET UnRar Notify"
#define CAPTION_NOTIFY "KVET Notify"

// Shows StatusText in the status field.
void HostShowStatus(HostWindow window);
// Repaints the status field, or the whole window, at once.
void HostRepaintStatus(HostWindow window);
void HostRepaintWindow(HostWindow window);
// Moves the progress bar. A step during a run may be drawn later, when
// drawing it would show; a final position is always drawn at once.
void HostProgressStep(HostWindow window, long position);
void HostSetProgress(HostWindow window, long position);
// The wait cursor during a run, the arrow otherwise.
void HostSetWaitCursor(int wait);
int HostDeleteArchivesTicked(HostWindow window);
// A message box owned by the window, with an OK button only.
void HostMessage(HostWindow window, const char *text, const char *caption);
// A question box with OK (the default) and Cancel: 1 for OK, 0 otherwise.
int HostAskOkCancel(HostWindow window, const char *text, const char *caption);
void HostEnableUninstall(HostWindow window, int enabled);
// Runs a command line without a window and waits for it (the registry
// import): its exit status, or -1 when it could not be started.
int HostRunCommand(const char *commandLine);

#endif
