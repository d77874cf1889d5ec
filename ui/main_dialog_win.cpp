// The main window: initialisation from the settings, the commands, the
// Install command and the free-space check of the destination field.
#include <windows.h>
#include <commctrl.h>

#include "common/state.h"
#include "common/text.h"
#include "install/destination.h"
#include "install/extract.h"
#include "install/host.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/resume.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "resources/resource.h"
#include "ui/dpi_win.h"
#include "ui/main_window_win.h"
#include "ui/music_win.h"
#include "ui/progress_pacing.h"
#include "ui/side_windows_win.h"
#include "ui/title_bar_win.h"

// While another run holds this release or the destination last tried,
// INSTALL and Uninstall stay disabled; the timer looks again.
#define TIMER_BUSY 2
#define BUSY_POLL_MILLISECONDS 500
static BOOL OtherRunBusy = FALSE;
static char BusyDestination[KVET_TEXT_SIZE];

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

static void TypedDestination(HWND window, char *typed, size_t size)
{
    GetDlgItemTextA(window, IDC_DESTINATION, typed, (int)size);
}

// Follows the field: an empty destination starts no run.
static void UpdateInstallButton(HWND window)
{
    char typed[KVET_TEXT_SIZE], folder[KVET_PATH_SIZE];
    TypedDestination(window, typed, sizeof typed);
    BOOL named = NormalizeDestination(typed, folder, sizeof folder, PlatformIsLeadByte) !=
                 DESTINATION_EMPTY;
    if (!named)
        ShowWindowStatus(window, CHOOSE_DESTINATION_MESSAGE);
    EnableWindow(GetDlgItem(window, IDC_INSTALL), SpaceEnough && named && !OtherRunBusy);
}

static void ShowMegabytes(HWND window, int control, long megabytes)
{
    char text[32];
    FormatText(text, sizeof text, "%ldMB", megabytes);
    SetDlgItemTextA(window, control, text);
}

// At start the status stays as the settings left it; only Free is greyed
// when the space is short.
static void ShowSpaceAtStart(HWND window, const char *destination)
{
    DestinationCheck check;
    CheckDestination(destination, SetupSettings.NeededMegabytes, &check);
    ShowMegabytes(window, IDC_NEED, SetupSettings.NeededMegabytes);
    ShowMegabytes(window, IDC_FREE, check.FreeMegabytes);
    if (SetupSettings.NeededMegabytes > check.FreeMegabytes)
        EnableWindow(GetDlgItem(window, IDC_FREE), FALSE);
}

// Leaving the field: the same check a run without a window makes, shown.
static void CheckDestinationSpace(HWND window)
{
    char typed[KVET_TEXT_SIZE];
    DestinationCheck check;

    TypedDestination(window, typed, sizeof typed);
    if (DropTrailingBackslash(typed))
        SetDestinationField(window, typed);
    CheckDestination(typed, SetupSettings.NeededMegabytes, &check);
    ShowMegabytes(window, IDC_FREE, check.FreeMegabytes);
    BOOL enough = check.FreeMegabytes >= SetupSettings.NeededMegabytes;
    if (!StatusHoldsReport)
        ShowWindowStatus(window, check.Text);
    SpaceEnough = enough;
    UpdateInstallButton(window);
    EnableWindow(GetDlgItem(window, IDC_FREE), enough);
}

// Whether the store holds a record of the release's to act on: its most
// recent installation's, or an earlier one's that a later run kept.
static BOOL ReleaseInstalled(void)
{
    char name[INSTALLATION_NAME_SIZE];
    return LatestInstallation(name, sizeof name);
}

// Uninstall is offered exactly when the store holds a record to act on.
static void OfferUninstall(HWND window)
{
    EnableWindow(GetDlgItem(window, IDC_UNINSTALL), !OtherRunBusy && ReleaseInstalled());
}

static void WaitForOtherRun(HWND window, const char *destination)
{
    OtherRunBusy = TRUE;
    CopyText(BusyDestination, sizeof BusyDestination, destination);
    ShowWindowStatus(window, ANOTHER_RUN_MESSAGE);
    EnableWindow(GetDlgItem(window, IDC_INSTALL), FALSE);
    EnableWindow(GetDlgItem(window, IDC_UNINSTALL), FALSE);
    SetTimer(window, TIMER_BUSY, BUSY_POLL_MILLISECONDS, NULL);
}

// The other run has ended: what it left decides what is offered.
static void CheckOtherRun(HWND window)
{
    if (RunBusy(BusyDestination))
        return;
    KillTimer(window, TIMER_BUSY);
    OtherRunBusy = FALSE;
    RecoverJournals();
    ShowWindowStatus(window, READY_MESSAGE);
    UpdateInstallButton(window);
    OfferUninstall(window);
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
    // The field holds what a destination can: typing stops there instead
    // of a longer path being cut when it is read.
    SendDlgItemMessageA(window, IDC_DESTINATION, EM_LIMITTEXT, KVET_TEXT_SIZE - 1, 0);
    SetDestinationField(window, start->Destination);
    if (start->DeleteArchives)
        CheckDlgButton(window, IDC_DELETE_ARCHIVES, BST_CHECKED);
    SetDlgItemTextA(window, IDC_STATUS, READY_MESSAGE);
    SendDlgItemMessageA(window, IDC_PROGRESS, PBM_SETRANGE32, 0,
                        ProgressRangeMax(SetupSettings.ExpectedFileCount));
    FitMainWindow(window);
    ShowSpaceAtStart(window, start->Destination);
    UpdateInstallButton(window);
    OfferUninstall(window);
    // The log made from it is the one Uninstall acts on.
    if (start->Recovered) {
        ShowWindowStatus(window, RecoveryMessage(start->Recovered));
        StatusHoldsReport = TRUE;
    }
    // Installations that may be this release's are not offered for
    // Uninstall: the status names them, and an installation goes beside.
    if (AmbiguousRelease()) {
        ShowWindowStatus(window, AmbiguousRelease());
        StatusHoldsReport = TRUE;
    }
    if (RunBusy(""))
        WaitForOtherRun(window, "");
    return TRUE;
}

// Every uninstallation, whatever its outcome, ends here: the status, a box
// when something was left or refused, the bar back at 0, and Uninstall
// offered while a log remains. A destination that is gone is said in the
// status and a box, and the installation forgotten only at Yes.
static void UninstallCommand(HWND window)
{
    UninstallRequest request;
    char name[INSTALLATION_NAME_SIZE];
    // The release's most recent installation; its runs stay in its own folder.
    if (LatestInstallation(name, sizeof name))
        UseInstallation(name);
    MakeUninstallRequest(&request);
    Host host = WindowHost(window);
    UninstallOutcome outcome = RunUninstall(&host, &request);
    if (outcome.Result == UNINSTALL_GONE) {
        ShowWindowStatus(window, outcome.Text);
        MessageBoxA(window, outcome.Text, CAPTION_NOTIFY, MB_OK);
        if (MessageBoxA(window, FORGET_QUESTION, CAPTION_NOTIFY,
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            outcome = ForgetInstallation(&request);
    }
    UseReleaseInstallation();
    if (outcome.Result == UNINSTALL_BUSY) {
        WaitForOtherRun(window, "");
        return;
    }
    ShowWindowStatus(window, outcome.Text);
    if (outcome.Result == UNINSTALL_LEFT_BEHIND || outcome.Result == UNINSTALL_REFUSED ||
        outcome.Result == UNINSTALL_DAMAGED || outcome.FilesKept > 0)
        MessageBoxA(window, outcome.Text, CAPTION_NOTIFY, MB_OK);
    SetWindowProgress(window, 0);
    OfferUninstall(window);
}

// What the window shows of a run's outcome.
static void ShowInstallOutcome(HWND window, const InstallOutcome *outcome)
{
    switch (outcome->Result) {
    case INSTALL_DONE:
        ShowWindowStatus(window, INSTALLED_MESSAGE);
        MessageBoxA(window, INSTALLED_MESSAGE, SetupSettings.ReleaseName, MB_OK);
        break;
    case INSTALL_BUSY:
        WaitForOtherRun(window, BusyDestination);
        break;
    case INSTALL_CANCELLED:
        // The person cancelled: the status says so, no box.
        ShowWindowStatus(window, outcome->Text);
        break;
    case INSTALL_FAILED:
    case INSTALL_NO_RECORD:
    case INSTALL_DAMAGED:
        ShowWindowStatus(window, outcome->Text);
        MessageBoxA(window, outcome->Text, CAPTION_UNRAR_ERROR, MB_OK);
        break;
    }
}

static void InstallCommand(HWND window)
{
    char typed[KVET_TEXT_SIZE];
    DestinationCheck check;
    InstallRequest request;

    // Enter reaches here without the button: refuse an empty field too.
    TypedDestination(window, typed, sizeof typed);
    CheckDestination(typed, 0, &check);
    if (check.Verdict != DESTINATION_USABLE) {
        ShowWindowStatus(window, check.Text);
        return;
    }
    // Asked from the store as it is now, not as it was when the window
    // opened: a run that died meanwhile is recorded first.
    RecoverJournals();
    // A damaged record is said at once: no question leads past it.
    RecordDamage damage = StoredRecordDamage(LogPath);
    if (damage != RECORD_WHOLE) {
        char text[KVET_STATUS_SIZE];
        DamagedRecordText(damage, "installed", text, sizeof text);
        ShowWindowStatus(window, text);
        MessageBoxA(window, text, CAPTION_UNRAR_ERROR, MB_OK);
        return;
    }
    // An installation into this destination that stopped before the end
    // goes on at Yes; No leads to the question that always comes.
    long completed;
    BOOL continuing = FALSE;
    if (InterruptedInstallation(check.Folder, &completed)) {
        char question[KVET_STATUS_SIZE];
        FormatText(question, sizeof question, CONTINUE_QUESTION, check.Folder, completed,
                   SetupSettings.ExpectedFileCount);
        continuing = MessageBoxA(window, question, CAPTION_NOTIFY, MB_YESNO | MB_ICONQUESTION) ==
                     IDYES;
    }
    if (!continuing && ReleaseInstalled() &&
        MessageBoxA(window, "Uninstall last installation?", CAPTION_NOTIFY,
                    MB_YESNO | MB_ICONQUESTION) == IDYES)
        UninstallCommand(window);
    // Taken again: the question box may have run the space check.
    TypedDestination(window, typed, sizeof typed);
    CheckDestination(typed, 0, &check);
    if (check.Verdict != DESTINATION_USABLE) {
        ShowWindowStatus(window, check.Text);
        return;
    }
    if (!MakeInstallRequest(check.Folder,
                            IsDlgButtonChecked(window, IDC_DELETE_ARCHIVES) == BST_CHECKED,
                            &request)) {
        // Cannot happen with the buffers' sizes; never run on a cut path.
        ShowWindowStatus(window, "The archive path is too long");
        return;
    }
    request.Continue = continuing;
    CopyText(BusyDestination, sizeof BusyDestination, check.Folder);
    ResetProgressPacing();
    Host host = WindowHost(window);
    InstallOutcome outcome = RunInstall(&host, &request);
    ShowInstallOutcome(window, &outcome);
    OfferUninstall(window);
}

static void EndMainWindow(HWND window)
{
    KillTimer(window, TIMER_DRAG);
    KillTimer(window, TIMER_BUSY);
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
        case IDC_UNINSTALL:
            StatusHoldsReport = RunInProgress = TRUE;
            UninstallCommand(window);
            RunInProgress = FALSE;
            return TRUE;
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
        switch (wParam) {
        case TIMER_DRAG:
            TitleBarDragStep(window);
            return TRUE;
        case TIMER_BUSY:
            CheckOtherRun(window);
            return TRUE;
        default:
            return FALSE;
        }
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
