// The main window's table of the engine's host functions (install/host.h):
// the status field, the progress bar, the cursor and the volume prompt.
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

static ProgressPacing Pacing;
static HWND PacedBar;
static long PacedBarPixels;
// What the status field shows: the run sets the same text for every entry
// of a volume, and each setting repaints the field.
static char ShownStatus[KVET_STATUS_SIZE];

void ResetProgressPacing(void)
{
    ProgressPacingReset(&Pacing);
    PacedBar = NULL;
}

void ShowWindowStatus(HWND window, const char *text)
{
    if (strcmp(ShownStatus, text) == 0 && ShownStatus[0])
        return;
    SetDlgItemTextA(window, IDC_STATUS, text);
    CopyText(ShownStatus, sizeof ShownStatus, text);
}

static void WindowShowStatus(void *window, const char *text)
{
    ShowWindowStatus((HWND)window, text);
}

static void WindowRepaintStatus(void *window)
{
    UpdateWindow(GetDlgItem((HWND)window, IDC_STATUS));
}

static void WindowRepaint(void *window)
{
    UpdateWindow((HWND)window);
}

// Every bar update repaints at once; a step is drawn only when the bar's
// drawn width changes or the last drawing is a frame old, so what the
// person sees is the same at a fraction of the cost.
static void WindowProgressStep(void *window, long position)
{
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

void SetWindowProgress(HWND window, long position)
{
    SendDlgItemMessageA(window, IDC_PROGRESS, PBM_SETPOS, (WPARAM)position, 0);
    UpdateWindow(window);
}

static void WindowSetProgress(void *window, long position)
{
    SetWindowProgress((HWND)window, position);
}

static void WindowSetWaitCursor(void *, int wait)
{
    SetCursor(LoadCursorA(NULL, wait ? (LPCSTR)IDC_WAIT : (LPCSTR)IDC_ARROW));
}

static int WindowAskOkCancel(void *window, const char *text, const char *caption)
{
    // Closing the box or Escape answers Cancel.
    return MessageBoxA((HWND)window, text, caption, MB_OKCANCEL | MB_DEFBUTTON1) == IDOK;
}

static int WindowRunCommand(void *, const char *commandLine)
{
    unsigned long status;
    return PlatformRunAndWait(commandLine, &status) ? (int)status : -1;
}

Host WindowHost(HWND window)
{
    Host host = DefaultHost();
    host.Window = window;
    host.ShowStatus = WindowShowStatus;
    host.RepaintStatus = WindowRepaintStatus;
    host.RepaintWindow = WindowRepaint;
    host.ProgressStep = WindowProgressStep;
    host.SetProgress = WindowSetProgress;
    host.SetWaitCursor = WindowSetWaitCursor;
    host.AskOkCancel = WindowAskOkCancel;
    host.RunCommand = WindowRunCommand;
    return host;
}
