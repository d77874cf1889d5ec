// End-to-end driver: starts kvet.exe in a release directory under Wine and
// works its window through the controls, the way a user would: reads the
// fields, types a destination, presses buttons and answers message boxes.
// Every check prints "ok - WHAT" or "not ok - WHAT: DETAIL"; the last line
// is "N passed, M failed" and the exit status is 1 when a check failed.
//
// Usage: kvet_driver SCENARIO RELEASE_DIR [options]
//   scenarios: install, reinstall-question, bad-archive, no-space, enter,
//   critical, title-bar, viewer, music, log-trust, cancel-volume, continue-volume,
//   delete-volumes, ended-early, install-remove, destination-refusals,
//   full-bar, interrupted, busy, gone-destination (see the Scenario*
//   functions below).
//   --name TEXT      release name the window must show
//   --archive FILE   first archive volume, relative to RELEASE_DIR
//   --need N         "FreeDiskSpace" of kvet.ini
//   --files N        "Files" of kvet.ini, also the number of files extracted
//   --dest PATH      destination to type into the window
//   --hold FILE      a volume kept "out of the drive": moved into the
//   --stash DIR      stash DIR before INSTALL, back when the disk is asked for
//                    (cancel-volume: it stays there)
//   --delete yes     "Delete processed archives" is ticked before INSTALL
//   --error TEXT     delete-volumes: the run fails with this error box
//   --critical TEXT  critical: the text of the critical-error box
//   --sync DIR       at a pause point NAME, print "# waiting NAME" and wait
//                    for the file DIR\NAME; the calling script acts meanwhile
//   --nfo-text FILE  the text the viewer must show: the release notes after
//                    the box-drawing translation (empty: no release notes)
//   --music yes      the release names a MIDI file ("Mute music" is shown)
//   --log WHAT       log-trust: the release directory's Install.log is
//                    "ignored" (shipped, forged or changed), "trusted" (a
//                    log the previous version recorded here) or "none"
//   --found yes      log-trust: the installer's store holds a record of an
//                    installation from this release
//   --uninstall yes  log-trust: Uninstall is pressed at the end
//   --installed N    ended-early: the files extracted before the set ended
//   --read-only PATH install-remove: an installed file given the read-only
//                    attribute before Uninstall
//   --hold-open PATH install-remove: an installed file held open without
//                    delete sharing during the first Uninstall
//   --uninstall-says TEXT  install-remove: Uninstall ends with a box saying
//                    TEXT, in which "*" stands for any text
//   --kill-at N      interrupted: the installer is ended once N files are
//                    in the destination
//
// Moving the keyboard focus out of the destination field uses real input:
// a Tab key press (SendInput) with the window in front. The dialog manager
// then moves the focus and the edit control itself sends EN_KILLFOCUS, so
// the program runs the path a user triggers. A posted WM_KILLFOCUS or a
// forged WM_COMMAND would reach the dialog procedure without any focus
// change and prove nothing about the program's focus handling. The title
// bar is worked the same way, with the cursor and the left button: the
// program learns of presses only from the cursor queries the platform
// sends while handling real mouse input.
//
// The checks and their counting are in checks_win.cpp; real input and the
// waits for the installer in input_win.cpp; here are the scenarios.
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "resources/resource.h"
#include "tests/wine/checks_win.h"
#include "tests/wine/harness_win.h"
#include "tests/wine/input_win.h"

static const DWORD RUN_TIMEOUT_MS = 300000;
static const DWORD SYNC_TIMEOUT_MS = 600000;
// The installer's title bar follows the cursor with a timer of this
// period while a drag is on.
static const DWORD DRAG_FOLLOW_MS = 10;
// Between the steps of a drag: longer than the follow timer.
static const DWORD DRAG_STEP_MS = 30;

struct Options {
    const char *Scenario;
    char ReleaseDir[MAX_PATH];
    const char *Name;
    const char *Archive;
    long Need;
    long Files;
    const char *Dest;
    const char *Hold;
    const char *Stash;
    bool DeleteArchives;
    const char *Error;
    const char *CriticalText;
    const char *SyncDir;
    const char *NfoText;
    bool Music;
    const char *Log;
    bool Found;
    bool UninstallAtEnd;
    long Installed;
    const char *ReadOnly;
    const char *HoldOpen;
    const char *UninstallSays;
    long KillAt;
};

// ---------------------------------------------------------------------------
// Input steps that check what they did

static bool InFront(const Session &s)
{
    if (BringToFront(s))
        return true;
    return Check(false, "the installer's window comes to the front", "foreground window is %p",
                 (void *)GetForegroundWindow());
}

// Puts the focus into the destination field (a click, if it is elsewhere)
// and takes it out again with Tab.
static bool LeaveDestinationField(const Session &s)
{
    HWND field = GetDlgItem(s.Main, IDC_DESTINATION);
    if (!InFront(s))
        return false;
    if (FocusOf(s) != field) {
        ClickAt(field);
        if (!Check(WaitFocus(s, field, true), "a click puts the focus into the destination field",
                   "focus is on %p", (void *)FocusOf(s)))
            return false;
    }
    SendKey(VK_TAB);
    return Check(WaitFocus(s, field, false), "Tab takes the focus out of the destination field",
                 "the field kept the focus");
}

// ---------------------------------------------------------------------------
// The installer's process

static bool StartInstaller(const Options &o, Session *s)
{
    memset(s, 0, sizeof *s);
    DWORD error = 0;
    return Check(StartInstallerIn(o.ReleaseDir, &s->Process, &error),
                 INSTALLER_PROGRAM_NAME " starts in the release directory",
                 "CreateProcess failed with error %lu", error);
}

static bool WaitMainWindow(Session *s)
{
    char prefix[64];
    if (!MainWindowTitlePrefix(prefix, sizeof prefix))
        return Check(false, "the main window opens", "no title prefix in the title format");
    s->Main = WaitDialog(*s, NULL, prefix, WINDOW_TIMEOUT_MS);
    if (!s->Main) {
        Box box;
        if (WaitBox(*s, 0, &box))
            return Check(false, "the main window opens", "instead a box \"%s\" says \"%s\"",
                         box.Caption, box.Text);
        return Check(false, "the main window opens", "%s",
                     ProcessEnded(*s) ? "the installer ended" : "no window");
    }
    return Check(true, "the main window opens", "%s", "");
}

// Exit, then wait for the process; kill it if it will not end.
static void CloseInstaller(Session *s)
{
    if (!s->Process.hProcess)
        return;
    bool running = !ProcessEnded(*s);
    bool ended = EndInstaller(&s->Process, s->Main, WINDOW_TIMEOUT_MS);
    if (running)
        Check(ended, "Exit ends the installer", "still running; killed");
    memset(s, 0, sizeof *s);
}

static bool StartAndWait(const Options &o, Session *s)
{
    return StartInstaller(o, s) && WaitMainWindow(s);
}

// ---------------------------------------------------------------------------
// Pauses for the calling script and files on the Windows side

static void Pause(const Options &o, const char *name)
{
    if (!o.SyncDir)
        return;
    char flag[MAX_PATH];
    if (!Format(flag, sizeof flag, "%s\\%s", o.SyncDir, name))
        return;
    printf("# waiting %s\n", name);
    fflush(stdout);
    DWORD start = GetTickCount();
    while (GetFileAttributesA(flag) == INVALID_FILE_ATTRIBUTES) {
        if (Expired(start, SYNC_TIMEOUT_MS)) {
            Check(false, "the calling script answers a pause", "no %s", flag);
            return;
        }
        Sleep(POLL_MS);
    }
}

static bool FileExists(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The volume the user "takes out of the drive" until the installer asks.
static bool VolumePaths(const Options &o, char *inPlace, char *stashed)
{
    const char *name = strrchr(o.Hold, '\\');
    name = name ? name + 1 : o.Hold;
    return Format(inPlace, MAX_PATH, "%s\\%s", o.ReleaseDir, o.Hold) &&
           Format(stashed, MAX_PATH, "%s\\%s", o.Stash, name);
}

static bool MoveVolume(const char *from, const char *to, const char *what)
{
    BOOL moved = MoveFileExA(from, to, 0);
    DWORD error = GetLastError();
    return Check(moved != FALSE, what, "moving %s failed: error %lu", from, error);
}

static bool TakeVolumeOut(const Options &o)
{
    char inPlace[MAX_PATH], stashed[MAX_PATH];
    if (!o.Hold || !VolumePaths(o, inPlace, stashed))
        return true;
    // A run that broke off before the disk prompt left the volume out.
    if (!FileExists(inPlace) && FileExists(stashed))
        MoveFileExA(stashed, inPlace, 0);
    return MoveVolume(inPlace, stashed, "the held volume is taken out of the release");
}

static bool PutVolumeBack(const Options &o)
{
    char inPlace[MAX_PATH], stashed[MAX_PATH];
    if (!o.Hold || !VolumePaths(o, inPlace, stashed))
        return true;
    return MoveVolume(stashed, inPlace, "the held volume is put back for the disk prompt");
}

// ---------------------------------------------------------------------------
// Steps shared by the scenarios

static void CheckStartState(const Session &s, const Options &o, bool logPresent)
{
    char text[512], expected[512];

    GetWindowTextA(s.Main, text, sizeof text);
    if (MainWindowTitle(expected, sizeof expected, o.Name))
        CheckText("window title names the release", text, expected);
    else
        Check(false, "window title names the release", "the expected title is too long");

    // The release field has the upper-case style: it shows the name in capitals.
    ControlText(s, IDC_RELEASE, text, sizeof text);
    if (Format(expected, sizeof expected, "%s", o.Name)) {
        CharUpperA(expected);
        CheckText("release field shows the release name", text, expected);
    }

    ControlText(s, IDC_NEED, text, sizeof text);
    if (Format(expected, sizeof expected, "%ldMB", o.Need))
        CheckText("Need field shows FreeDiskSpace in MB", text, expected);

    ControlText(s, IDC_FREE, text, sizeof text);
    char *end = NULL;
    long free = strtol(text, &end, 10);
    Check(end != text && free >= 0 && strcmp(end, "MB") == 0, "Free field shows a number of MB",
          "got \"%s\"", text);

    ControlText(s, IDC_STATUS, text, sizeof text);
    CheckText("status reads Ok at start", text, "Ok");

    RECT client;
    GetClientRect(s.Main, &client);
    Check(client.right == 605 && client.bottom == 335, "client area is 605 x 335 pixels",
          "got %ld x %ld", client.right, client.bottom);

    Check(ControlEnabled(s, IDC_INSTALL), "INSTALL is enabled at start", "disabled");
    Check(ControlEnabled(s, IDC_UNINSTALL) == logPresent,
          logPresent ? "Uninstall is enabled at start (log present)"
                     : "Uninstall is disabled at start (no log)",
          "it is %s", ControlEnabled(s, IDC_UNINSTALL) ? "enabled" : "disabled");

    long bound = ProgressUpperBound(s);
    Check(bound == o.Files, "progress range ends at Files", "upper bound %ld, expected %ld", bound,
          o.Files);
}

// Types DEST plus a trailing backslash and leaves the field: the space
// check must drop the backslash and report Ok.
static bool EnterDestination(const Session &s, const Options &o)
{
    char typed[MAX_PATH];
    if (!Format(typed, sizeof typed, "%s\\", o.Dest))
        return false;
    if (!Check(SetText(GetDlgItem(s.Main, IDC_DESTINATION), typed),
               "the destination is typed into its field", "WM_SETTEXT failed"))
        return false;
    return LeaveDestinationField(s) &&
           CheckControlText(s, IDC_DESTINATION, "leaving the field drops the trailing backslash",
                            o.Dest);
}

// The field's new text is read through the installer's thread, which
// answers only once the whole space check has run: no polling needed here.
static void CheckRoomAfterLeaving(const Session &s)
{
    char text[512];
    ControlText(s, IDC_STATUS, text, sizeof text);
    CheckText("status reads Ok after leaving the field", text, "Ok");
    CheckEnabled(s, IDC_INSTALL, true, "INSTALL stays enabled when there is room");
    CheckEnabled(s, IDC_FREE, true, "Free stays enabled when there is room");
}

enum Question { NO_QUESTION, ANSWER_NO, ANSWER_YES };

// What the installation must look like while it waits for the held volume.
struct PromptProbe {
    bool Active;
    bool LogPresent;   // the installation log in the release directory
    bool AllFiles;     // every file of the release already in the destination
};

// Follows an installation from the press of INSTALL (or Enter) to its
// success box, answering the question and the disk prompt on the way.
static bool FollowInstall(const Session &s, const Options &o, Question question,
                          const PromptProbe &probe, const char *statusDuringSuccess)
{
    Box box;
    char text[512], expected[512];
    if (question != NO_QUESTION) {
        if (!ExpectBox(s, RUN_TIMEOUT_MS, "INSTALL asks whether to uninstall first", "KVET Notify",
                       "Uninstall last installation?", &box))
            return false;
        Check(GetDlgItem(box.Window, IDYES) && GetDlgItem(box.Window, IDNO),
              "the question offers Yes and No", "buttons missing");
        if (!AnswerBox(box, question == ANSWER_YES ? IDYES : IDNO))
            return false;
    }

    if (o.Hold) {
        if (!Format(expected, sizeof expected, "Insert disk with %s\\%s and click 'OK'",
                    o.ReleaseDir, o.Hold) ||
            !ExpectBox(s, RUN_TIMEOUT_MS, "the installer asks for the held volume",
                       "KVET UnRar Notify", expected, &box))
            return false;
        ControlText(s, IDC_STATUS, text, sizeof text);
        CheckText("status repeats the disk prompt", text, expected);
        if (probe.Active) {
            char log[MAX_PATH];
            if (Format(log, sizeof log, "%s\\%s", o.ReleaseDir, LOG_FILE_NAME))
                Check(FileExists(log) == probe.LogPresent,
                      probe.LogPresent ? "the earlier log is still there during the run"
                                       : "the uninstall removed the log before the run",
                      LOG_FILE_NAME " is %s", FileExists(log) ? "present" : "absent");
            // Files in the run's way are moved aside, not overwritten: they
            // are all still there, in their place or aside.
            long count = CountFiles(o.Dest);
            Check(count >= o.Files,
                  probe.AllFiles
                      ? "the earlier installation is kept during the run"
                      : "the uninstall put back what the earlier installation had moved aside",
                  "%ld of %ld files in the destination", count, o.Files);
        }
        PutVolumeBack(o);
        if (!AnswerBox(box, IDOK))
            return false;
    }

    if (!ExpectBox(s, RUN_TIMEOUT_MS, "the success box appears, captioned with the release name",
                   o.Name, "Successfully installed!", &box))
        return false;
    ControlText(s, IDC_STATUS, text, sizeof text);
    CheckText("status while the success box is open", text, statusDuringSuccess);
    long position = ProgressPosition(s);
    Check(position == o.Files, "progress bar is full at the end", "position %ld of %ld", position,
          o.Files);
    if (!AnswerBox(box, IDOK))
        return false;
    CheckEnabled(s, IDC_UNINSTALL, true, "Uninstall is enabled after the installation");
    return true;
}

static bool PressInstall(const Session &s)
{
    HWND install = GetDlgItem(s.Main, IDC_INSTALL);
    if (!Check(IsWindowEnabled(install) != FALSE, "INSTALL can be pressed", "disabled"))
        return false;
    PressButton(install);
    return true;
}

static void Uninstall(const Session &s)
{
    PressButton(GetDlgItem(s.Main, IDC_UNINSTALL));
    CheckControlText(s, IDC_STATUS, "Uninstall reports success in the status field",
                     "Successfully Uninstalled!");
    long position = -1;
    bool reset = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return (position = ProgressPosition(s)) == 0; });
    Check(reset, "Uninstall returns the progress bar to 0", "position %ld", position);
    CheckEnabled(s, IDC_UNINSTALL, false, "Uninstall disables itself");
}

// ---------------------------------------------------------------------------
// Scenarios

// Startup state, a screenshot pause, a three-volume installation with a
// disk prompt, a pause for the script's checks of the result, uninstall.
static void ScenarioInstall(const Options &o)
{
    if (!TakeVolumeOut(o))
        return;
    Session s;
    if (StartAndWait(o, &s)) {
        CheckStartState(s, o, false);
        long position = ProgressPosition(s);
        Check(position == 0, "progress bar starts at 0", "position %ld", position);
        Pause(o, "started");
        if (EnterDestination(s, o)) {
            CheckRoomAfterLeaving(s);
            PromptProbe none = {false, false, false};
            if (PressInstall(s) &&
                FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!")) {
                char text[512];
                ControlText(s, IDC_STATUS, text, sizeof text);
                CheckText("status keeps the success text after the box", text,
                          "Successfully installed!");
                Pause(o, "installed");
                Uninstall(s);
            }
        }
    }
    CloseInstaller(&s);
}

// Install once; start again with the log present; INSTALL answered No
// (the earlier installation stays until overwritten), then Yes (it is
// removed before the new run starts).
static void ScenarioReinstallQuestion(const Options &o)
{
    Session s;
    PromptProbe none = {false, false, false};
    if (TakeVolumeOut(o) && StartAndWait(o, &s) && EnterDestination(s, o) && PressInstall(s))
        FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!");
    CloseInstaller(&s);

    if (!TakeVolumeOut(o) || !StartAndWait(o, &s)) {
        CloseInstaller(&s);
        return;
    }
    Check(ControlEnabled(s, IDC_UNINSTALL), "Uninstall is enabled at start (log present)",
          "disabled");
    PromptProbe keep = {true, true, true};
    if (EnterDestination(s, o) && PressInstall(s) &&
        FollowInstall(s, o, ANSWER_NO, keep, "Successfully installed!")) {
        PromptProbe removed = {true, false, false};
        if (TakeVolumeOut(o) && PressInstall(s))
            FollowInstall(s, o, ANSWER_YES, removed, "Successfully installed!");
    }
    CloseInstaller(&s);
}

// The first volume is not a RAR archive: an error box, no success, and no
// log, so Uninstall stays disabled.
static void ScenarioBadArchive(const Options &o)
{
    Session s;
    if (StartAndWait(o, &s) && EnterDestination(s, o) && PressInstall(s)) {
        char expected[512], text[512];
        Box box;
        if (Format(expected, sizeof expected, "%s\\%s is not RAR archive", o.ReleaseDir,
                   o.Archive) &&
            ExpectBox(s, RUN_TIMEOUT_MS, "a bad archive is reported", "KVET UnRar Error", expected,
                      &box)) {
            ControlText(s, IDC_STATUS, text, sizeof text);
            CheckText("status repeats the error", text, expected);
            if (AnswerBox(box, IDOK))
                CheckEnabled(s, IDC_UNINSTALL, false,
                             "Uninstall stays disabled after a run that extracted nothing");
        }
    }
    CloseInstaller(&s);
}

// A need larger than any disk: at start only Free is greyed; leaving the
// destination field disables INSTALL and names the drive.
static void ScenarioNoSpace(const Options &o)
{
    Session s;
    if (StartAndWait(o, &s)) {
        char text[512], expected[64];
        ControlText(s, IDC_NEED, text, sizeof text);
        if (Format(expected, sizeof expected, "%ldMB", o.Need))
            CheckText("Need field shows the huge need", text, expected);
        Check(!ControlEnabled(s, IDC_FREE), "Free is greyed at start", "enabled");
        Check(ControlEnabled(s, IDC_INSTALL), "INSTALL is still enabled at start", "disabled");
        ControlText(s, IDC_STATUS, text, sizeof text);
        CheckText("status reads Ok at start", text, "Ok");
        if (EnterDestination(s, o) &&
            Format(expected, sizeof expected, "Not enough space on drive %c:", o.Dest[0])) {
            CheckControlText(s, IDC_STATUS, "status names the drive without room", expected);
            CheckEnabled(s, IDC_INSTALL, false, "INSTALL is disabled after leaving the field");
            Check(!ControlEnabled(s, IDC_FREE), "Free stays greyed", "enabled");
        }
    }
    CloseInstaller(&s);
}

// Enter in the destination field presses INSTALL without the field losing
// the focus: the trailing backslash reaches the installation (the script
// reads it in the log). The success box then takes the focus, so the space
// check runs at that moment: it drops the backslash but leaves the run's
// result in the status.
static void ScenarioEnter(const Options &o)
{
    Session s;
    if (StartAndWait(o, &s)) {
        HWND field = GetDlgItem(s.Main, IDC_DESTINATION);
        Check(FocusOf(s) == field, "the destination field has the focus at start",
              "focus is on %p", (void *)FocusOf(s));
        char typed[MAX_PATH];
        PromptProbe none = {false, false, false};
        if (Format(typed, sizeof typed, "%s\\", o.Dest) &&
            Check(SetText(field, typed), "the destination is typed into its field",
                  "WM_SETTEXT failed") &&
            TakeVolumeOut(o) && InFront(s)) {
            if (FocusOf(s) != field) {
                ClickAt(field);
                WaitFocus(s, field, true);
            }
            SendKey(VK_RETURN);
            if (FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!")) {
                CheckControlText(s, IDC_DESTINATION,
                                 "the success box took the focus: the field lost its backslash",
                                 o.Dest);
                CheckControlText(s, IDC_STATUS, "the status keeps the result after the box",
                                 "Successfully installed!");
            }
        }
    }
    CloseInstaller(&s);
}

// A release the installer cannot start with (no unrar library beside it,
// a settings value it refuses): the critical box saying --critical, no
// main window, then the process ends.
static void ScenarioCritical(const Options &o)
{
    Session s;
    if (!StartInstaller(o, &s))
        return;
    Box box;
    if (ExpectBox(s, WINDOW_TIMEOUT_MS, "the critical-error box appears", "KVET CriticalError",
                  o.CriticalText, &box)) {
        char prefix[64];
        Check(MainWindowTitlePrefix(prefix, sizeof prefix) &&
                  !FindDialog(s.Process.dwProcessId, NULL, prefix),
              "no main window is shown", "the main window is open");
        AnswerBox(box, IDOK);
        bool ended = WaitForSingleObject(s.Process.hProcess, WINDOW_TIMEOUT_MS) == WAIT_OBJECT_0;
        DWORD status = 1;
        GetExitCodeProcess(s.Process.hProcess, &status);
        Check(ended && status == 0, "the installer ends with status 0 after OK",
              ended ? "exit status %lu" : "still running (status %lu)", status);
    }
    CloseInstaller(&s);
}

// Clicks the check box ID and waits for it to show TICKED; STATE is the
// last check state read.
static bool ClickCheckBox(const Session &s, int id, bool ticked, LRESULT *state)
{
    HWND box = GetDlgItem(s.Main, id);
    PressButton(box);
    *state = -1;
    return WaitUntil(WINDOW_TIMEOUT_MS, [&] {
        return Ask(box, BM_GETCHECK, 0, 0, state) && (*state == BST_CHECKED) == ticked;
    });
}

// Ticks "Delete processed archives" when --delete asks for it.
static bool TickDeleteArchives(const Session &s, const Options &o)
{
    if (!o.DeleteArchives)
        return true;
    LRESULT state;
    return Check(ClickCheckBox(s, IDC_DELETE_ARCHIVES, true, &state),
                 "Delete processed archives is ticked", "check state %ld", (long)state);
}

// The held volume stays out: Cancel at the disk prompt ends the run as
// cancelled, in the status and without another box. What the volumes in
// place gave is logged, so Uninstall is offered; the script checks the log
// at the pause, then Uninstall removes it.
static void ScenarioCancelVolume(const Options &o)
{
    if (!TakeVolumeOut(o))
        return;
    Session s;
    char expected[512];
    Box box;
    if (StartAndWait(o, &s) && TickDeleteArchives(s, o) && EnterDestination(s, o) &&
        PressInstall(s) &&
        Format(expected, sizeof expected, "Insert disk with %s\\%s and click 'OK'", o.ReleaseDir,
               o.Hold) &&
        ExpectBox(s, RUN_TIMEOUT_MS, "the installer asks for the held volume", "KVET UnRar Notify",
                  expected, &box)) {
        Check(GetDlgItem(box.Window, IDOK) && GetDlgItem(box.Window, IDCANCEL),
              "the disk prompt offers OK and Cancel", "buttons missing");
        if (AnswerBox(box, IDCANCEL)) {
            CheckControlText(s, IDC_STATUS, "after Cancel the status reads Installation cancelled",
                             "Installation cancelled");
            // A box would come from the end of the run: once the window
            // has handled everything queued, none may be open.
            bool handled = ProveHandled(s.Main);
            HWND other = FindDialog(s.Process.dwProcessId, s.Main, NULL);
            char caption[128] = "", text[512] = "";
            if (other) {
                ReadText(other, caption, sizeof caption);
                ReadText(GetDlgItem(other, MESSAGE_BOX_TEXT_ID), text, sizeof text);
            }
            Check(handled && !other, "no other box after Cancel", "%s \"%s\" says \"%s\"",
                  other ? "a box is open:" : "no sign the window handled the end of the run;",
                  caption, text);
            bool offered =
                CheckEnabled(s, IDC_UNINSTALL, true, "Uninstall is offered for what was extracted");
            Pause(o, "cancelled");
            if (offered)
                Uninstall(s);
        }
    }
    CloseInstaller(&s);
}

// Cancel at the disk prompt, the volume back in the drive, INSTALL again:
// the window asks to continue, and Yes completes the installation from
// where it stopped. The pause "cancelled" lets the script note what the
// cancelled run wrote, so that it can tell which files were written again.
static void ScenarioContinueVolume(const Options &o)
{
    if (!TakeVolumeOut(o))
        return;
    Session s;
    char expected[512];
    Box box;
    if (StartAndWait(o, &s) && EnterDestination(s, o) && PressInstall(s) &&
        Format(expected, sizeof expected, "Insert disk with %s\\%s and click 'OK'", o.ReleaseDir,
               o.Hold) &&
        ExpectBox(s, RUN_TIMEOUT_MS, "the installer asks for the held volume",
                  "KVET UnRar Notify", expected, &box) &&
        AnswerBox(box, IDCANCEL) &&
        CheckControlText(s, IDC_STATUS, "after Cancel the status reads Installation cancelled",
                         "Installation cancelled")) {
        Pause(o, "cancelled");
        char question[512];
        if (PutVolumeBack(o) && PressInstall(s) &&
            Format(question, sizeof question,
                   "The installation into %s stopped after * of %ld files. Continue it?", o.Dest,
                   o.Files) &&
            ExpectBoxLike(s, RUN_TIMEOUT_MS, "INSTALL asks to continue the installation",
                          "KVET Notify", question, &box) &&
            AnswerBox(box, IDYES)) {
            Options whole = o;
            whole.Hold = NULL;
            PromptProbe none = {false, false, false};
            FollowInstall(s, whole, NO_QUESTION, none, "Successfully installed!");
        }
    }
    CloseInstaller(&s);
}

// "Delete processed archives" (--delete yes) over a whole set: the run
// ends with the success box, or with --error, with that error box and
// Uninstall offered for what was extracted. The script checks which
// volumes are left.
static void ScenarioDeleteVolumes(const Options &o)
{
    Session s;
    if (StartAndWait(o, &s) && TickDeleteArchives(s, o) && EnterDestination(s, o) &&
        PressInstall(s)) {
        Box box;
        PromptProbe none = {false, false, false};
        if (!o.Error)
            FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!");
        else if (ExpectBox(s, RUN_TIMEOUT_MS, "the damaged volume fails the run",
                           "KVET UnRar Error", o.Error, &box) &&
                 AnswerBox(box, IDOK))
            CheckEnabled(s, IDC_UNINSTALL, true, "Uninstall is offered for what was extracted");
    }
    CloseInstaller(&s);
}

// ---------------------------------------------------------------------------
// The title bar, the side windows and the music

// A point on the title bar FROM_RIGHT pixels left of the window's right
// edge, where the hot zones are measured from; five pixels down, as the
// banner's frame may cover the bar's lowest row.
static POINT TitleBarPoint(const Session &s, long fromRight)
{
    RECT frame = WindowRect(s.Main);
    RECT bar = WindowRect(GetDlgItem(s.Main, IDC_TITLEBAR));
    POINT point = {frame.right - fromRight, bar.top + 5};
    return point;
}

static void PressAt(const Session &s, POINT point)
{
    PlaceCursor(s.Main, point);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
}

// A drag the press started by mistake would now make the window follow
// the cursor: move it, let the follow timer have its turn in the thread
// of ANSWERING (the window in front), and see that the window stays at
// EXPECTED.
static bool CheckNoDrag(const Session &s, HWND answering, const RECT &expected, const char *what)
{
    POINT cursor;
    GetCursorPos(&cursor);
    cursor.x -= 40;
    cursor.y += 30;
    PlaceCursor(answering, cursor);
    if (!LetTimersRun(answering, DRAG_FOLLOW_MS))
        return Check(false, what, "the installer did not answer after the cursor moved");
    return CheckWindowAt(s.Main, expected, what);
}

// Press in the drag area, move the cursor by (+60,+40) in small steps,
// release once the window has caught up.
static bool DragTitleBar(const Session &s)
{
    const long dx = 60, dy = 40, steps = 10;
    RECT start = WindowRect(s.Main);
    RECT target = start;
    OffsetRect(&target, dx, dy);
    // The drag area's last pixel: one further right is the "?" button.
    POINT press = TitleBarPoint(s, 52);
    PressAt(s, press);
    LetInputSettle(s.Main);
    for (long step = 1; step <= steps; step++) {
        SetCursorPos(press.x + dx * step / steps, press.y + dy * step / steps);
        Sleep(DRAG_STEP_MS);
    }
    // Released once the window has caught up, as a person watching it
    // would: the release must come over the title bar to end the drag.
    WaitUntil(WINDOW_TIMEOUT_MS, [&] {
        RECT now = WindowRect(s.Main);
        return EqualRect(&now, &target) != FALSE;
    });
    MouseButton(MOUSEEVENTF_LEFTUP);
    LetInputSettle(s.Main);
    if (!CheckWindowAt(s.Main, target, "dragging the title bar moves the window by the cursor's offset, "
                                  "same size"))
        return false;
    return CheckNoDrag(s, s.Main, target, "releasing the button over the title bar ends the drag");
}

static bool ClickWithoutMoving(const Session &s)
{
    RECT start = WindowRect(s.Main);
    PressAt(s, TitleBarPoint(s, 300));
    LetInputSettle(s.Main);
    MouseButton(MOUSEEVENTF_LEFTUP);
    LetInputSettle(s.Main);
    return CheckNoDrag(s, s.Main, start,
                       "a press and release in the drag area leaves the window where it was");
}

// The static texts of the About box, and the title-bar picture at its own
// size, wider than the box.
static void CheckAboutContents(HWND about)
{
    static const char *const texts[] = {
        "Version 1.1",
        "Send comments, questions and bug reports to:",
        "KVET - written by the KVET project",
        "kvet@example.org",
    };
    bool found[sizeof texts / sizeof texts[0]] = {};
    HWND picture = NULL;
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64], text[256];
        if (!GetClassNameA(child, className, sizeof className) ||
            lstrcmpiA(className, "Static") != 0)
            continue;
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) {
            picture = child;
            continue;
        }
        ReadText(child, text, sizeof text);
        for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++)
            found[i] = found[i] || strcmp(text, texts[i]) == 0;
    }
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        char what[128];
        if (Format(what, sizeof what, "the About box shows \"%s\"", texts[i]))
            Check(found[i], what, "no static control with that text");
    }
    char text[64];
    ReadText(GetDlgItem(about, IDOK), text, sizeof text);
    CheckText("the About box has an OK button", text, "OK");

    RECT shown = WindowRect(picture), client;
    GetClientRect(about, &client);
    MapWindowPoints(about, NULL, (POINT *)&client, 2);
    Check(picture && shown.right - shown.left == 605 && shown.bottom - shown.top == 14,
          "the About box shows the title-bar picture at its own size", "%s: %ld x %ld",
          picture ? "picture" : "no picture", shown.right - shown.left, shown.bottom - shown.top);
    Check(picture && shown.left == client.left && shown.right > client.right,
          "the picture starts at the box's left edge and is cut by its right edge",
          "picture from x %ld to %ld, client area from %ld to %ld", shown.left, shown.right,
          client.left, client.right);
}

// "?" acts at the press: the box is open before the button comes up.
static bool AboutFromTitleBar(const Session &s, const Options &o)
{
    RECT start = WindowRect(s.Main);
    // The "?" button's leftmost pixel.
    PressAt(s, TitleBarPoint(s, 51));
    HWND about = NULL;
    bool opened = WaitUntil(WINDOW_TIMEOUT_MS, [&] {
        return (about = FindDialog(s.Process.dwProcessId, s.Main, "About KVET")) != NULL;
    });
    if (!Check(opened, "a press on \"?\" opens the About box", "no window captioned About KVET")) {
        MouseButton(MOUSEEVENTF_LEFTUP);
        return false;
    }
    CheckNoDrag(s, about, start, "a press on \"?\" starts no drag");
    MouseButton(MOUSEEVENTF_LEFTUP);
    char caption[64];
    ReadText(about, caption, sizeof caption);
    CheckText("the About box's caption", caption, "About KVET");
    Check(GetWindow(about, GW_OWNER) == s.Main, "the About box is owned by the installer's window",
          "owner %p", (void *)GetWindow(about, GW_OWNER));
    Check(!IsWindowEnabled(s.Main), "the installer's window takes no input under the About box",
          "it is enabled");
    CheckAboutContents(about);
    Pause(o, "about");
    ClickAt(GetDlgItem(about, IDOK));
    bool closed = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return !IsWindow(about); });
    Check(closed, "OK closes the About box", "still open");
    bool enabled = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return IsWindowEnabled(s.Main) != FALSE; });
    Check(enabled, "the installer's window takes input again", "still disabled");
    return closed && CheckWindowAt(s.Main, start, "the window is where it was before the About box");
}

// "_" acts at the press as well. A person would restore the window from
// the task bar; there is none here, so the driver restores it.
static bool MinimiseFromTitleBar(const Session &s)
{
    RECT start = WindowRect(s.Main);
    PressAt(s, TitleBarPoint(s, 35));
    bool iconic = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return IsIconic(s.Main) != FALSE; });
    MouseButton(MOUSEEVENTF_LEFTUP);
    if (!Check(iconic, "a press on \"_\" minimises the window", "not minimised"))
        return false;
    ShowWindow(s.Main, SW_RESTORE);
    bool restored = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return !IsIconic(s.Main); });
    return Check(restored, "the minimised window can be restored", "still minimised") &&
           CheckNoDrag(s, s.Main, start, "a press on \"_\" starts no drag");
}

static void CloseFromTitleBar(const Session &s)
{
    PressAt(s, TitleBarPoint(s, 19));
    bool ended = WaitForSingleObject(s.Process.hProcess, WINDOW_TIMEOUT_MS) == WAIT_OBJECT_0;
    MouseButton(MOUSEEVENTF_LEFTUP);
    Check(ended, "a press on \"X\" closes the window and the installer ends", "still running");
}

// The title bar worked with the mouse. Each button is pressed at its
// leftmost pixel and the drag at the pixel before "?", so that a zone off
// by one pixel shows.
static void ScenarioTitleBar(const Options &o)
{
    Session s;
    if (StartAndWait(o, &s) && InFront(s) && DragTitleBar(s) && ClickWithoutMoving(s) &&
        InFront(s) && AboutFromTitleBar(s, o) && InFront(s) &&
        MinimiseFromTitleBar(s) && InFront(s))
        CloseFromTitleBar(s);
    CloseInstaller(&s);
}

static bool ReadExpectedText(const char *path, char *text, size_t size, size_t *length)
{
    FILE *file = fopen(path, "rb");
    if (!Check(file != NULL, "the expected viewer text is readable", "cannot open %s", path))
        return false;
    *length = fread(text, 1, size - 1, file);
    bool whole = feof(file) != 0;
    fclose(file);
    text[*length] = 0;
    return Check(whole, "the expected viewer text fits the driver's buffer", "%s is too long",
                 path);
}

static void CheckViewerText(HWND viewer, const char *expected, size_t expectedLength)
{
    char shown[8192];
    ReadText(GetDlgItem(viewer, IDC_NFO_TEXT), shown, sizeof shown);
    CheckSameBytes(expectedLength ? "the viewer shows the release notes with simple box lines"
                                  : "the viewer is empty without release notes",
                   shown, strlen(shown), expected, expectedLength);
}

// A click on OK, or Enter, which the dialog manager turns into a press of
// the default button.
static void CloseViewer(const Session &s, HWND viewer, bool enter)
{
    if (enter)
        SendKey(VK_RETURN);
    else
        ClickAt(GetDlgItem(viewer, IDC_NFO_OK));
    bool closed = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return !IsWindow(viewer); });
    Check(closed, enter ? "Enter closes the viewer" : "a click on OK closes the viewer",
          "still open");
    bool enabled = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return IsWindowEnabled(s.Main) != FALSE; });
    Check(enabled, "the installer's window takes input again", "still disabled");
}

// "Read NFO" clicked with the mouse. With release notes a click on OK
// closes the viewer; without, Enter closes the empty viewer through its
// default button.
static void ScenarioViewer(const Options &o)
{
    static char expected[8192];
    size_t expectedLength = 0;
    if (!ReadExpectedText(o.NfoText, expected, sizeof expected, &expectedLength))
        return;
    Session s;
    if (StartAndWait(o, &s) && InFront(s)) {
        ClickAt(GetDlgItem(s.Main, IDC_READ_NFO));
        HWND viewer = NULL;
        bool opened = WaitUntil(WINDOW_TIMEOUT_MS, [&] {
            viewer = FindDialog(s.Process.dwProcessId, s.Main, NULL);
            return viewer && GetDlgItem(viewer, IDC_NFO_TEXT) &&
                   GetForegroundWindow() == viewer;
        });
        if (Check(opened, "Read NFO opens the viewer in front", "no viewer in front")) {
            Check(GetWindow(viewer, GW_OWNER) == s.Main,
                  "the viewer is owned by the installer's window", "owner %p",
                  (void *)GetWindow(viewer, GW_OWNER));
            Check(!IsWindowEnabled(s.Main),
                  "the installer's window takes no input under the viewer", "it is enabled");
            // 348 x 230 dialog units at Fixedsys's base units (8 x 15 pixels).
            RECT client;
            GetClientRect(viewer, &client);
            Check(client.right == 696 && client.bottom == 431,
                  "the viewer's client area is 696 x 431 pixels (Fixedsys)", "got %ld x %ld",
                  client.right, client.bottom);
            CheckViewerText(viewer, expected, expectedLength);
            Pause(o, "viewer");
            // Escape, which closes it too, is in the keyboard tables.
            CloseViewer(s, viewer, expectedLength == 0);
        }
    }
    CloseInstaller(&s);
}

// Clicks "Mute music" and waits for the box to show TICKED; the installer
// must go on answering whatever the sound commands did.
static bool ClickMute(const Session &s, bool ticked, const char *what)
{
    LRESULT state;
    bool reached = ClickCheckBox(s, IDC_MUTE_MUSIC, ticked, &state);
    bool answers = Ask(s.Main, WM_NULL, 0, 0, NULL);
    return Check(reached && answers, what, "check state %ld%s", (long)state,
                 answers ? "" : ", and the installer no longer answers");
}

// Without a MIDI file the box is hidden. With one, but no sound device
// here, it is shown and clear; ticking and clearing it leaves the program
// silent and working, and an installation with it ticked succeeds.
static void ScenarioMusic(const Options &o)
{
    Session s;
    if (StartAndWait(o, &s)) {
        bool shown = IsWindowVisible(GetDlgItem(s.Main, IDC_MUTE_MUSIC)) != FALSE;
        Check(shown == o.Music,
              o.Music ? "Mute music is shown with a MIDI file"
                      : "Mute music is hidden without a MIDI file",
              "it is %s", shown ? "visible" : "hidden");
        if (o.Music && shown) {
            LRESULT state = -1;
            Ask(GetDlgItem(s.Main, IDC_MUTE_MUSIC), BM_GETCHECK, 0, 0, &state);
            Check(state == BST_UNCHECKED, "Mute music starts clear", "check state %ld",
                  (long)state);
            PromptProbe none = {false, false, false};
            if (ClickMute(s, true, "Mute music ticked (music stopped), the installer answers") &&
                ClickMute(s, false, "Mute music cleared (music opened again), it answers") &&
                ClickMute(s, true, "Mute music ticked again, it answers")) {
                // A box would come from the click's handling: once that is
                // proven over, none may be open.
                bool handled = ProveHandled(s.Main);
                HWND box = FindDialog(s.Process.dwProcessId, s.Main, NULL);
                char caption[128] = "";
                if (box)
                    ReadText(box, caption, sizeof caption);
                Check(handled && !box, "no message about the missing sound device", "%s \"%s\"",
                      box ? "a box is open:" : "no sign the last click was handled;", caption);
                if (!box && EnterDestination(s, o) && PressInstall(s))
                    FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!");
            }
        }
    }
    CloseInstaller(&s);
}

// Start-up against the release directory's Install.log (--log): the
// store is the only record Uninstall acts on, so a log there that the
// store does not hold is never offered, whatever it names, and the status
// says nothing of it; a log the previous version recorded as its own is
// taken into the store and offered ("trusted"), as is an installation the
// store holds already (--found yes). While Uninstall is not offered, the
// command sent past the disabled button returns without a box and leaves
// it disabled. Then, with --dest, an installation that stays in place, and
// with --uninstall yes, Uninstall. The script checks the files after the
// end.
static void ScenarioLogTrust(const Options &o)
{
    Session s;
    if (!StartAndWait(o, &s)) {
        CloseInstaller(&s);
        return;
    }
    bool offered = !strcmp(o.Log, "trusted") || o.Found;
    CheckControlText(s, IDC_STATUS, "status reads Ok at start", "Ok");
    CheckEnabled(s, IDC_UNINSTALL, offered,
                 offered ? "Uninstall is offered at start" : "Uninstall is not offered at start");
    if (!offered) {
        // Sent, not posted: it returns once the command has run. A box it
        // opened would keep it from returning.
        HWND button = GetDlgItem(s.Main, IDC_UNINSTALL);
        bool answered = Ask(s.Main, WM_COMMAND, MAKEWPARAM(IDC_UNINSTALL, BN_CLICKED),
                            (LPARAM)button, NULL);
        Check(answered, "the Uninstall command, sent anyway, returns without a box",
              "no answer");
        CheckEnabled(s, IDC_UNINSTALL, false, "Uninstall stays disabled");
    }
    if (o.Dest && EnterDestination(s, o) && PressInstall(s)) {
        PromptProbe none = {false, false, false};
        FollowInstall(s, o, offered ? ANSWER_NO : NO_QUESTION, none, "Successfully installed!");
    }
    if (o.UninstallAtEnd)
        Uninstall(s);
    CloseInstaller(&s);
}

// A window started while another run of the same release goes (one
// without a window, started by the script): the status names the other
// run and INSTALL and Uninstall stay disabled. At the pause "busy" the
// script waits for that run's end; the window then offers both again,
// Uninstall for what that run recorded, which it removes. The script
// checks the destination afterwards.
static void ScenarioBusy(const Options &o)
{
    Session s;
    if (StartAndWait(o, &s)) {
        CheckControlText(s, IDC_STATUS, "the status says another run is using the release",
                         ANOTHER_RUN_MESSAGE);
        CheckEnabled(s, IDC_INSTALL, false, "INSTALL is disabled while the other run goes");
        CheckEnabled(s, IDC_UNINSTALL, false, "Uninstall is disabled while the other run goes");
        Pause(o, "busy");
        CheckControlText(s, IDC_STATUS, "the status reads Ok once the other run has ended", "Ok");
        CheckEnabled(s, IDC_INSTALL, true, "INSTALL is enabled again");
        CheckEnabled(s, IDC_UNINSTALL, true, "Uninstall is offered for what the other run recorded");
        Uninstall(s);
    }
    CloseInstaller(&s);
}

// An installation ended by its process id once --kill-at files are in the
// destination (the window answers no message while the run goes, so its
// progress bar cannot be read then), nothing of the program running after
// that; a pause for
// the script's checks of what the kill left. Started again, the installer
// says it found the interrupted installation and offers Uninstall, which
// removes it. The script checks the destination afterwards.
static void ScenarioInterrupted(const Options &o)
{
    Session s;
    if (!StartAndWait(o, &s) || !EnterDestination(s, o) || !PressInstall(s)) {
        CloseInstaller(&s);
        return;
    }
    long position = -1;
    bool reached = WaitUntil(RUN_TIMEOUT_MS, [&] {
        position = CountFiles(o.Dest);
        return position >= o.KillAt || ProcessEnded(s);
    });
    if (!Check(reached && !ProcessEnded(s), "the installation passes the files to kill at",
               "%ld of %ld files in the destination, the installer %s", position, o.KillAt,
               ProcessEnded(s) ? "ended" : "runs")) {
        CloseInstaller(&s);
        return;
    }
    bool killed = TerminateProcess(s.Process.hProcess, 1) &&
                  WaitForSingleObject(s.Process.hProcess, WINDOW_TIMEOUT_MS) == WAIT_OBJECT_0;
    Check(killed && position < o.Files, "the installer is ended by its process id mid-set",
          "%s at %ld of %ld files", killed ? "ended" : "still running", position, o.Files);
    CloseInstaller(&s);
    if (!killed)
        return;
    Pause(o, "killed");

    if (StartAndWait(o, &s)) {
        CheckControlText(s, IDC_STATUS, "the status says an interrupted installation was found",
                         RECOVERED_RUN_MESSAGE);
        CheckEnabled(s, IDC_UNINSTALL, true, "Uninstall is offered for it");
        Uninstall(s);
    }
    CloseInstaller(&s);
}

// ---------------------------------------------------------------------------
// Runs that must not claim more than they did

// A set cut at an entry boundary, "Delete processed archives" ticked
// (--delete): the run ends early with the files it got (--installed) of
// the declared ones (--files), their log is written and Uninstall removes
// them. The script checks the log and the kept last volume at the pause.
static void ScenarioEndedEarly(const Options &o)
{
    Session s;
    char expected[512];
    Box box;
    if (StartAndWait(o, &s) && TickDeleteArchives(s, o) && EnterDestination(s, o) &&
        PressInstall(s) &&
        Format(expected, sizeof expected,
               "The archive set ended early: %ld of %ld files were installed", o.Installed,
               o.Files) &&
        ExpectBox(s, RUN_TIMEOUT_MS, "the cut set is reported as ended early", "KVET UnRar Error",
                  expected, &box)) {
        CheckControlText(s, IDC_STATUS, "the status repeats it", expected);
        long position = ProgressPosition(s);
        Check(position < o.Files, "the progress bar is not full", "position %ld of %ld",
              position, o.Files);
        if (AnswerBox(box, IDOK) &&
            CheckEnabled(s, IDC_UNINSTALL, true,
                         "Uninstall is enabled: the partial installation is logged")) {
            Pause(o, "ended-early");
            Uninstall(s);
        }
    }
    CloseInstaller(&s);
}

// Opens PATH for reading without any sharing: nothing can delete it while
// the handle is open.
static HANDLE HoldOpen(const char *path)
{
    HANDLE held = CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    DWORD error = GetLastError();
    Check(held != INVALID_HANDLE_VALUE, "an installed file is held open without sharing",
          "CreateFile of %s failed with error %lu", path, error);
    return held;
}

// Presses Uninstall, which must end with a box saying PATTERN ("*" for
// any text) and the status saying the same. Uninstall stays offered only
// for items that could not be removed; a kept changed file is no longer
// part of the installation.
static bool UninstallToBox(const Session &s, const char *what, const char *pattern)
{
    static const char leftBehind[] = "Uninstalled, but ";
    Box box;
    PressButton(GetDlgItem(s.Main, IDC_UNINSTALL));
    if (!ExpectBoxLike(s, WINDOW_TIMEOUT_MS, what, "KVET Notify", pattern, &box))
        return false;
    printf("# Uninstall says: %s\n", box.Text);
    CheckControlText(s, IDC_STATUS, "the status says the same", box.Text);
    bool again = strncmp(pattern, leftBehind, sizeof leftBehind - 1) == 0;
    return AnswerBox(box, IDOK) &&
           CheckEnabled(s, IDC_UNINSTALL, again,
                        again ? "Uninstall stays enabled for another try"
                              : "Uninstall disables itself: nothing is left to remove");
}

// The first Uninstall while --hold-open's file is held: it names that one
// file, keeps Uninstall for another try and a log of what remains (the
// script reads it at the pause); once the handle is closed the second one
// removes the rest.
static void UninstallPastHeldFile(const Session &s, const Options &o)
{
    HANDLE held = HoldOpen(o.HoldOpen);
    if (held == INVALID_HANDLE_VALUE)
        return;
    char expected[512];
    bool named = Format(expected, sizeof expected,
                        "Uninstalled, but 1 items could not be removed; the first: %s",
                        o.HoldOpen) &&
                 UninstallToBox(s, "Uninstall names the file it could not remove", expected);
    if (named)
        Pause(o, "partly-uninstalled");
    CloseHandle(held);
    if (named)
        Uninstall(s);
}

// An installation into --dest and its removal: Uninstall is offered only
// once the run has logged it. Before Uninstall, a pause for the script's
// checks, and the file of --read-only gets that attribute; with
// --hold-open, the removal goes past a file held open; with
// --uninstall-says, it ends with that box.
static void ScenarioInstallRemove(const Options &o)
{
    Session s;
    PromptProbe none = {false, false, false};
    if (StartAndWait(o, &s) &&
        CheckEnabled(s, IDC_UNINSTALL, false, "Uninstall is disabled at start (no log)") &&
        EnterDestination(s, o) && PressInstall(s) &&
        FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!")) {
        Pause(o, "installed-to-remove");
        if (o.ReadOnly) {
            BOOL set = SetFileAttributesA(o.ReadOnly, FILE_ATTRIBUTE_READONLY);
            DWORD error = GetLastError();
            Check(set && (GetFileAttributesA(o.ReadOnly) & FILE_ATTRIBUTE_READONLY),
                  "an installed file is made read-only", "%s: error %lu", o.ReadOnly, error);
        }
        if (o.HoldOpen)
            UninstallPastHeldFile(s, o);
        else if (o.UninstallSays)
            UninstallToBox(s, "Uninstall says in a box what it left", o.UninstallSays);
        else
            Uninstall(s);
    }
    CloseInstaller(&s);
}

// Proof that the command just given has been handled without opening a box.
static void CheckNoBox(const Session &s, const char *what)
{
    bool handled = ProveHandled(s.Main);
    HWND box = FindDialog(s.Process.dwProcessId, s.Main, NULL);
    char caption[128] = "";
    if (box)
        ReadText(box, caption, sizeof caption);
    Check(handled && !box, what, "%s \"%s\"",
          box ? "a box is open:" : "no sign the command was handled;", caption);
}

// An installation into --dest, which the script deletes at the pause
// "installed-to-lose". Uninstall says in the status and a box that the
// folder is gone, then asks whether to forget the installation: No keeps
// it offered (a pause "kept" for the script's checks of the record and the
// entry), Yes forgets it and Uninstall disables itself.
static void ScenarioGoneDestination(const Options &o)
{
    Session s;
    PromptProbe none = {false, false, false};
    char gone[512], forgotten[512];
    if (!Format(gone, sizeof gone, "The installation's folder %s is gone: nothing was removed",
                o.Dest) ||
        !Format(forgotten, sizeof forgotten,
                "The installation in %s is forgotten: its record and its entry in the list of "
                "programs are removed",
                o.Dest) ||
        !StartAndWait(o, &s) || !EnterDestination(s, o) || !PressInstall(s) ||
        !FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!")) {
        CloseInstaller(&s);
        return;
    }
    Pause(o, "installed-to-lose");
    static const int answers[] = {IDNO, IDYES};
    for (int answer : answers) {
        const char *said = answer == IDNO ? "No" : "Yes";
        char what[128];
        Box box;
        PressButton(GetDlgItem(s.Main, IDC_UNINSTALL));
        if (!ExpectBox(s, WINDOW_TIMEOUT_MS, "Uninstall says in a box that the folder is gone",
                       "KVET Notify", gone, &box) ||
            !CheckControlText(s, IDC_STATUS, "the status says the same", gone) ||
            !AnswerBox(box, IDOK) ||
            !ExpectBox(s, WINDOW_TIMEOUT_MS, "then it asks whether to forget the installation",
                       "KVET Notify", FORGET_QUESTION, &box) ||
            !AnswerBox(box, answer))
            break;
        Format(what, sizeof what, "%s ends the command without another box", said);
        CheckNoBox(s, what);
        if (answer == IDNO) {
            CheckControlText(s, IDC_STATUS, "after No the status still says the folder is gone",
                             gone);
            CheckEnabled(s, IDC_UNINSTALL, true, "after No Uninstall stays offered");
            Pause(o, "kept");
        } else {
            CheckControlText(s, IDC_STATUS, "after Yes the status says it is forgotten", forgotten);
            CheckEnabled(s, IDC_UNINSTALL, false, "after Yes Uninstall disables itself");
        }
    }
    CloseInstaller(&s);
}

// "C:\" typed: the field makes it "C:", which is the drive's root, and
// INSTALL refuses it in the status. Then the empty field: INSTALL follows
// the field's changes, and Enter, or the command sent past the disabled
// button, starts no run. Then a drive that does not exist. The script sees
// that nothing was extracted.
static void ScenarioDestinationRefusals(const Options &o)
{
    Session s;
    if (!StartAndWait(o, &s)) {
        CloseInstaller(&s);
        return;
    }
    HWND field = GetDlgItem(s.Main, IDC_DESTINATION);
    if (Check(SetText(field, "C:\\"), "C:\\ is typed into the destination field",
              "WM_SETTEXT failed") &&
        LeaveDestinationField(s) &&
        CheckControlText(s, IDC_DESTINATION, "leaving the field makes it C:", "C:") &&
        PressInstall(s)) {
        CheckControlText(s, IDC_STATUS, "INSTALL refuses the drive's root",
                         "Choose a folder of its own: C:\\ cannot be uninstalled safely");
        CheckNoBox(s, "the refusal opens no box and starts no run");
    }

    static const struct {
        const char *Typed;
        bool Enabled;
    } steps[] = {{"", false}, {"C:\\KVET-E2E\\EMPTY", true}, {"", false}};
    for (const auto &step : steps) {
        char what[128];
        if (!Check(SetText(field, step.Typed), "the destination field is changed",
                   "WM_SETTEXT failed") ||
            !Format(what, sizeof what, "INSTALL is %s with the field \"%s\"",
                    step.Enabled ? "enabled" : "disabled", step.Typed) ||
            !CheckEnabled(s, IDC_INSTALL, step.Enabled, what)) {
            CloseInstaller(&s);
            return;
        }
    }
    if (InFront(s)) {
        if (FocusOf(s) != field) {
            ClickAt(field);
            WaitFocus(s, field, true);
        }
        SendKey(VK_RETURN);
        CheckNoBox(s, "Enter in the empty field opens no box and starts no run");
        CheckControlText(s, IDC_STATUS, "the status asks for a destination",
                         "Choose a destination folder");
    }
    // Sent, not posted: it returns once the command has run; a run's box
    // would keep it from returning.
    bool answered = Ask(s.Main, WM_COMMAND, MAKEWPARAM(IDC_INSTALL, BN_CLICKED),
                        (LPARAM)GetDlgItem(s.Main, IDC_INSTALL), NULL);
    Check(answered, "the Install command, sent anyway, returns without a box", "no answer");
    CheckControlText(s, IDC_STATUS, "the status still asks for a destination",
                     "Choose a destination folder");
    // Last, as it leaves INSTALL disabled until the field is left again: a
    // drive that does not exist. Leaving the field names it in the status,
    // and the Install command, sent past the button, refuses it the same
    // way without a box.
    static const char missingDrive[] = "The destination's drive does not exist: Q:\\";
    if (Check(SetText(field, "Q:\\KVET-E2E"), "Q:\\KVET-E2E is typed into the destination field",
              "WM_SETTEXT failed") &&
        LeaveDestinationField(s) &&
        CheckControlText(s, IDC_STATUS, "leaving the field names the missing drive",
                         missingDrive)) {
        bool returned = Ask(s.Main, WM_COMMAND, MAKEWPARAM(IDC_INSTALL, BN_CLICKED),
                            (LPARAM)GetDlgItem(s.Main, IDC_INSTALL), NULL);
        Check(returned, "the Install command for the missing drive returns without a box",
              "no answer");
        CheckControlText(s, IDC_STATUS, "INSTALL refuses the missing drive", missingDrive);
    }
    CloseInstaller(&s);
}

// The progress bar's whole range, both ends.
static void CheckProgressRange(const Session &s, long upper, const char *what)
{
    LRESULT lower = -1;
    Ask(GetDlgItem(s.Main, IDC_PROGRESS), PBM_GETRANGE, TRUE, 0, &lower);
    long bound = ProgressUpperBound(s);
    Check(lower == 0 && bound == upper, what, "range %ld..%ld, expected 0..%ld", (long)lower, bound,
          upper);
}

// A set of more files than 16 bits count: the bar's range is the whole
// count, and the bar is full at the end.
static void ScenarioFullBar(const Options &o)
{
    Session s;
    PromptProbe none = {false, false, false};
    if (StartAndWait(o, &s)) {
        CheckProgressRange(s, o.Files, "the progress range is 0..Files at start");
        if (EnterDestination(s, o) && PressInstall(s) &&
            FollowInstall(s, o, NO_QUESTION, none, "Successfully installed!")) {
            CheckProgressRange(s, o.Files, "the progress range is still 0..Files after the run");
            long position = ProgressPosition(s);
            Check(position == o.Files, "the progress bar stays full", "position %ld of %ld",
                  position, o.Files);
        }
    }
    CloseInstaller(&s);
}

// ---------------------------------------------------------------------------

static bool ParseOptions(int argc, char **argv, Options *o)
{
    memset(o, 0, sizeof *o);
    if (argc < 3)
        return false;
    o->Scenario = argv[1];
    DWORD length = GetFullPathNameA(argv[2], sizeof o->ReleaseDir, o->ReleaseDir, NULL);
    if (length == 0 || length >= sizeof o->ReleaseDir)
        return false;
    size_t end = strlen(o->ReleaseDir);
    if (end > 3 && o->ReleaseDir[end - 1] == '\\')
        o->ReleaseDir[end - 1] = 0;
    o->Name = "";
    for (int i = 3; i + 1 < argc; i += 2) {
        const char *key = argv[i], *value = argv[i + 1];
        if (!strcmp(key, "--name"))
            o->Name = value;
        else if (!strcmp(key, "--archive"))
            o->Archive = value;
        else if (!strcmp(key, "--need"))
            o->Need = strtol(value, NULL, 10);
        else if (!strcmp(key, "--files"))
            o->Files = strtol(value, NULL, 10);
        else if (!strcmp(key, "--dest"))
            o->Dest = value;
        else if (!strcmp(key, "--hold"))
            o->Hold = value;
        else if (!strcmp(key, "--stash"))
            o->Stash = value;
        else if (!strcmp(key, "--delete") && !strcmp(value, "yes"))
            o->DeleteArchives = true;
        else if (!strcmp(key, "--error"))
            o->Error = value;
        else if (!strcmp(key, "--critical"))
            o->CriticalText = value;
        else if (!strcmp(key, "--sync"))
            o->SyncDir = value;
        else if (!strcmp(key, "--nfo-text"))
            o->NfoText = value;
        else if (!strcmp(key, "--music") && !strcmp(value, "yes"))
            o->Music = true;
        else if (!strcmp(key, "--log") &&
                 (!strcmp(value, "ignored") || !strcmp(value, "trusted") || !strcmp(value, "none")))
            o->Log = value;
        else if (!strcmp(key, "--found") && !strcmp(value, "yes"))
            o->Found = true;
        else if (!strcmp(key, "--uninstall") && !strcmp(value, "yes"))
            o->UninstallAtEnd = true;
        else if (!strcmp(key, "--installed"))
            o->Installed = strtol(value, NULL, 10);
        else if (!strcmp(key, "--read-only"))
            o->ReadOnly = value;
        else if (!strcmp(key, "--hold-open"))
            o->HoldOpen = value;
        else if (!strcmp(key, "--uninstall-says"))
            o->UninstallSays = value;
        else if (!strcmp(key, "--kill-at"))
            o->KillAt = strtol(value, NULL, 10);
        else
            return false;
    }
    if ((argc - 3) % 2 != 0 || (o->Hold && !o->Stash))
        return false;
    return true;
}

int main(int argc, char **argv)
{
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        fprintf(stderr, "usage: kvet_driver SCENARIO RELEASE_DIR [--name TEXT] [--archive FILE]\n"
                        "  [--need N] [--files N] [--dest PATH] [--hold FILE --stash DIR]\n"
                        "  [--delete yes] [--error TEXT] [--critical TEXT]\n"
                        "  [--sync DIR] [--nfo-text FILE] [--music yes]\n"
                        "  [--log ignored|trusted|none] [--found yes] [--uninstall yes]\n"
                        "  [--installed N] [--read-only PATH] [--hold-open PATH]\n"
                        "  [--uninstall-says TEXT] [--kill-at N]\n");
        return 2;
    }
    static const struct {
        const char *Name;
        void (*Run)(const Options &);
        bool NeedsDest;
    } scenarios[] = {
        {"install", ScenarioInstall, true},
        {"reinstall-question", ScenarioReinstallQuestion, true},
        {"bad-archive", ScenarioBadArchive, true},
        {"no-space", ScenarioNoSpace, true},
        {"enter", ScenarioEnter, true},
        {"critical", ScenarioCritical, false},
        {"title-bar", ScenarioTitleBar, false},
        {"viewer", ScenarioViewer, false},
        {"music", ScenarioMusic, false},
        {"log-trust", ScenarioLogTrust, false},
        {"cancel-volume", ScenarioCancelVolume, true},
        {"continue-volume", ScenarioContinueVolume, true},
        {"delete-volumes", ScenarioDeleteVolumes, true},
        {"ended-early", ScenarioEndedEarly, true},
        {"install-remove", ScenarioInstallRemove, true},
        {"destination-refusals", ScenarioDestinationRefusals, false},
        {"full-bar", ScenarioFullBar, true},
        {"interrupted", ScenarioInterrupted, true},
        {"busy", ScenarioBusy, false},
        {"gone-destination", ScenarioGoneDestination, true},
    };
    bool known = false;
    for (const auto &scenario : scenarios) {
        if (strcmp(scenario.Name, o.Scenario) != 0)
            continue;
        known = true;
        if (scenario.NeedsDest && !o.Dest)
            Check(false, "options", "--dest is required by %s", scenario.Name);
        else if (!strcmp(o.Scenario, "bad-archive") && !o.Archive)
            Check(false, "options", "--archive is required by bad-archive");
        else if (!strcmp(o.Scenario, "viewer") && !o.NfoText)
            Check(false, "options", "--nfo-text is required by viewer");
        else if (!strcmp(o.Scenario, "music") && o.Music && !o.Dest)
            Check(false, "options", "--dest is required by music with --music yes");
        else if (!strcmp(o.Scenario, "log-trust") && !o.Log)
            Check(false, "options", "--log is required by log-trust");
        else if (!strcmp(o.Scenario, "critical") && !o.CriticalText)
            Check(false, "options", "--critical is required by critical");
        else if ((!strcmp(o.Scenario, "cancel-volume") || !strcmp(o.Scenario, "continue-volume")) &&
                 !o.Hold)
            Check(false, "options", "--hold is required by %s", o.Scenario);
        else if (!strcmp(o.Scenario, "interrupted") && o.KillAt <= 0)
            Check(false, "options", "--kill-at is required by interrupted");
        else
            scenario.Run(o);
    }
    if (!known)
        Check(false, "options", "unknown scenario %s", o.Scenario);
    return ReportTotals();
}
