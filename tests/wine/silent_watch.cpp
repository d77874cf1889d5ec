// Starts kvet.exe with switches and watches it until it ends: every few
// milliseconds the top-level windows are enumerated, and any visible one of
// its process is reported (a run without a window must show none, not even
// a message box) and closed, so that a run that shows one still ends. Prints "# window: TITLE" per window seen, then
// "windows: N", "exit: STATUS" and "elapsed: MS"; exits 0 when it could
// watch the run to its end, 2 otherwise.
//
// Usage: kvet_silent_watch PROGRAM FOLDER "SWITCHES"
//   PROGRAM  kvet.exe's full path
//   FOLDER   the current directory to start it in
//   SWITCHES the command line after the program's name, as one argument
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "resources/resource.h"
#include "tests/wine/harness_win.h"

static const DWORD TIMEOUT_MS = 300000;
static const int MAX_SEEN = 16;

struct Watch {
    DWORD ProcessId;
    HWND Seen[MAX_SEEN];
    int SeenCount;
};

static BOOL CALLBACK NoteWindow(HWND window, LPARAM parameter)
{
    Watch *watch = (Watch *)parameter;
    if (!OwnedBy(window, watch->ProcessId) || !IsWindowVisible(window))
        return TRUE;
    for (int i = 0; i < watch->SeenCount; i++) {
        if (watch->Seen[i] == window)
            return TRUE;
    }
    char title[256];
    if (!GetWindowTextA(window, title, sizeof title))
        title[0] = '\0';
    printf("# window: %s\n", title);
    HWND field = GetDlgItem(window, IDC_DESTINATION);
    if (field) {
        char text[512];
        LRESULT checked = 0;
        ReadWindowText(field, text, sizeof text, 5000);
        printf("# destination field: %s\n", text);
        AskWindow(GetDlgItem(window, IDC_DELETE_ARCHIVES), BM_GETCHECK, 0, 0, &checked, 5000);
        printf("# delete box: %s\n", checked == BST_CHECKED ? "ticked" : "clear");
    }
    fflush(stdout);
    if (watch->SeenCount < MAX_SEEN)
        watch->Seen[watch->SeenCount++] = window;
    PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: kvet_silent_watch PROGRAM FOLDER \"SWITCHES\"\n");
        return 2;
    }
    char commandLine[32768];
    if (!FitText(commandLine, sizeof commandLine, "\"%s\" %s", argv[1], argv[3])) {
        fprintf(stderr, "command line too long\n");
        return 2;
    }
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    DWORD start = GetTickCount();
    if (!CreateProcessA(argv[1], commandLine, NULL, NULL, FALSE, 0, NULL, argv[2], &startup,
                        &process)) {
        fprintf(stderr, "CreateProcess failed with error %lu\n", GetLastError());
        return 2;
    }
    Watch watch = {process.dwProcessId, {}, 0};
    bool ended = false;
    while (!Expired(start, TIMEOUT_MS)) {
        EnumWindows(NoteWindow, (LPARAM)&watch);
        if (WaitForSingleObject(process.hProcess, 2) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
    }
    DWORD status = 0;
    if (!ended)
        TerminateProcess(process.hProcess, 255);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    printf("windows: %d\n", watch.SeenCount);
    if (ended)
        printf("exit: %lu\n", status);
    else
        printf("exit: timeout\n");
    printf("elapsed: %lu\n", GetTickCount() - start);
    return ended ? 0 : 2;
}
