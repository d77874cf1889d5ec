// The release-notes viewer and the About box.
#include <windows.h>
#include <stdlib.h>

#include "ui/side_windows_win.h"
#include "common/state.h"
#include "common/text.h"
#include "platform/codepage.h"
#include "resources/resource.h"
#include "ui/dpi_win.h"
#include "ui/nfo_text.h"

// Release notes past this size are not loaded: the viewer says so instead.
#define NFO_MAX_BYTES (8u * 1024u * 1024u)

// The file's name without its folder, walked by whole characters: a
// backslash byte inside a double-byte character separates nothing.
static const char *FileNamePart(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; p = NextCharacter(p, PlatformIsLeadByte))
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

static BOOL LoadReleaseNotes(HWND window)
{
    HANDLE file = CreateFileA(SetupSettings.NfoPath, GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE; // an empty viewer, and no control takes the focus
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > NFO_MAX_BYTES) {
        CloseHandle(file);
        SetDlgItemTextA(window, IDC_NFO_TEXT, "The release notes are too large to show.");
        return TRUE;
    }
    DWORD length = (DWORD)size.QuadPart;
    char *text = (char *)calloc(length + 1024, 1);
    DWORD got = 0;
    if (text && ReadFile(file, text, length, &got, NULL)) {
        TranslateNfoText(text, got);
        SetDlgItemTextA(window, IDC_NFO_TEXT, text);
    }
    free(text);
    CloseHandle(file);
    return TRUE;
}

// The viewer draws no caption, but its title names the file for the task
// list and for screen readers. The text is a tab stop so that the keyboard
// can reach and scroll it; OK still takes the focus first. Returns what the
// initialisation returns: FALSE when it has placed the focus itself.
static BOOL InitReleaseNotes(HWND window)
{
    SetWindowTextA(window, FileNamePart(SetupSettings.NfoPath));
    FitDialogTexts(window);
    if (!LoadReleaseNotes(window))
        return FALSE; // an empty viewer, and no control takes the focus
    SetFocus(GetDlgItem(window, IDC_NFO_OK));
    return FALSE;
}

// Both side windows end on their OK button, on Escape (the cancel command)
// and on close or destroy; each has an initialisation of its own.
static INT_PTR SideWindowMessage(HWND window, UINT message, WPARAM wParam, int okButton)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) != okButton && LOWORD(wParam) != IDCANCEL)
            return FALSE;
        EndDialog(window, LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
    case WM_DESTROY:
        EndDialog(window, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

static INT_PTR CALLBACK NfoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return InitReleaseNotes(window);
    return SideWindowMessage(window, message, wParam, IDC_NFO_OK);
}

// The About box gives the focus to no control at first, as before.
static INT_PTR CALLBACK AboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        FitAboutBox(window);
        return FALSE;
    case WM_NCDESTROY:
        ReleaseFittedPictures(window);
        return FALSE;
    default:
        return SideWindowMessage(window, message, wParam, IDOK);
    }
}

// The templates come from the module that made the owner: the program.
static HINSTANCE OwnerInstance(HWND owner)
{
    return (HINSTANCE)GetWindowLongPtrA(owner, GWLP_HINSTANCE);
}

void ShowReleaseNotes(HWND owner)
{
    DialogBoxParamA(OwnerInstance(owner), MAKEINTRESOURCEA(IDD_NFO), owner, NfoDialogProc, 0);
}

void ShowAbout(HWND owner)
{
    DialogBoxParamA(OwnerInstance(owner), MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDialogProc, 0);
}
