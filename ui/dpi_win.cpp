// See dpi_win.h.
#include <windows.h>

#include "ui/dpi_win.h"
#include "resources/resource.h"
#include "ui/title_zones.h"

// The templates' font, "MS Sans Serif" 8 points, at 96 DPI: 400 horizontal
// dialog units are 600 pixels, and the main window's client area, 403 x 206
// units, is 605 x 335 pixels.
static const int UNSCALED_400_UNITS = 600;
static const int MAIN_CLIENT_WIDTH = 605;
static const int MAIN_CLIENT_HEIGHT = 335;
static const int TITLE_PICTURE_HEIGHT = 14;
// The gap kept between a widened text and what it pushes aside.
static const int PUSH_GAP = 2;

// The stretched pictures in use, with the dialog they belong to.
static struct {
    HWND Dialog;
    HBITMAP Picture;
} Fitted[4];

// A copy of bitmap ID at WIDTH x HEIGHT, smoothed; NULL on failure.
static HBITMAP StretchedPicture(HINSTANCE instance, int id, int width, int height)
{
    HBITMAP source = (HBITMAP)LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                         LR_CREATEDIBSECTION);
    if (!source)
        return NULL;
    BITMAP size;
    HBITMAP stretched = NULL;
    HDC screen = GetDC(NULL);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    if (GetObjectA(source, sizeof size, &size) && from && to)
        stretched = CreateCompatibleBitmap(screen, width, height);
    if (stretched) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, stretched);
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, NULL);
        StretchBlt(to, 0, 0, width, height, from, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (to)
        DeleteDC(to);
    if (from)
        DeleteDC(from);
    ReleaseDC(NULL, screen);
    DeleteObject(source);
    return stretched;
}

// Shows bitmap ID in CONTROL at WIDTH x HEIGHT. A bitmap static without
// SS_REALSIZECONTROL takes the size of its picture (or centres it, with
// SS_CENTERIMAGE). The picture the control loaded from the template is no
// longer its own once replaced, so it is deleted here.
static void ShowStretched(HWND dialog, HWND control, int id, int width, int height)
{
    size_t slot = 0;
    while (slot < sizeof Fitted / sizeof Fitted[0] && Fitted[slot].Picture)
        slot++;
    if (!control || slot == sizeof Fitted / sizeof Fitted[0])
        return; // keeps the picture at its own size
    HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(dialog, GWLP_HINSTANCE);
    HBITMAP picture = StretchedPicture(instance, id, width, height);
    if (!picture)
        return;
    Fitted[slot].Dialog = dialog;
    Fitted[slot].Picture = picture;
    HGDIOBJ old = (HGDIOBJ)SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)picture);
    if (old && old != picture)
        DeleteObject(old);
}

void ReleaseFittedPictures(HWND dialog)
{
    for (auto &fitted : Fitted) {
        if (fitted.Dialog != dialog)
            continue;
        DeleteObject(fitted.Picture);
        fitted.Dialog = NULL;
        fitted.Picture = NULL;
    }
}

// A child's rectangle in its dialog's client coordinates.
static RECT ChildRect(HWND dialog, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(NULL, dialog, (POINT *)&rect, 2);
    return rect;
}

static void MoveChild(HWND child, const RECT &rect)
{
    SetWindowPos(child, NULL, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves what stands right of GROWN's old right edge on its row so that it
// starts a gap after GROWN's new right edge, each keeping its width; what
// would pass the dialog's right edge is narrowed instead.
static void PushAside(HWND dialog, HWND grown, long oldRight, long newRight, int depth)
{
    RECT row = ChildRect(dialog, grown);
    RECT client;
    GetClientRect(dialog, &client);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = ChildRect(dialog, child);
        if (child == grown || rect.top >= row.bottom || rect.bottom <= row.top ||
            rect.left < oldRight || rect.left >= newRight + PUSH_GAP)
            continue;
        long shift = newRight + PUSH_GAP - rect.left;
        long right = rect.right;
        rect.left += shift;
        rect.right = rect.right + shift > client.right ? client.right : rect.right + shift;
        MoveChild(child, rect);
        if (depth < 8)
            PushAside(dialog, child, right, rect.right, depth + 1);
    }
}

// The room a control's text needs beyond the text itself: the check box's
// square and its gap, a button's edges.
static long TextAllowance(HWND control, long textHeight)
{
    char className[16];
    if (!GetClassNameA(control, className, sizeof className) || lstrcmpiA(className, "Button"))
        return 0;
    switch (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return textHeight + textHeight / 2;
    default:
        return textHeight;
    }
}

// Widens CONTROL until TEXT fits on one line in its client area.
static void FitControlToText(HWND dialog, HWND control, const char *text)
{
    if (!control || !text[0])
        return;
    HDC dc = GetDC(control);
    if (!dc)
        return;
    HGDIOBJ font = (HGDIOBJ)SendMessageA(control, WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? SelectObject(dc, font) : NULL;
    RECT measured = {0, 0, 0, 0};
    UINT format = DT_CALCRECT | DT_SINGLELINE;
    if (GetWindowLongA(control, GWL_STYLE) & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    DrawTextA(dc, text, -1, &measured, format);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(control, dc);

    RECT client, rect = ChildRect(dialog, control);
    GetClientRect(control, &client);
    long needed = measured.right + TextAllowance(control, measured.bottom);
    long missing = needed - client.right;
    if (missing <= 0)
        return;
    long oldRight = rect.right;
    if ((GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_CENTER &&
        rect.left >= missing / 2) {
        rect.left -= missing / 2;
        rect.right += missing - missing / 2;
    } else {
        rect.right += missing;
    }
    // A text at the dialog's right edge grows leftwards instead.
    RECT dialogClient;
    GetClientRect(dialog, &dialogClient);
    if (rect.right > dialogClient.right) {
        rect.left -= rect.right - dialogClient.right;
        rect.right = dialogClient.right;
    }
    MoveChild(control, rect);
    PushAside(dialog, control, oldRight, rect.right, 0);
}

static bool IsTextControl(HWND control)
{
    char className[16];
    if (!GetClassNameA(control, className, sizeof className))
        return false;
    LONG style = GetWindowLongA(control, GWL_STYLE);
    if (!lstrcmpiA(className, "Static")) {
        switch (style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP:
            return true;
        default:
            return false;
        }
    }
    return !lstrcmpiA(className, "Button") && (style & BS_TYPEMASK) != BS_GROUPBOX &&
           (style & BS_TYPEMASK) != BS_OWNERDRAW;
}

void FitDialogTexts(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[256];
        if (IsTextControl(child) && GetWindowTextA(child, text, sizeof text) > 0)
            FitControlToText(dialog, child, text);
    }
}

// The dialog's pixels per 600 pixels of its layout at 96 DPI.
static int DialogScale(HWND dialog)
{
    RECT units = {0, 0, 400, 0};
    MapDialogRect(dialog, &units);
    return units.right > 0 ? units.right : UNSCALED_400_UNITS;
}

void FitMainWindow(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    // The title bar spans the client area and keeps its height in step
    // with the rows below it; the hot zones follow its drawn width.
    if (client.right != MAIN_CLIENT_WIDTH || client.bottom != MAIN_CLIENT_HEIGHT) {
        ShowStretched(window, GetDlgItem(window, IDC_TITLEBAR), IDB_TITLEBAR, client.right,
                      MulDiv(TITLE_PICTURE_HEIGHT, client.bottom, MAIN_CLIENT_HEIGHT));
        // The banner keeps its proportions inside its frame.
        BITMAP size;
        HBITMAP banner =
            (HBITMAP)SendDlgItemMessageA(window, IDC_BANNER, STM_GETIMAGE, IMAGE_BITMAP, 0);
        if (banner && GetObjectA(banner, sizeof size, &size)) {
            int across = MulDiv(size.bmWidth, client.right, MAIN_CLIENT_WIDTH);
            int down = MulDiv(size.bmHeight, client.bottom, MAIN_CLIENT_HEIGHT);
            if (MulDiv(size.bmHeight, across, size.bmWidth) <= down)
                down = MulDiv(size.bmHeight, across, size.bmWidth);
            else
                across = MulDiv(size.bmWidth, down, size.bmHeight);
            ShowStretched(window, GetDlgItem(window, IDC_BANNER), IDB_BANNER, across, down);
        }
    }
    FitDialogTexts(window);
    FitControlToText(window, GetDlgItem(window, IDC_FREE), WIDEST_MEGABYTES);
    FitControlToText(window, GetDlgItem(window, IDC_NEED), WIDEST_MEGABYTES);
}

void FitAboutBox(HWND about)
{
    int scale = DialogScale(about);
    if (scale != UNSCALED_400_UNITS)
        ShowStretched(about, GetDlgItem(about, IDC_ABOUT_PICTURE), IDB_TITLEBAR,
                      MulDiv(TITLE_PICTURE_WIDTH, scale, UNSCALED_400_UNITS),
                      MulDiv(TITLE_PICTURE_HEIGHT, scale, UNSCALED_400_UNITS));
    FitDialogTexts(about);
}
