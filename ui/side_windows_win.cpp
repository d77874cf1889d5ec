// The release-notes viewer and the About box.
#include <windows.h>
#include <stdlib.h>

#include "ui/side_windows_win.h"
#include "common/state.h"
#include "common/text.h"
#include "resources/resource.h"
#include "ui/nfo_text.h"

// Release notes past this size are not loaded: the viewer says so instead.
#define NFO_MAX_BYTES (8u * 1024u * 1024u)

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

// Both side windows end on their OK button and on close or destroy; the
// viewer alone has an initialisation of its own.
static INT_PTR SideWindowMessage(HWND window, UINT message, WPARAM wParam, int okButton)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) != okButton)
            return FALSE;
        EndDialog(window, okButton);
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
        return LoadReleaseNotes(window);
    return SideWindowMessage(window, message, wParam, IDC_NFO_OK);
}

static INT_PTR CALLBACK AboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    return SideWindowMessage(window, message, wParam, IDOK);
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
