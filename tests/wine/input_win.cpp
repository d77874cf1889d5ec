// See input_win.h.
#include "tests/wine/input_win.h"

#include <commctrl.h>

#include <stdio.h>
#include <string.h>

#include "resources/resource.h"

// A person's pause after a press: the installer reads the cursor when it
// handles the press, so the cursor must stay put until then.
static const DWORD SETTLE_MS = 300;
// Longer than the 100 ms after which Wine asks the X server where the
// cursor is.
static const DWORD CURSOR_QUERY_MS = 150;

// ---------------------------------------------------------------------------
// The installer's controls

bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
    return AskWindow(window, message, wParam, lParam, result, REPLY_TIMEOUT_MS);
}

void ReadText(HWND window, char *text, size_t size)
{
    ReadWindowText(window, text, size, REPLY_TIMEOUT_MS);
}

void ControlText(const Session &s, int id, char *text, size_t size)
{
    ReadText(GetDlgItem(s.Main, id), text, size);
}

bool SetText(HWND window, const char *text)
{
    LRESULT result = 0;
    return Ask(window, WM_SETTEXT, 0, (LPARAM)text, &result) && result;
}

bool ControlEnabled(const Session &s, int id)
{
    return IsWindowEnabled(GetDlgItem(s.Main, id)) != FALSE;
}

long ProgressPosition(const Session &s)
{
    LRESULT position = -1;
    Ask(GetDlgItem(s.Main, IDC_PROGRESS), PBM_GETPOS, 0, 0, &position);
    return (long)position;
}

long ProgressUpperBound(const Session &s)
{
    LRESULT bound = -1;
    Ask(GetDlgItem(s.Main, IDC_PROGRESS), PBM_GETRANGE, FALSE, 0, &bound);
    return (long)bound;
}

RECT WindowRect(HWND window)
{
    RECT rect;
    SetRectEmpty(&rect);
    GetWindowRect(window, &rect);
    return rect;
}

HWND FocusOf(const Session &s)
{
    GUITHREADINFO info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(s.Process.dwThreadId, &info))
        return NULL;
    return info.hwndFocus;
}

bool WaitFocus(const Session &s, HWND wanted, bool equal)
{
    return WaitUntil(WINDOW_TIMEOUT_MS, [&] { return (FocusOf(s) == wanted) == equal; });
}

// ---------------------------------------------------------------------------
// Windows and boxes of the installer's process

bool ProcessEnded(const Session &s)
{
    return WaitForSingleObject(s.Process.hProcess, 0) == WAIT_OBJECT_0;
}

HWND FindDialog(DWORD processId, HWND exclude, const char *titlePrefix)
{
    return FindProcessDialog(processId, exclude, titlePrefix, NULL);
}

HWND WaitDialog(const Session &s, HWND exclude, const char *titlePrefix, DWORD timeout)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND found = FindDialog(s.Process.dwProcessId, exclude, titlePrefix);
        if (found)
            return found;
        if (ProcessEnded(s) || Expired(start, timeout))
            return NULL;
        Sleep(POLL_MS);
    }
}

bool WaitBox(const Session &s, DWORD timeout, Box *box)
{
    memset(box, 0, sizeof *box);
    box->Window = WaitDialog(s, s.Main, NULL, timeout);
    if (!box->Window)
        return false;
    // The box can be found while it is still being set up; read until its
    // text is there.
    DWORD start = GetTickCount();
    do {
        ReadText(box->Window, box->Caption, sizeof box->Caption);
        ReadText(GetDlgItem(box->Window, MESSAGE_BOX_TEXT_ID), box->Text, sizeof box->Text);
        if (box->Text[0])
            break;
        Sleep(POLL_MS);
    } while (!Expired(start, WINDOW_TIMEOUT_MS));
    return true;
}

// ---------------------------------------------------------------------------
// Real input

bool BringToFront(const Session &s)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (GetForegroundWindow() == s.Main)
            return true;
        SetForegroundWindow(s.Main);
        if (Expired(start, WINDOW_TIMEOUT_MS))
            return false;
        Sleep(POLL_MS);
    }
}

bool SendKey(WORD key)
{
    return SendChord(0, key);
}

bool SendChord(WORD modifier, WORD key)
{
    INPUT input[4];
    UINT count = 0;
    memset(input, 0, sizeof input);
    for (UINT i = 0; i < 4; i++)
        input[i].type = INPUT_KEYBOARD;
    if (modifier)
        input[count++].ki.wVk = modifier;
    input[count++].ki.wVk = key;
    input[count].ki.wVk = key;
    input[count++].ki.dwFlags = KEYEVENTF_KEYUP;
    if (modifier) {
        input[count].ki.wVk = modifier;
        input[count++].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    return SendInput(count, input, sizeof input[0]) == count;
}

void MouseButton(DWORD flag)
{
    INPUT input;
    memset(&input, 0, sizeof input);
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flag;
    SendInput(1, &input, sizeof input);
}

// Invalidates one pixel of WINDOW and waits until it has been painted
// again. A thread takes its posted messages and its input before it
// paints, so the repaint comes only after whatever was queued before the
// pixel was invalidated. SHOWN turns false when the window is hidden or
// gone meanwhile, which ends the wait without a repaint.
static bool Repainted(HWND window, bool *shown)
{
    RECT pixel = {0, 0, 1, 1};
    InvalidateRect(window, &pixel, FALSE);
    *shown = true;
    return WaitUntil(REPLY_TIMEOUT_MS, [&] {
        if (!IsWindow(window) || !IsWindowVisible(window)) {
            *shown = false;
            return true;
        }
        RECT pending;
        return !GetUpdateRect(window, &pending, FALSE);
    });
}

// Nothing tells the driver when the installer has handled a piece of
// input, and a sent message overtakes queued input: the repaint is the
// sign, so a busy installer (a loaded machine) is waited for, not read
// half-way. A hidden or minimised window paints nothing; a person's pause
// serves there.
void LetInputSettle(HWND window)
{
    Sleep(SETTLE_MS);
    Ask(window, WM_NULL, 0, 0, NULL);
    if (!IsWindowVisible(window) || IsIconic(window))
        return;
    bool shown;
    if (!Repainted(window, &shown))
        printf("# window %p did not repaint within %lu ms\n", (void *)window,
               (unsigned long)REPLY_TIMEOUT_MS);
}

// The sent WM_NULL is answered only once the thread is back at its message
// loop, done with the handler it was in; a repaint retrieved after that
// comes after everything queued before the call.
bool ProveHandled(HWND window)
{
    if (!IsWindow(window) || !IsWindowVisible(window) || IsIconic(window))
        return false;
    if (!Ask(window, WM_NULL, 0, 0, NULL))
        return false;
    bool shown;
    return Repainted(window, &shown) && shown;
}

// A timer's message comes only when nothing else waits for the thread.
// Once the period has passed, a sent WM_NULL wakes the thread, which
// answers it and then, in the same look at its queue, takes the timer now
// due; the second WM_NULL is answered only after that timer's handler.
bool LetTimersRun(HWND window, DWORD period)
{
    Sleep(2 * period);
    return Ask(window, WM_NULL, 0, 0, NULL) && Ask(window, WM_NULL, 0, 0, NULL);
}

// Wine answers a cursor query from the X server once the last move is
// 100 ms old, and the X server may not yet have carried out a move that
// another program asked for: a busy installer would then read where the
// cursor was before and act on the wrong zone. So a move is waited out
// until this side, too, reads the new position from the X server, and
// WINDOW's thread has taken the motion that came with it.
void PlaceCursor(HWND window, POINT point)
{
    SetCursorPos(point.x, point.y);
    Sleep(CURSOR_QUERY_MS);
    bool placed = WaitUntil(REPLY_TIMEOUT_MS, [&] {
        POINT now;
        return GetCursorPos(&now) && now.x == point.x && now.y == point.y;
    });
    if (!placed)
        printf("# the cursor did not reach (%ld,%ld) within %lu ms\n", point.x, point.y,
               (unsigned long)REPLY_TIMEOUT_MS);
    LetInputSettle(GetAncestor(window, GA_ROOT));
}

void ClickAt(HWND window)
{
    RECT rect = WindowRect(window);
    POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    PlaceCursor(window, centre);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    MouseButton(MOUSEEVENTF_LEFTUP);
}
