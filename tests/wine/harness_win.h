// Pieces shared by the programs that work the installer from outside its
// process under Wine (the end-to-end driver and the window benchmark).
#ifndef KVET_HARNESS_WIN_H
#define KVET_HARNESS_WIN_H

#include <windows.h>

#include <stdarg.h>
#include <stddef.h>

#define HARNESS_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Bounded formatting; false when the text does not fit (the buffer then
// holds a cut copy, good only for a message).
bool FitText(char *buffer, size_t size, const char *format, ...) HARNESS_PRINTF(3, 4);
bool FitTextV(char *buffer, size_t size, const char *format, va_list args);

bool Expired(DWORD start, DWORD timeout);

// The static control of a message box that holds its text.
static const int MESSAGE_BOX_TEXT_ID = 0xFFFF;

// A message sent to another process's window. It is answered only while
// that process pumps messages; the timeout keeps the caller from hanging on
// a stuck program.
bool AskWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result,
               DWORD timeout);

// The window's text, or "<no answer>".
void ReadWindowText(HWND window, char *text, size_t size, DWORD timeout);

bool OwnedBy(HWND window, DWORD processId);

// A visible dialog of the process other than EXCLUDE whose title starts
// with TITLE_PREFIX (any title when NULL) and is not exactly NOT_TITLE
// (when given).
HWND FindProcessDialog(DWORD processId, HWND exclude, const char *titlePrefix,
                       const char *notTitle);

// Posted, not sent: a button runs its command inside its own message
// handling, and a sent click would block the caller until the command ends.
void PressButton(HWND button);

// Waits until WINDOW is gone or hidden; false after TIMEOUT.
bool WaitWindowClosed(HWND window, DWORD timeout, DWORD poll);

// The main window's title for the release NAME, and the part of it before
// the name, which the title of every release starts with (from
// WINDOW_TITLE_FORMAT). False when it does not fit.
bool MainWindowTitle(char *title, size_t size, const char *name);
bool MainWindowTitlePrefix(char *prefix, size_t size);

// Starts the installer (INSTALLER_PROGRAM_NAME) in RELEASE_DIR, with
// RELEASE_DIR as its current directory. On failure ERROR holds the reason
// (ERROR_FILENAME_EXCED_RANGE for a path too long).
bool StartInstallerIn(const char *releaseDir, PROCESS_INFORMATION *process, DWORD *error);

// Presses Exit in MAIN (when it is still a window) and waits for the
// process; kills it if it will not end. Closes the process's handles.
// True when it ended by itself.
bool EndInstaller(PROCESS_INFORMATION *process, HWND main, DWORD timeout);

// Files below DIR, in all its subdirectories; -1 when a path is too long.
long CountFiles(const char *dir);

#endif
