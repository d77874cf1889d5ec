// See harness_win.h.
#include "tests/wine/harness_win.h"

#include <stdio.h>
#include <string.h>

#include "common/formats.h"
#include "resources/resource.h"

bool FitTextV(char *buffer, size_t size, const char *format, va_list args)
{
    // vsnprintf returns the length the whole text needs, or a negative number on an encoding
    // error. The text fits only when that length leaves room for the terminator: with SIZE 8, a
    // 7-character result fits and an 8-character one does not.
    int length = vsnprintf(buffer, size, format, args);
    return length >= 0 && (size_t)length < size;
}

bool FitText(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    bool fits = FitTextV(buffer, size, format, args);
    va_end(args);
    return fits;
}

bool Expired(DWORD start, DWORD timeout)
{
    // The unsigned subtraction stays right across the tick counter's wrap: a start of 0xFFFFFFF0
    // and a current count of 0x10 give 0x20 elapsed.
    return GetTickCount() - start >= timeout;
}

bool AskWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result,
               DWORD timeout)
{
    DWORD_PTR reply = 0;
    // A zero return means a timeout or a failure. RESULT is written only on success, so the
    // caller's starting value survives either one.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, timeout, &reply))
        return false;
    if (result)
        *result = (LRESULT)reply;
    return true;
}

void ReadWindowText(HWND window, char *text, size_t size, DWORD timeout)
{
    // Writes the first byte unconditionally, so SIZE must be at least one.
    text[0] = '\0';
    if (!window || !AskWindow(window, WM_GETTEXT, (WPARAM)size, (LPARAM)text, NULL, timeout))
        FitText(text, size, "<no answer>");
}

void PressButton(HWND button)
{
    PostMessageA(button, BM_CLICK, 0, 0);
}

bool WaitWindowClosed(HWND window, DWORD timeout, DWORD poll)
{
    DWORD start = GetTickCount();
    // A window that remains but is hidden ends the wait just as a destroyed one does. The timeout
    // is checked before each sleep, so the wait can overrun TIMEOUT by up to one POLL.
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (Expired(start, timeout))
            return false;
        Sleep(poll);
    }
    return true;
}

bool MainWindowTitle(char *title, size_t size, const char *name)
{
    return FitText(title, size, WINDOW_TITLE_FORMAT, name);
}

bool MainWindowTitlePrefix(char *prefix, size_t size)
{
    const char *name = strstr(WINDOW_TITLE_FORMAT, "%s");
    // The precision copies only the characters before the first "%s". A format without "%s" gives
    // false.
    return name && FitText(prefix, size, "%.*s", (int)(name - WINDOW_TITLE_FORMAT),
                           WINDOW_TITLE_FORMAT);
}

bool StartInstallerIn(const char *releaseDir, PROCESS_INFORMATION *process, DWORD *error)
{
    // The command line holds the program path plus the two quotes around it, which keep a path
    // with spaces as one argument.
    char program[MAX_PATH], commandLine[MAX_PATH + 2];
    if (!FitText(program, sizeof program, "%s\\%s", releaseDir, INSTALLER_PROGRAM_NAME) ||
        !FitText(commandLine, sizeof commandLine, "\"%s\"", program)) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, NULL, releaseDir, &startup,
                        process)) {
        *error = GetLastError();
        return false;
    }
    return true;
}

bool EndInstaller(PROCESS_INFORMATION *process, HWND main, DWORD timeout)
{
    bool ended = true;
    // A process that has already exited counts as having ended by itself, and Exit is not pressed.
    if (WaitForSingleObject(process->hProcess, 0) != WAIT_OBJECT_0) {
        if (main && IsWindow(main))
            PressButton(GetDlgItem(main, IDC_EXIT));
        ended = WaitForSingleObject(process->hProcess, timeout) == WAIT_OBJECT_0;
        // A killed process leaves ENDED false, with exit code 1.
        if (!ended)
            TerminateProcess(process->hProcess, 1);
    }
    // Both handles are closed on every path, so PROCESS must not be used afterwards.
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
    return ended;
}

bool OwnedBy(HWND window, DWORD processId)
{
    DWORD owner = 0;
    // If the lookup fails, OWNER stays 0 and matches no nonzero process id.
    GetWindowThreadProcessId(window, &owner);
    return owner == processId;
}

// Carries the criteria into the EnumWindows callback through LPARAM. Found stays NULL until a
// window matches.
struct DialogQuery {
    DWORD ProcessId;
    HWND Exclude;
    const char *TitlePrefix;
    const char *NotTitle;
    HWND Found;
};

static BOOL CALLBACK MatchDialog(HWND window, LPARAM lParam)
{
    DialogQuery *query = (DialogQuery *)lParam;
    if (window == query->Exclude || !OwnedBy(window, query->ProcessId) || !IsWindowVisible(window))
        return TRUE;
    char className[64];
    // "#32770" is the system class used by dialog boxes and message boxes.
    if (!GetClassNameA(window, className, sizeof className) || strcmp(className, "#32770") != 0)
        return TRUE;
    char title[512];
    // A title that cannot be read is treated as empty, so only an empty prefix accepts it.
    if (!GetWindowTextA(window, title, sizeof title))
        title[0] = '\0';
    if (query->TitlePrefix && strncmp(title, query->TitlePrefix, strlen(query->TitlePrefix)) != 0)
        return TRUE;
    if (query->NotTitle && strcmp(title, query->NotTitle) == 0)
        return TRUE;
    query->Found = window;
    // Returning FALSE stops the enumeration, so the first matching top-level window wins.
    return FALSE;
}

HWND FindProcessDialog(DWORD processId, HWND exclude, const char *titlePrefix,
                       const char *notTitle)
{
    DialogQuery query = {processId, exclude, titlePrefix, notTitle, NULL};
    EnumWindows(MatchDialog, (LPARAM)&query);
    return query.Found;
}

long CountFiles(const char *dir)
{
    char pattern[MAX_PATH];
    if (!FitText(pattern, sizeof pattern, "%s\\*", dir))
        return -1;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    // A folder that cannot be searched counts as empty, not as an error.
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    long count = 0;
    do {
        // In a do-while loop, continue jumps to the condition, so FindNextFileA still advances
        // past "." and "..".
        if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, ".."))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            char sub[MAX_PATH];
            long inner = FitText(sub, sizeof sub, "%s\\%s", dir, found.cFileName) ? CountFiles(sub)
                                                                                  : -1;
            // A too-long path anywhere below makes the whole count -1. The break still reaches
            // FindClose.
            if (inner < 0) {
                count = -1;
                break;
            }
            count += inner;
        } else {
            count++;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}
