// The release-notes viewer and the About box (Win32), both modal to the
// main window.
#ifndef KVET_SIDE_WINDOWS_WIN_H
#define KVET_SIDE_WINDOWS_WIN_H

#include <windows.h>

void ShowReleaseNotes(HWND owner);
void ShowAbout(HWND owner);

#endif
