// The painted title bar of the main window (Win32): press and release,
// drag steps, and clicks on its three painted buttons.
#ifndef KVET_TITLE_BAR_WIN_H
#define KVET_TITLE_BAR_WIN_H

#include <windows.h>

// The main window's timer that follows the cursor while a drag lasts.
#define TIMER_DRAG 1

BOOL TitleBarCursorQuery(HWND window, WPARAM wParam, LPARAM lParam);
void TitleBarDragStep(HWND window);
void TitleBarClick(HWND window);

// The window's small system menu (Minimise, Close), opened from the
// keyboard with Alt+Space: the painted buttons' counterpart.
void TitleBarSystemMenu(HWND window);

#endif
