// The engine's window functions for the main window (see install/host.h).
// While a run without a window is on, each forwards to the silent host
// (silent_host_win.h): the one set of host functions serves both.
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "common/state.h"
#include "common/text.h"
#include "install/host.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "ui/main_window_win.h"
#include "ui/progress_pacing.h"
#include "ui/silent_host_win.h"

static ProgressPacing Pacing;
static HWND PacedBar;
static long PacedBarPixels;
// What the status field shows: the run sets the same text for every entry
// of a volume, and each setting repaints the field.
static char ShownStatus[KVET_STATUS_SIZE];

// The window takes no input while a run goes on (its boxes are modal), so
// the "Delete processed archives" box is read once per run.
static int DeleteTicked = -1;

void ResetProgressPacing(void)
{
    ProgressPacingReset(&Pacing);
    PacedBar = NULL;
    DeleteTicked = -1;
}

void HostShowStatus(HostWindow window)
{
    if (SilentHostActive())
        return SilentShowStatus();
    if (strcmp(ShownStatus, StatusText) == 0 && ShownStatus[0])
        return;
    SetDlgItemTextA((HWND)window, IDC_STATUS, StatusText);
    memcpy(ShownStatus, StatusText, sizeof ShownStatus);
}

void HostRepaintStatus(HostWindow window)
{
    if (SilentHostActive())
        return;
    UpdateWindow(GetDlgItem((HWND)window, IDC_STATUS));
}

void HostRepaintWindow(HostWindow window)
{
    if (SilentHostActive())
        return;
    UpdateWindow((HWND)window);
}

// Every bar update repaints at once; a step is drawn only when the bar's
// drawn width changes or the last drawing is a frame old, so what the
// person sees is the same at a fraction of the cost.
void HostProgressStep(HostWindow window, long position)
{
    if (SilentHostActive())
        return;
    if (!PacedBar) {
        RECT client;
        PacedBar = GetDlgItem((HWND)window, IDC_PROGRESS);
        GetClientRect(PacedBar, &client);
        PacedBarPixels = client.right - client.left;
    }
    long rangeMax = ProgressRangeMax(SetupSettings.ExpectedFileCount);
    if (!ProgressStepShows(&Pacing, position, rangeMax, PacedBarPixels, GetTickCount()))
        return;
    SendMessageA(PacedBar, PBM_SETPOS, (WPARAM)position, 0);
    UpdateWindow((HWND)window);
}

void HostSetProgress(HostWindow window, long position)
{
    if (SilentHostActive())
        return;
    SendDlgItemMessageA((HWND)window, IDC_PROGRESS, PBM_SETPOS, (WPARAM)position, 0);
    UpdateWindow((HWND)window);
}

void HostSetWaitCursor(int wait)
{
    if (SilentHostActive())
        return;
    SetCursor(LoadCursorA(NULL, wait ? (LPCSTR)IDC_WAIT : (LPCSTR)IDC_ARROW));
}

int HostDeleteArchivesTicked(HostWindow window)
{
    if (SilentHostActive())
        return SilentDeleteArchivesTicked();
    if (DeleteTicked < 0)
        DeleteTicked = IsDlgButtonChecked((HWND)window, IDC_DELETE_ARCHIVES) == BST_CHECKED;
    return DeleteTicked;
}

void HostMessage(HostWindow window, const char *text, const char *caption)
{
    if (SilentHostActive())
        return SilentMessage(text, caption);
    MessageBoxA((HWND)window, text, caption, MB_OK);
}

int HostAskOkCancel(HostWindow window, const char *text, const char *caption)
{
    if (SilentHostActive())
        return SilentAskOkCancel(text, caption);
    // Closing the box or Escape answers Cancel.
    return MessageBoxA((HWND)window, text, caption, MB_OKCANCEL | MB_DEFBUTTON1) == IDOK;
}

void HostEnableUninstall(HostWindow window, int enabled)
{
    if (SilentHostActive())
        return SilentEnableUninstall(enabled);
    EnableWindow(GetDlgItem((HWND)window, IDC_UNINSTALL), enabled ? TRUE : FALSE);
}

int HostRunCommand(const char *commandLine)
{
    unsigned long status;
    if (SilentHostActive())
        SilentLog("Running: %s", commandLine);
    if (!PlatformRunAndWait(commandLine, &status)) {
        if (SilentHostActive())
            SilentLog("It could not be started");
        return -1;
    }
    if (SilentHostActive())
        SilentLog("It ended with exit status %lu", status);
    return (int)status;
}
