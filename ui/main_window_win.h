// The main window (Win32): its dialog procedure, and the window side of the
// engine's host functions (host_win.cpp).
#ifndef KVET_MAIN_WINDOW_WIN_H
#define KVET_MAIN_WINDOW_WIN_H

#include <windows.h>

// The dialog procedure of IDD_MAIN. The creation parameter is the class
// icon to install (an HICON).
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The progress pacing and the cached controls of a run start afresh with
// each Install command.
void ResetProgressPacing(void);

#endif
