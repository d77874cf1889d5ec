// The main window (Win32): its dialog procedure, and its table of the
// engine's host functions (host_win.cpp).
#ifndef KVET_MAIN_WINDOW_WIN_H
#define KVET_MAIN_WINDOW_WIN_H

#include <windows.h>

#include "install/host.h"

// What the window starts with besides the settings.
struct MainWindowStart {
    HICON Icon;                 // the class icon to install
    const char *Destination;    // the destination field's first text
    int DeleteArchives;         // /DELETE: the box starts ticked
    int Recovered;              // what start-up made of a run that died (enum Recovery)
};

// The dialog procedure of IDD_MAIN. The creation parameter points to a
// MainWindowStart.
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The engine's host functions for the window.
Host WindowHost(HWND window);
// Shows a text in the status field.
void ShowWindowStatus(HWND window, const char *text);
// Moves the progress bar and draws it at once.
void SetWindowProgress(HWND window, long position);
// The progress pacing and the cached bar start afresh with each run.
void ResetProgressPacing(void);

#endif
