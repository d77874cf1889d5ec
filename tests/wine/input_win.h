// The driver's side of the installer's window: reading and writing its
// controls through sent messages, real input (keys, the cursor, the left
// button), and the waits that tell when the installer has taken something
// in: a window or box that appears, input that has been handled.
#ifndef KVET_INPUT_WIN_H
#define KVET_INPUT_WIN_H

#include <windows.h>

#include <stddef.h>

#include "tests/wine/harness_win.h"

// Generous: a fresh Wine prefix and a cold start can take many seconds.
static const DWORD WINDOW_TIMEOUT_MS = 90000;
static const DWORD REPLY_TIMEOUT_MS = 30000;
static const DWORD POLL_MS = 50;

struct Session {
    PROCESS_INFORMATION Process;
    HWND Main;
};

// The installer changes some state (enabled flags, for one) a moment after
// the event the driver saw, without a message to wait on: such reads poll.
template <typename Condition> bool WaitUntil(DWORD timeout, Condition condition)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        if (Expired(start, timeout))
            return false;
        Sleep(POLL_MS);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The installer's controls

bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
void ReadText(HWND window, char *text, size_t size);
void ControlText(const Session &s, int id, char *text, size_t size);
bool SetText(HWND window, const char *text);
bool ControlEnabled(const Session &s, int id);
long ProgressPosition(const Session &s);
long ProgressUpperBound(const Session &s);
RECT WindowRect(HWND window);

// The window that has the keyboard focus in the installer's thread.
HWND FocusOf(const Session &s);
// Waits until the focus is on WANTED (EQUAL) or elsewhere (not EQUAL).
bool WaitFocus(const Session &s, HWND wanted, bool equal);

// ---------------------------------------------------------------------------
// Windows and boxes of the installer's process

bool ProcessEnded(const Session &s);

// A visible dialog of the process other than EXCLUDE whose title starts
// with TITLE_PREFIX (any title when NULL).
HWND FindDialog(DWORD processId, HWND exclude, const char *titlePrefix);

// Waits for such a dialog; NULL once the process has ended or after
// TIMEOUT. Looks at least once, so a timeout of 0 is one look.
HWND WaitDialog(const Session &s, HWND exclude, const char *titlePrefix, DWORD timeout);

// A message box is any other visible dialog of the process.
struct Box {
    HWND Window;
    char Caption[256];
    char Text[512];
};

// Waits for a box and for its text to be in place.
bool WaitBox(const Session &s, DWORD timeout, Box *box);

// ---------------------------------------------------------------------------
// Real input, for the paths that only the dialog manager takes

// False when the window would not come to the front.
bool BringToFront(const Session &s);

// A press and release of KEY; false when not both went into the input.
bool SendKey(WORD key);
// The same with MODIFIER (VK_MENU for Alt, VK_SHIFT) held around it.
bool SendChord(WORD modifier, WORD key);

// The left button goes down or up wherever the cursor is.
void MouseButton(DWORD flag);

// A person's pause after input, then, where WINDOW can show it, a repaint
// that proves its thread has handled the input. Used before the next
// input; a wait that does not end is only reported.
void LetInputSettle(HWND window);

// Proof that WINDOW's thread has handled everything queued for it before
// the call (posted messages, input): what a check that something did NOT
// happen must wait for. False when it cannot be shown: the window is
// hidden, minimised or gone, or its thread does not answer.
bool ProveHandled(HWND window);

// Proof that a timer of WINDOW's thread firing every PERIOD ms has had its
// turn since the call; false when the thread does not answer.
bool LetTimersRun(HWND window, DWORD period);

// Moves the cursor to POINT and waits until the move has reached the X
// server and the thread of WINDOW.
void PlaceCursor(HWND window, POINT point);

// A left click at the centre of WINDOW.
void ClickAt(HWND window);

#endif
