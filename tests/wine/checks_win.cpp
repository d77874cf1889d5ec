// See checks_win.h.
#include "tests/wine/checks_win.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Counts of every check made in this process; ReportTotals prints them, and Failed decides the
// exit status.
static int Passed, Failed;

// Prints "ok - WHAT" or "not ok - WHAT: DETAIL" and returns OK so callers can branch on it; the
// detail is formatted only when the check fails.
bool Check(bool ok, const char *what, const char *detailFormat, ...)
{
    if (ok) {
        Passed++;
        printf("ok - %s\n", what);
    } else {
        Failed++;
        char detail[1024];
        va_list args;
        va_start(args, detailFormat);
        FitTextV(detail, sizeof detail, detailFormat, args);
        va_end(args);
        printf("not ok - %s: %s\n", what, detail);
    }
    // Flushed at once, so each result line is out before the next step, even if the run ends
    // abruptly later.
    fflush(stdout);
    return ok;
}

bool CheckText(const char *what, const char *actual, const char *expected)
{
    return Check(strcmp(actual, expected) == 0, what, "got \"%s\", expected \"%s\"", actual,
                 expected);
}

// A text that does not fit counts as one failed check, quoting at most 60 characters of what the
// buffer holds.
bool Format(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    bool fits = FitTextV(buffer, size, format, args);
    va_end(args);
    if (!fits)
        return Check(false, "text fits its buffer", "\"%.60s...\" is too long", buffer);
    return true;
}

// Polls until the control shows EXPECTED or WINDOW_TIMEOUT_MS passes; on a timeout the detail
// gives the last text read.
bool CheckControlText(const Session &s, int id, const char *what, const char *expected)
{
    char seen[512];
    bool shown = WaitUntil(WINDOW_TIMEOUT_MS, [&] {
        ControlText(s, id, seen, sizeof seen);
        return strcmp(seen, expected) == 0;
    });
    return Check(shown, what, "got \"%s\", expected \"%s\"", seen, expected);
}

// Polls the same way for the enabled state; on a timeout the detail names the state the control
// kept.
bool CheckEnabled(const Session &s, int id, bool enabled, const char *what)
{
    bool reached = WaitUntil(WINDOW_TIMEOUT_MS, [&] { return ControlEnabled(s, id) == enabled; });
    return Check(reached, what, "it stays %s", enabled ? "disabled" : "enabled");
}

// For example left 10, top 20, right 110, bottom 70 gives "(10,20) 100 x 50".
static void RectText(const RECT &rect, char *text, size_t size)
{
    Format(text, size, "(%ld,%ld) %ld x %ld", rect.left, rect.top, rect.right - rect.left,
           rect.bottom - rect.top);
}

bool CheckWindowAt(HWND window, const RECT &expected, const char *what)
{
    RECT now = WindowRect(window);
    char got[64], wanted[64];
    RectText(now, got, sizeof got);
    RectText(expected, wanted, sizeof wanted);
    return Check(EqualRect(&now, &expected) != FALSE, what, "window at %s, expected %s", got,
                 wanted);
}

// Reports the first differing byte: shown "abc" against expected "abd" stops at 2 and says byte 2
// is 99, expected 100; when one is a prefix of the other, the shorter side reads "end".
bool CheckSameBytes(const char *what, const char *shown, size_t shownLength,
                    const char *expected, size_t expectedLength)
{
    size_t at = 0;
    while (at < shownLength && at < expectedLength && shown[at] == expected[at])
        at++;
    char got[8] = "end", wanted[8] = "end";
    if (at < shownLength)
        Format(got, sizeof got, "%u", (unsigned char)shown[at]);
    if (at < expectedLength)
        Format(wanted, sizeof wanted, "%u", (unsigned char)expected[at]);
    // Equal only when the lengths match and every byte agreed.
    return Check(shownLength == expectedLength && at == expectedLength, what,
                 "byte %lu is %s, expected %s (%lu bytes shown, %lu expected)", (unsigned long)at,
                 got, wanted, (unsigned long)shownLength, (unsigned long)expectedLength);
}

// A missing button, or a box still open after WINDOW_TIMEOUT_MS, is a failed check.
bool AnswerBox(const Box &box, int buttonId)
{
    HWND button = GetDlgItem(box.Window, buttonId);
    if (!button)
        return Check(false, "the message box has the expected button", "no button %d in \"%s\"",
                     buttonId, box.Caption);
    PressButton(button);
    if (!WaitWindowClosed(box.Window, WINDOW_TIMEOUT_MS, POLL_MS))
        return Check(false, "the message box closes", "\"%s\" is still open", box.Caption);
    return true;
}

// "*" matches any run of characters, none included; every other character only itself. Tracing
// "a*c" on "abbc": "a" matches, the star records "bbc", "c" fails on "b" twice, so the star takes
// "b" then "bb", and "c" then matches.
bool TextLike(const char *text, const char *pattern)
{
    // Iterative: after a "*", a mismatch moves that star's match one on.
    const char *star = NULL, *resume = NULL;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == *text) {
            pattern++;
            text++;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (*pattern == '*')
        pattern++;
    return *pattern == 0;
}

static bool ExpectBoxWith(const Session &s, DWORD timeout, const char *what, const char *caption,
                          const char *text, bool pattern, Box *box)
{
    // The detail notes when the installer has ended, which tells a crash from a slow box.
    if (!WaitBox(s, timeout, box))
        return Check(false, what, "no message box appeared%s",
                     ProcessEnded(s) ? " (the installer ended)" : "");
    bool said = pattern ? TextLike(box->Text, text) : strcmp(box->Text, text) == 0;
    if (!Check(strcmp(box->Caption, caption) == 0 && said, what,
               "box \"%s\" says \"%s\", expected \"%s\" saying \"%s\"", box->Caption, box->Text,
               caption, text)) {
        // A wrong box is dismissed, with No where it has one, so it does not block the steps that
        // follow.
        int button = GetDlgItem(box->Window, IDNO) ? IDNO : IDOK;
        AnswerBox(*box, button);
        return false;
    }
    return true;
}

bool ExpectBox(const Session &s, DWORD timeout, const char *what, const char *caption,
               const char *text, Box *box)
{
    return ExpectBoxWith(s, timeout, what, caption, text, false, box);
}

bool ExpectBoxLike(const Session &s, DWORD timeout, const char *what, const char *caption,
                   const char *pattern, Box *box)
{
    return ExpectBoxWith(s, timeout, what, caption, pattern, true, box);
}

// Exit status: 1 if any check failed, otherwise 0.
int ReportTotals(void)
{
    printf("%d passed, %d failed\n", Passed, Failed);
    fflush(stdout);
    return Failed ? 1 : 0;
}
