// The painted title bar: the program drags the window itself with a
// 10-millisecond timer that follows the cursor, and the three painted
// buttons act at the press.
#include <windows.h>

#include "ui/title_bar_win.h"
#include "resources/resource.h"
#include "ui/side_windows_win.h"
#include "ui/title_zones.h"

// The cursor's offset from the window's corner at the press, and the
// window's rectangle then (only its size is used while dragging).
static struct {
    POINT DragOffset;
    RECT DragRect;
} TitleDrag;

// The zone under the cursor, by the bar as it is drawn (stretched to the
// window's width at a DPI above 96).
static TitleZone ZoneUnderCursor(HWND window, POINT cursor)
{
    RECT bar;
    GetWindowRect(GetDlgItem(window, IDC_TITLEBAR), &bar);
    return TitleZoneAt(cursor.x, bar.left, bar.right - bar.left);
}

BOOL TitleBarCursorQuery(HWND window, WPARAM wParam, LPARAM lParam)
{
    POINT cursor;
    RECT frame;
    if ((HWND)wParam != GetDlgItem(window, IDC_TITLEBAR))
        return FALSE;
    switch (HIWORD(lParam)) {
    case WM_LBUTTONDOWN:
        GetCursorPos(&cursor);
        GetWindowRect(window, &frame);
        if (ZoneUnderCursor(window, cursor) == TITLE_DRAG) {
            TitleDrag.DragOffset.x = cursor.x - frame.left;
            TitleDrag.DragOffset.y = cursor.y - frame.top;
            TitleDrag.DragRect = frame;
            SetTimer(window, TIMER_DRAG, 10, NULL);
        }
        return TRUE;
    case WM_LBUTTONUP:
        KillTimer(window, TIMER_DRAG);
        return TRUE;
    default:
        return FALSE;
    }
}

void TitleBarDragStep(HWND window)
{
    POINT cursor;
    GetCursorPos(&cursor);
    MoveWindow(window, cursor.x - TitleDrag.DragOffset.x, cursor.y - TitleDrag.DragOffset.y,
               TitleDrag.DragRect.right - TitleDrag.DragRect.left,
               TitleDrag.DragRect.bottom - TitleDrag.DragRect.top, TRUE);
}

void TitleBarClick(HWND window)
{
    POINT cursor;
    GetCursorPos(&cursor);
    switch (ZoneUnderCursor(window, cursor)) {
    case TITLE_CLOSE:
        SendMessageA(window, WM_CLOSE, 0, 0);
        break;
    case TITLE_MINIMISE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case TITLE_ABOUT:
        ShowAbout(window);
        break;
    case TITLE_DRAG:
        break;
    }
}

void TitleBarSystemMenu(HWND window)
{
    HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(window, GWLP_HINSTANCE);
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDM_SYSTEM));
    if (!menu)
        return;
    // Where the platform opens a system menu: below the window's corner.
    RECT bar;
    GetWindowRect(GetDlgItem(window, IDC_TITLEBAR), &bar);
    int command = TrackPopupMenu(GetSubMenu(menu, 0),
                                 TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                 bar.left, bar.bottom, 0, window, NULL);
    DestroyMenu(menu);
    switch (command) {
    case IDM_MINIMISE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case IDM_CLOSE:
        SendMessageA(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}
