// The main window (Win32): its dialog procedure, and the window side of the
// engine's host functions (host_win.cpp).
#ifndef KVET_MAIN_WINDOW_WIN_H
#define KVET_MAIN_WINDOW_WIN_H

#include <windows.h>

// What the window starts with besides the settings (the command line's
// /D= is already in SetupSettings.DestinationPath).
struct MainWindowStart {
    HICON Icon;         // the class icon to install
    int DeleteArchives; // /DELETE: the box starts ticked
    int Recovered;      // start-up made the log of a run that died
};

// The dialog procedure of IDD_MAIN. The creation parameter points to a
// MainWindowStart.
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The progress pacing and the cached controls of a run start afresh with
// each Install command.
void ResetProgressPacing(void);

#endif
