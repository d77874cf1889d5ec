// The main window: initialisation from the settings, the commands, the
// Install command and the free-space check of the destination field.
#include <windows.h>
#include <commctrl.h>

#include "common/state.h"
#include "common/text.h"
#include "install/extract.h"
#include "install/host.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/safe_folders.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "ui/free_space.h"
#include "platform/codepage.h"
#include "ui/destination.h"
#include "ui/dpi_win.h"
#include "ui/main_window_win.h"
#include "ui/music_win.h"
#include "ui/progress_pacing.h"
#include "ui/side_windows_win.h"
#include "ui/title_bar_win.h"

// The last space check's verdict: INSTALL is enabled while it holds and
// the destination field names a folder.
static BOOL SpaceEnough = TRUE;

// The status shows a report the person has to be able to read (what an
// INSTALL or Uninstall command ended with, or a finding at start): it stays
// until the person edits the destination. Leaving the field without an edit
// still measures the drive, but leaves the status alone; otherwise the box
// that ends an install started with Enter, which takes the focus from the
// field, would turn "Successfully installed!" into "Ok".
static BOOL StatusHoldsReport = FALSE;
// While the program itself writes the destination field: its change
// notification is then no edit of the person's.
static BOOL WritingDestination = FALSE;
// An INSTALL or Uninstall command is running.
static BOOL RunInProgress = FALSE;

static void SetDestinationField(HWND window, const char *text)
{
    WritingDestination = TRUE;
    SetDlgItemTextA(window, IDC_DESTINATION, text);
    WritingDestination = FALSE;
}

static DestinationResult ReadDestination(HWND window, char *destination, size_t size)
{
    char typed[KVET_TEXT_SIZE];
    GetDlgItemTextA(window, IDC_DESTINATION, typed, sizeof typed);
    return NormalizeDestination(typed, destination, size, PlatformIsLeadByte);
}

// Follows the field: an empty destination starts no run.
static void UpdateInstallButton(HWND window)
{
    char destination[KVET_PATH_SIZE];
    BOOL named = ReadDestination(window, destination, sizeof destination) != DESTINATION_EMPTY;
    if (!named) {
        CopyText(StatusText, sizeof StatusText, CHOOSE_DESTINATION_MESSAGE);
        HostShowStatus(window);
    }
    EnableWindow(GetDlgItem(window, IDC_INSTALL), SpaceEnough && named);
}

static void ShowMegabytes(HWND window, int control, long megabytes)
{
    char text[32];
    FormatText(text, sizeof text, "%ldMB", megabytes);
    SetDlgItemTextA(window, control, text);
}

static void ShowSpaceAtStart(HWND window)
{
    char destination[KVET_TEXT_SIZE];
    char root[DRIVE_ROOT_SIZE];
    ShowMegabytes(window, IDC_NEED, SetupSettings.NeededMegabytes);
    GetDlgItemTextA(window, IDC_DESTINATION, destination, sizeof destination);
    DestinationDriveRoot(destination, NULL, root);
    long freeMegabytes = ComputeFreeMegabytes(root);
    ShowMegabytes(window, IDC_FREE, freeMegabytes);
    if (SetupSettings.NeededMegabytes > freeMegabytes)
        EnableWindow(GetDlgItem(window, IDC_FREE), FALSE);
}

static void CheckDestinationSpace(HWND window)
{
    char current[KVET_PATH_SIZE];
    char root[DRIVE_ROOT_SIZE];
    char *destination = SetupSettings.DestinationPath;

    GetDlgItemTextA(window, IDC_DESTINATION, destination, sizeof SetupSettings.DestinationPath);
    if (DropTrailingBackslash(destination))
        SetDestinationField(window, destination);
    if (!PlatformCurrentDirectory(current, sizeof current))
        CopyText(current, sizeof current, SourceDir);
    DestinationDriveRoot(destination, current, root);
    long freeMegabytes = ComputeFreeMegabytes(root);
    ShowMegabytes(window, IDC_FREE, freeMegabytes);
    BOOL enough = freeMegabytes >= SetupSettings.NeededMegabytes;
    if (!StatusHoldsReport) {
        if (enough)
            CopyText(StatusText, sizeof StatusText, "Ok");
        else
            NotEnoughSpaceMessage(root, StatusText, sizeof StatusText);
        HostShowStatus(window);
    }
    SpaceEnough = enough;
    UpdateInstallButton(window);
    EnableWindow(GetDlgItem(window, IDC_FREE), enough);
}

static BOOL InitMainWindow(HWND window, const MainWindowStart *start)
{
    SetClassLongPtrA(window, GCLP_HICON, (LONG_PTR)start->Icon);
    if (SetupSettings.MusicPath[0])
        StartMusic(SetupSettings.MusicPath, window);
    else
        ShowWindow(GetDlgItem(window, IDC_MUTE_MUSIC), SW_HIDE);
    SetWindowTextA(window, SetupSettings.WindowTitle);
    SetCursor(LoadCursorA(NULL, (LPCSTR)IDC_ARROW));
    SetDlgItemTextA(window, IDC_RELEASE, SetupSettings.ReleaseName);
    // The field holds what DestinationPath can: typing stops there instead
    // of a longer path being cut when it is read.
    SendDlgItemMessageA(window, IDC_DESTINATION, EM_LIMITTEXT, KVET_TEXT_SIZE - 1, 0);
    SetDestinationField(window, SetupSettings.DestinationPath);
    if (start->DeleteArchives)
        CheckDlgButton(window, IDC_DELETE_ARCHIVES, BST_CHECKED);
    HostShowStatus(window);
    SendDlgItemMessageA(window, IDC_PROGRESS, PBM_SETRANGE32, 0,
                        ProgressRangeMax(SetupSettings.ExpectedFileCount));
    FitMainWindow(window);
    ShowSpaceAtStart(window);
    UpdateInstallButton(window);
    int untrusted;
    EnableWindow(GetDlgItem(window, IDC_UNINSTALL), FindInstallLog(&untrusted));
    if (untrusted) {
        CopyText(StatusText, sizeof StatusText, UNTRUSTED_LOG_MESSAGE);
        HostShowStatus(window);
        StatusHoldsReport = TRUE;
    }
    // The log made from it is the one Uninstall acts on.
    if (start->Recovered) {
        CopyText(StatusText, sizeof StatusText, RECOVERED_RUN_MESSAGE);
        HostShowStatus(window);
        StatusHoldsReport = TRUE;
    }
    return TRUE;
}

// Refuses a destination that Uninstall could not empty safely: a root, or
// a folder of the system's or the user's own.
static int RefuseProtectedDestination(HWND window, const char *destination)
{
    if (!FolderIsProtected(destination, NULL, 0))
        return 0;
    FormatText(StatusText, sizeof StatusText,
               "Choose a folder of its own: %s cannot be uninstalled safely", destination);
    HostShowStatus(window);
    return 1;
}

static void InstallCommand(HWND window)
{
    char archivePath[KVET_PATH_SIZE];
    char destination[KVET_PATH_SIZE];
    HWND uninstall = GetDlgItem(window, IDC_UNINSTALL);

    // Enter reaches here without the button: refuse an empty field too.
    if (ReadDestination(window, destination, sizeof destination) == DESTINATION_EMPTY) {
        CopyText(StatusText, sizeof StatusText, CHOOSE_DESTINATION_MESSAGE);
        HostShowStatus(window);
        return;
    }
    if (RefuseProtectedDestination(window, destination))
        return;
    if (IsWindowEnabled(uninstall) &&
        MessageBoxA(window, "Uninstall last installation?", CAPTION_NOTIFY,
                    MB_YESNO | MB_ICONQUESTION) == IDYES)
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_UNINSTALL, BN_CLICKED), (LPARAM)uninstall);
    // Taken again: the question box may have run the space check.
    if (ReadDestination(window, SetupSettings.DestinationPath,
                        sizeof SetupSettings.DestinationPath) != DESTINATION_OK) {
        CopyText(StatusText, sizeof StatusText, "The destination path is too long");
        HostShowStatus(window);
        return;
    }
    if (RefuseProtectedDestination(window, SetupSettings.DestinationPath))
        return;
    HostShowStatus(window);
    ResetProgressPacing();
    if (!JoinPath(archivePath, sizeof archivePath, SourceDir, SetupSettings.ArchiveName)) {
        // Cannot happen with the buffers' sizes; never run on a cut path.
        CopyText(StatusText, sizeof StatusText, "The archive path is too long");
        HostShowStatus(window);
    } else {
        switch (RunInstall(window, archivePath, SetupSettings.DestinationPath)) {
        case RUN_INSTALLED:
            CopyText(StatusText, sizeof StatusText, "Successfully installed!");
            HostShowStatus(window);
            MessageBoxA(window, StatusText, SetupSettings.ReleaseName, MB_OK);
            break;
        case RUN_INSTALLED_WITHOUT_LOG:
            CopyText(StatusText, sizeof StatusText,
                     "Installed, but the installation log could not be written: Uninstall will "
                     "not be possible");
            HostShowStatus(window);
            MessageBoxA(window, StatusText, CAPTION_NOTIFY, MB_OK | MB_ICONWARNING);
            break;
        default:
            break;
        }
    }
    // Uninstall is offered exactly when there is a log to act on.
    EnableWindow(uninstall, FindInstallLog(NULL));
}

static void EndMainWindow(HWND window)
{
    KillTimer(window, TIMER_DRAG);
    StopMusic();
    EndDialog(window, 0);
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitMainWindow(window, (const MainWindowStart *)lParam);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DESTINATION:
            switch (HIWORD(wParam)) {
            case EN_KILLFOCUS:
                CheckDestinationSpace(window);
                return TRUE;
            case EN_CHANGE:
                if (!WritingDestination)
                    StatusHoldsReport = FALSE;
                UpdateInstallButton(window);
                return TRUE;
            default:
                return FALSE;
            }
        case IDC_INSTALL:
            StatusHoldsReport = RunInProgress = TRUE;
            InstallCommand(window);
            RunInProgress = FALSE;
            return TRUE;
        case IDC_UNINSTALL: {
            // INSTALL may send it and go on running afterwards.
            BOOL outer = RunInProgress;
            StatusHoldsReport = RunInProgress = TRUE;
            RunUninstall(window);
            RunInProgress = outer;
            return TRUE;
        }
        case IDC_READ_NFO:
            ShowReleaseNotes(window);
            return TRUE;
        case IDC_EXIT:
            EndMainWindow(window);
            return TRUE;
        case IDCANCEL: // Escape: Exit, but never in the middle of a run
            if (!RunInProgress)
                EndMainWindow(window);
            return TRUE;
        case IDC_MUTE_MUSIC:
            if (IsDlgButtonChecked(window, IDC_MUTE_MUSIC) == BST_CHECKED)
                StopMusic();
            else
                StartMusic(SetupSettings.MusicPath, window);
            return TRUE;
        case IDC_TITLEBAR:
            TitleBarClick(window);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_SETCURSOR:
        return TitleBarCursorQuery(window, wParam, lParam);
    case WM_TIMER:
        if (wParam != TIMER_DRAG)
            return FALSE;
        TitleBarDragStep(window);
        return TRUE;
    case MM_MCINOTIFY:
        OnMusicNotify();
        return TRUE;
    case WM_HELP: // F1
        if (!RunInProgress)
            ShowAbout(window);
        return TRUE;
    case WM_SYSCOMMAND:
        // Alt+Space: the window has no system menu of the platform's.
        if ((wParam & 0xFFF0) != SC_KEYMENU || lParam != ' ')
            return FALSE;
        TitleBarSystemMenu(window);
        return TRUE;
    case WM_NCDESTROY:
        ReleaseFittedPictures(window);
        return FALSE;
    case WM_CLOSE:
    case WM_DESTROY:
        EndMainWindow(window);
        return TRUE;
    default:
        return FALSE;
    }
}
