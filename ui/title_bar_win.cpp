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
        if (TitleZoneAt(cursor.x, frame.right) == TITLE_DRAG) {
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
    RECT frame;
    GetCursorPos(&cursor);
    GetWindowRect(window, &frame);
    switch (TitleZoneAt(cursor.x, frame.right)) {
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
