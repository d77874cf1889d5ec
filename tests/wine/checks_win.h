// The driver's checks: each prints "ok - WHAT" or "not ok - WHAT: DETAIL"
// and is counted; the comparisons and the box expectations built on them.
#ifndef KVET_CHECKS_WIN_H
#define KVET_CHECKS_WIN_H

#include <windows.h>

#include <stddef.h>

#include "tests/wine/harness_win.h"
#include "tests/wine/input_win.h"

// Counts and prints one check; returns OK.
bool Check(bool ok, const char *what, const char *detailFormat, ...) HARNESS_PRINTF(3, 4);

bool CheckText(const char *what, const char *actual, const char *expected);

// Bounded formatting; a text that does not fit is a failed check.
bool Format(char *buffer, size_t size, const char *format, ...) HARNESS_PRINTF(3, 4);

// Waits until the control shows EXPECTED.
bool CheckControlText(const Session &s, int id, const char *what, const char *expected);

// Waits until the control is enabled (ENABLED) or disabled.
bool CheckEnabled(const Session &s, int id, bool enabled, const char *what);

bool CheckWindowAt(HWND window, const RECT &expected, const char *what);

// SHOWN against EXPECTED byte for byte; a mismatch names the first
// differing byte.
bool CheckSameBytes(const char *what, const char *shown, size_t shownLength,
                    const char *expected, size_t expectedLength);

// Presses BUTTON_ID in the box and waits until the box has closed.
bool AnswerBox(const Box &box, int buttonId);

// Waits for the next box and checks its caption and text. A box with
// another caption fails the check, shows what it said and is dismissed.
bool ExpectBox(const Session &s, DWORD timeout, const char *what, const char *caption,
               const char *text, Box *box);

// TEXT against PATTERN, where "*" stands for any run of characters.
bool TextLike(const char *text, const char *pattern);
// The same with a PATTERN for the box's text.
bool ExpectBoxLike(const Session &s, DWORD timeout, const char *what, const char *caption,
                   const char *pattern, Box *box);
// Prints "N passed, M failed"; the exit status: 1 when a check failed.
int ReportTotals(void);

#endif
