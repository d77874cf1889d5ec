// The main window and the windows and sounds that hang off it (Win32).
#ifndef KVET_MAIN_WINDOW_WIN_H
#define KVET_MAIN_WINDOW_WIN_H

#include <windows.h>

extern HINSTANCE Instance;
extern HICON AppIcon;

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Destination field and free space.
void ShowSpaceAtStart(HWND window);
void CheckDestinationSpace(HWND window);

// Title bar: press and release, drag steps, clicks on the painted buttons.
#define TIMER_DRAG 1
struct TitleDragState {
    POINT DragOffset;
    RECT DragRect;
};
extern TitleDragState TitleDrag;
BOOL TitleBarCursorQuery(HWND window, WPARAM wParam, LPARAM lParam);
void TitleBarDragStep(HWND window);
void TitleBarClick(HWND window);

// Release-notes viewer and About box.
INT_PTR CALLBACK NfoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowReleaseNotes(HWND window);
void ShowAbout(HWND window);

// Background music.
extern MCIDEVICEID MusicDevice;
int StartMusic(const char *path, HWND window);
void StopMusic(void);
void OnMusicNotify(void);

// The progress pacing of a run starts afresh with each Install command.
void ResetProgressPacing(void);

#endif
