// Times an installation under Wine, for tests/wine/bench-window.
//
//   bench_window window RELEASE_DIR DEST NAME FILES
//     Starts kvet.exe in RELEASE_DIR, types DEST into the destination field,
//     presses INSTALL and times the run from the click until the success box
//     (captioned NAME) is on screen; then confirms the box and exits.
//   bench_window engine ENGINE_EXE WORK_DIR ARCHIVE DEST FILES
//     Times a whole ENGINE_EXE ARCHIVE DEST process (started in WORK_DIR,
//     where it writes its log), from its start to its end.
//   bench_window start ENGINE_EXE
//     Times an ENGINE_EXE process that stops at once (no arguments): what
//     starting a process costs, included in the engine's figure.
//
// On success prints the seconds and nothing else. The window and engine
// modes then count the files under DEST: fewer or more than FILES is an
// error. Errors go to stderr as "bench_window: ..." with exit status 1.
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "resources/resource.h"
#include "tests/wine/harness_win.h"

static const DWORD WINDOW_TIMEOUT_MS = 90000;
static const DWORD RUN_TIMEOUT_MS = 600000;
static const DWORD EXIT_TIMEOUT_MS = 30000;
// Polling for the success box: often enough for a fine figure.
static const DWORD POLL_MS = 2;
// Whether the installer still runs is looked at less often.
static const DWORD CHECK_MS = 100;

static int Fail(const char *format, ...) HARNESS_PRINTF(1, 2);
static int Fail(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "bench_window: %s\n", text);
    return 1;
}

static double Seconds(const LARGE_INTEGER &from, const LARGE_INTEGER &to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

static int CheckFiles(const char *dest, long expected)
{
    long count = CountFiles(dest);
    if (count != expected)
        return Fail("%ld files under %s, expected %ld", count, dest, expected);
    return 0;
}

static bool ParseCount(const char *text, long *value)
{
    char *end = NULL;
    *value = strtol(text, &end, 10);
    return end != text && *end == '\0' && *value >= 0;
}

// ---------------------------------------------------------------------------
// Windows of the installer's process

static void ReadText(HWND window, char *text, size_t size)
{
    ReadWindowText(window, text, size, WINDOW_TIMEOUT_MS);
}

// A visible dialog of the process other than EXCLUDE and other than one
// captioned EXPECTED (which may turn visible between two looks for it).
static HWND FindOtherDialog(DWORD processId, HWND exclude, const char *expected)
{
    return FindProcessDialog(processId, exclude, NULL, expected);
}

static bool Ended(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Reports a box that is not the success box and dismisses it.
static int UnexpectedBox(HWND box)
{
    char caption[256], text[512];
    ReadText(box, caption, sizeof caption);
    ReadText(GetDlgItem(box, MESSAGE_BOX_TEXT_ID), text, sizeof text);
    HWND button = GetDlgItem(box, IDNO);
    PressButton(button ? button : GetDlgItem(box, IDOK));
    WaitWindowClosed(box, WINDOW_TIMEOUT_MS, 10);
    return Fail("the installer showed \"%s\": \"%s\"", caption, text);
}

struct Installer {
    PROCESS_INFORMATION Process;
    HWND Main;
};

static int WaitMainWindow(Installer *s, const char *title)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA("#32770", title);
        if (window && OwnedBy(window, s->Process.dwProcessId) && IsWindowVisible(window)) {
            s->Main = window;
            return 0;
        }
        HWND box = FindOtherDialog(s->Process.dwProcessId, NULL, title);
        if (box)
            return UnexpectedBox(box);
        if (Ended(s->Process.hProcess))
            return Fail("the installer ended before its window opened");
        if (Expired(start, WINDOW_TIMEOUT_MS))
            return Fail("no window \"%s\"", title);
        Sleep(20);
    }
}

// From the click to the success box, which is found by its caption, NAME
// (the main window's title differs: WINDOW_TITLE_FORMAT around NAME).
static int TimeInstall(Installer *s, const char *name, double *seconds)
{
    HWND install = GetDlgItem(s->Main, IDC_INSTALL);
    if (!IsWindowEnabled(install))
        return Fail("INSTALL is disabled");
    LARGE_INTEGER clicked, shown;
    QueryPerformanceCounter(&clicked);
    PressButton(install);
    // A box disables the main window it belongs to: until then one cheap
    // look at the main window's style per poll. Looking through all windows
    // by caption takes many calls into the Wine server, which the installer
    // needs for every file it writes.
    DWORD start = GetTickCount(), lastCheck = start;
    HWND box = NULL;
    for (;;) {
        if (!IsWindowEnabled(s->Main)) {
            box = FindWindowA("#32770", name);
            if (box && OwnedBy(box, s->Process.dwProcessId) && IsWindowVisible(box))
                break;
            HWND other = FindOtherDialog(s->Process.dwProcessId, s->Main, name);
            if (other)
                return UnexpectedBox(other);
        }
        if (Expired(lastCheck, CHECK_MS)) {
            lastCheck = GetTickCount();
            if (Ended(s->Process.hProcess))
                return Fail("the installer ended during the run");
            if (Expired(start, RUN_TIMEOUT_MS))
                return Fail("no success box within %lu s", RUN_TIMEOUT_MS / 1000);
        }
        Sleep(POLL_MS);
    }
    QueryPerformanceCounter(&shown);
    *seconds = Seconds(clicked, shown);

    // The box is shown a moment before its text is in place.
    char text[512];
    start = GetTickCount();
    do {
        ReadText(GetDlgItem(box, MESSAGE_BOX_TEXT_ID), text, sizeof text);
        if (text[0])
            break;
        Sleep(10);
    } while (!Expired(start, WINDOW_TIMEOUT_MS));
    if (strcmp(text, "Successfully installed!") != 0)
        return UnexpectedBox(box);
    PressButton(GetDlgItem(box, IDOK));
    if (!WaitWindowClosed(box, WINDOW_TIMEOUT_MS, 10))
        return Fail("the success box does not close");
    return 0;
}

static int WindowMode(const char *releaseDir, const char *dest, const char *name, long files)
{
    char title[300];
    if (!MainWindowTitle(title, sizeof title, name))
        return Fail("the name is too long");

    Installer s;
    memset(&s, 0, sizeof s);
    DWORD error = 0;
    if (!StartInstallerIn(releaseDir, &s.Process, &error))
        return Fail("cannot start " INSTALLER_PROGRAM_NAME " in %s: error %lu", releaseDir,
                    error);

    double seconds = 0;
    LRESULT typed = 0;
    int failed = WaitMainWindow(&s, title);
    if (!failed && !(AskWindow(GetDlgItem(s.Main, IDC_DESTINATION), WM_SETTEXT, 0, (LPARAM)dest,
                               &typed, WINDOW_TIMEOUT_MS) &&
                     typed))
        failed = Fail("cannot type the destination");
    if (!failed)
        failed = TimeInstall(&s, name, &seconds);
    if (!EndInstaller(&s.Process, s.Main, EXIT_TIMEOUT_MS) && !failed)
        failed = Fail("Exit does not end the installer");
    if (failed)
        return failed;
    if (CheckFiles(dest, files))
        return 1;
    printf("%.3f\n", seconds);
    return 0;
}

// ---------------------------------------------------------------------------
// The engine alone

// Runs COMMAND_LINE in WORK_DIR with its output discarded; the time from
// its start to its end.
static int TimeProcess(const char *program, char *commandLine, const char *workDir,
                       double *seconds, DWORD *exitCode)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, NULL);
    if (nul == INVALID_HANDLE_VALUE)
        return Fail("cannot open NUL: error %lu", GetLastError());
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process;
    LARGE_INTEGER started, ended;
    QueryPerformanceCounter(&started);
    BOOL ok = CreateProcessA(program, commandLine, NULL, NULL, TRUE, 0, NULL, workDir, &startup,
                             &process);
    DWORD error = GetLastError();
    CloseHandle(nul);
    if (!ok)
        return Fail("cannot start %s: error %lu", program, error);
    DWORD waited = WaitForSingleObject(process.hProcess, RUN_TIMEOUT_MS);
    QueryPerformanceCounter(&ended);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0)
        return Fail("%s did not end within %lu s", program, RUN_TIMEOUT_MS / 1000);
    *seconds = Seconds(started, ended);
    return 0;
}

static int EngineMode(const char *engine, const char *workDir, const char *archive,
                      const char *dest, long files)
{
    char commandLine[3 * MAX_PATH + 16];
    if (!FitText(commandLine, sizeof commandLine, "\"%s\" \"%s\" \"%s\"", engine, archive, dest))
        return Fail("a path is too long");
    // Only the result lines, not one status line per file.
    SetEnvironmentVariableA("KVET_QUIET", "1");
    double seconds = 0;
    DWORD exitCode = 0;
    if (TimeProcess(engine, commandLine, workDir, &seconds, &exitCode))
        return 1;
    if (exitCode != 0)
        return Fail("the engine run failed (exit status %lu)", exitCode);
    if (CheckFiles(dest, files))
        return 1;
    printf("%.3f\n", seconds);
    return 0;
}

static int StartMode(const char *engine)
{
    char commandLine[MAX_PATH + 2];
    char workDir[MAX_PATH];
    if (!FitText(commandLine, sizeof commandLine, "\"%s\"", engine) ||
        !GetCurrentDirectoryA(sizeof workDir, workDir))
        return Fail("a path is too long");
    double seconds = 0;
    DWORD exitCode = 0;
    if (TimeProcess(engine, commandLine, workDir, &seconds, &exitCode))
        return 1;
    // Without arguments the engine prints its usage and returns 2.
    if (exitCode != 2)
        return Fail("the engine without arguments returned %lu, not 2", exitCode);
    printf("%.3f\n", seconds);
    return 0;
}

int main(int argc, char **argv)
{
    long files = 0;
    if (argc == 6 && !strcmp(argv[1], "window") && ParseCount(argv[5], &files))
        return WindowMode(argv[2], argv[3], argv[4], files);
    if (argc == 7 && !strcmp(argv[1], "engine") && ParseCount(argv[6], &files))
        return EngineMode(argv[2], argv[3], argv[4], argv[5], files);
    if (argc == 3 && !strcmp(argv[1], "start"))
        return StartMode(argv[2]);
    fprintf(stderr, "usage: bench_window window RELEASE_DIR DEST NAME FILES\n"
                    "       bench_window engine ENGINE_EXE WORK_DIR ARCHIVE DEST FILES\n"
                    "       bench_window start ENGINE_EXE\n");
    return 2;
}
