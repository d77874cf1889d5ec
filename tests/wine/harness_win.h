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

// Files below DIR, in all its subdirectories; -1 when a path is too long.
long CountFiles(const char *dir);

#endif
