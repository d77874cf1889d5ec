// The switches of kvet.exe; see command_line.h. The line is ANSI text; no
// code page has a second byte below 0x40, so blanks, quotes, '/' and '='
// are never part of a double-byte character and are scanned bytewise.
#include "startup/command_line.h"

#include <string.h>

#include "common/text.h"

// FormatUsage appends one "\n<number> <meaning>" line per ExitStatuses row after this text's
// closing words.
static const char SwitchesUsage[] =
    "kvet.exe [/S] [/U] [/VERIFY] [/DELETE] [/REPLACE] [/LOG=FILE] [/D=PATH]\n"
    "\n"
    "Without switches the window opens.\n"
    "/S\tinstall without a window or message boxes\n"
    "/U\tuninstall what the installation log records, without a window\n"
    "/VERIFY\tcheck every installed file against the installation log, without a window\n"
    "/DELETE\tdelete each archive volume once processed\n"
    "/REPLACE\twith /S: install even when an earlier installation is logged\n"
    "/LOG=FILE\twith /S, /U or /VERIFY: append a line per step to FILE (may be quoted)\n"
    "/D=PATH\tthe destination; last, it takes the rest of the line, blanks included\n"
    "\n"
    "With /S, /U or /VERIFY the release is the folder of kvet.exe. Exit status:";

// Row i holds status i for each run status, and the last row holds EXIT_FAULT (255); RowsInOrder
// checks this at compile time.
constexpr ExitStatusInfo ExitStatuses[EXIT_STATUS_COUNT] = {
    {EXIT_DONE, "done", "done"},
    {EXIT_FAILED, "failed",
     "the run failed: extraction error, incomplete set, refused entry, refused or empty "
     "destination, missing volume, registry import failed"},
    {EXIT_USAGE, "usage error",
     "usage error (unknown or misused switch, a log file that cannot be opened or that names "
     "the installer's own records or the release's files); without /S, /U or /VERIFY a box "
     "says which"},
    {EXIT_CRITICAL, "critical error", "the settings file or unrar.dll cannot be used"},
    {EXIT_LEFT_BEHIND, "items left behind",
     "uninstall left something behind (the log keeps it for another /U)"},
    {EXIT_NO_SPACE, "not enough space", "not enough space at the destination"},
    {EXIT_EARLIER_INSTALL, "refused over an earlier installation",
     "an earlier installation exists, or several may be this release's (the log names "
     "them): run /U first, or pass /REPLACE"},
    {EXIT_NO_LOG, "found no installation log",
     "/U or /VERIFY found no installation log, or cannot tell which of several is this "
     "release's (the log names them)"},
    {EXIT_NO_RECORD, "stopped: no record could be kept",
     "no record of the installation could be kept: nothing (more) was installed"},
    {EXIT_BUSY, "refused: another run is going",
     "another KVET run is using this release or destination"},
    {EXIT_DAMAGED, "refused: the record is damaged",
     "the installation's record is damaged: nothing was removed, installed or checked"},
    {EXIT_DIFFERS, "found differences", "the installation differs from what was installed"},
    {EXIT_FAULT, "stopped on a fault",
     "KVET stopped on a fault: what it wrote is in its journal, and the next start makes the "
     "record of it"},
};

// Each run status stands at its own index, EXIT_FAULT last: a row added,
// dropped or moved fails the build.
static constexpr int RowsInOrder(int row)
{
    // Traced from row 0: with EXIT_RUN_STATUSES at 12, rows 0 to 11 must hold statuses 0 to 11 and
    // row 12 must hold EXIT_FAULT. Reaching row 13 (EXIT_STATUS_COUNT) ends the recursion as true.
    return row == EXIT_STATUS_COUNT ||
           (ExitStatuses[row].Status == (row < EXIT_RUN_STATUSES ? row : EXIT_FAULT) &&
            RowsInOrder(row + 1));
}
static_assert(RowsInOrder(0), "ExitStatuses out of step with ExitStatus");

// The search is linear because EXIT_FAULT's value 255 is not its index. A status no row holds,
// such as 12, gives "unknown".
const char *ExitStatusOutcome(int status)
{
    for (const ExitStatusInfo &row : ExitStatuses) {
        if (row.Status == status)
            return row.Outcome;
    }
    return "unknown";
}

int UninstallExitStatus(UninstallResult result)
{
    switch (result) {
    case UNINSTALL_DONE: return EXIT_DONE;
    case UNINSTALL_LEFT_BEHIND: return EXIT_LEFT_BEHIND;
    case UNINSTALL_REFUSED: return EXIT_FAILED;
    case UNINSTALL_BUSY: return EXIT_BUSY;
    case UNINSTALL_DAMAGED: return EXIT_DAMAGED;
    // Left unforgotten: nothing was done.
    case UNINSTALL_GONE: return EXIT_FAILED;
    }
    // Reached only for a value outside the results named in the switch.
    return EXIT_FAILED;
}

int FormatUsage(char *text, size_t size)
{
    // The switches text is copied first, and each row is then appended at the current end, found
    // with strlen. Any copy or format that fails returns 0 and leaves text partly filled.
    if (!CopyText(text, size, SwitchesUsage))
        return 0;
    for (const ExitStatusInfo &row : ExitStatuses) {
        size_t used = strlen(text);
        if (!FormatText(text + used, size - used, "\n%d %s", row.Status, row.Meaning))
            return 0;
    }
    return 1;
}

static int IsBlank(char c)
{
    // Only space and tab separate switches; any other character, a newline included, belongs to a
    // token.
    return c == ' ' || c == '\t';
}

// Whether the token [start, end) is the switch name, in any case.
static int SwitchIs(const char *start, const char *end, const char *name)
{
    // Only the token's letters are folded, since names are passed in upper case: "/verify" matches
    // "/VERIFY". Lengths must match exactly, so "/SX" is not "/S".
    size_t length = strlen(name);
    if ((size_t)(end - start) != length)
        return 0;
    for (size_t i = 0; i < length; i++) {
        char c = start[i];
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        if (c != name[i])
            return 0;
    }
    return 1;
}

// Whether text starts with the prefix ("/D=", "/LOG="), in any case.
static int StartsWithSwitch(const char *text, const char *prefix)
{
    size_t length = strlen(prefix);
    // strnlen first makes sure text holds at least as many bytes as the prefix, so SwitchIs never
    // reads past the terminator of a shorter line.
    return strnlen(text, length) == length && SwitchIs(text, text + length, prefix);
}

// Records the first problem only: it is the one the user must fix first.
static int Problem(char *problem, size_t size, int *failed, const char *text)
{
    // Later problems still set *failed. Returning 0 lets callers return this call directly as
    // their failure result.
    if (!*failed)
        CopyText(problem, size, text);
    *failed = 1;
    return 0;
}

// Names the offending token in the problem; a very long one is shown by
// its start with a mark that it goes on.
static void TokenProblem(char *problem, size_t size, int *failed, const char *what,
                         const char *start, const char *end)
{
    enum { SHOWN = 60 };
    // A 100-byte token, for example, shows as the label, its first 60 bytes and "...". The extra
    // 80 bytes of the buffer hold the label and punctuation.
    int length = (int)(end - start);
    char text[SHOWN + 80];
    FormatText(text, sizeof text, "%s: %.*s%s", what, length > SHOWN ? SHOWN : length, start,
               length > SHOWN ? "..." : "");
    Problem(problem, size, failed, text);
}

// The value of /LOG=, quoted or up to the next blank; *next is where the
// next switch may start, NULL after a quote that is not closed. Returns 0 when the value is unusable (the problem
// is set).
static int TakeLogFile(const char *value, CommandLine *options, const char **next,
                       char *problem, size_t size, int *failed)
{
    const char *start = value, *end;
    *next = NULL;
    // In quoted form the name is what lies between the quotes, and the closing quote must be
    // followed by a blank or the line's end.
    if (*value == '"') {
        start = value + 1;
        end = strchr(start, '"');
        if (!end)
            return Problem(problem, size, failed, "/LOG= has a quote that is not closed");
        *next = end + 1;
        // *next already points past the closing quote here, so the scan resumes after this
        // problem.
        if (**next && !IsBlank(**next))
            return Problem(problem, size, failed, "/LOG= has text after its closing quote");
    } else {
        end = start;
        // In unquoted form the name ends at a blank or the line's end. A quote met on the way is
        // refused rather than kept in the name.
        while (*end && !IsBlank(*end) && *end != '"')
            end++;
        if (*end == '"')
            return Problem(problem, size, failed, "/LOG= has a quote inside its file name");
        *next = end;
    }
    // This check comes after both forms, so a bare /LOG= and /LOG="" are both refused here.
    if (end == start)
        return Problem(problem, size, failed, "/LOG= names no file");
    // A repeated /LOG= shows as a name already in LogFile, which ParseCommandLine cleared at the
    // start.
    if (options->LogFile[0])
        return Problem(problem, size, failed, "/LOG= is given twice");
    // The bound leaves room for the terminator, so a name of sizeof LogFile - 1 bytes still fits.
    if ((size_t)(end - start) >= sizeof options->LogFile)
        return Problem(problem, size, failed, "The /LOG= file name is too long");
    memcpy(options->LogFile, start, (size_t)(end - start));
    options->LogFile[end - start] = '\0';
    return 1;
}

// The value of /D=: the rest of the line as it stands.
static void TakeDestination(const char *value, CommandLine *options, char *problem, size_t size,
                            int *failed)
{
    // The flag is set before any check, so that a line ending in "/D=" still counts as giving a
    // destination.
    options->HasDestination = 1;
    // Since /D= keeps everything up to the end, any quotes would stay in the path, so they are
    // refused instead.
    if (strchr(value, '"'))
        Problem(problem, size, failed,
                "/D= takes the rest of the line as it stands and no quotes: drop them");
    else if (!CopyText(options->Destination, sizeof options->Destination, value))
        Problem(problem, size, failed, "The /D= path is too long");
}

// Switches that make no sense together are refused rather than ignored.
static void CheckCombination(const CommandLine *options, char *problem, size_t size, int *failed)
{
    // The else-if chain reports only the first rule broken: /VERIFY /REPLACE gets the /VERIFY
    // message, not the /REPLACE one.
    if (options->Verify && (options->Silent || options->Uninstall || options->HasDestination ||
                            options->DeleteArchives || options->Replace || options->Remove[0]))
        Problem(problem, size, failed,
                "/VERIFY only checks: /S, /U, /D=, /DELETE and /REPLACE do not go with it");
    else if (options->Uninstall && (options->HasDestination || options->DeleteArchives || options->Replace))
        Problem(problem, size, failed, "/U uninstalls only: /D=, /DELETE and /REPLACE do not go with it");
    else if (options->Remove[0] && (options->Silent || options->HasDestination ||
                                    options->DeleteArchives || options->Replace))
        Problem(problem, size, failed, "/REMOVE= goes with /U and /LOG= only");
    else if (options->Replace && !options->Silent)
        Problem(problem, size, failed, "/REPLACE goes with /S only (the window asks)");
    else if (options->LogFile[0] && !RunsWithoutWindow(options))
        Problem(problem, size, failed, "/LOG= goes with /S, /U or /VERIFY only");
}

int ParseCommandLine(const char *text, CommandLine *options, char *problem, size_t problemSize)
{
    int failed = 0;
    // Zeroing puts every switch in its off state with empty strings. TakeLogFile's repeat check
    // and the unterminated /REMOVE= copy below depend on this.
    memset(options, 0, sizeof *options);
    if (problemSize)
        problem[0] = '\0';
    const char *p = text;
    for (;;) {
        while (IsBlank(*p))
            p++;
        if (!*p)
            break;
        // /D= is tested before the general token scan because its value may hold blanks. Leaving
        // the loop here makes everything after it part of the path.
        if (StartsWithSwitch(p, "/D=")) {
            TakeDestination(p + 3, options, problem, problemSize, &failed);
            break;
        }
        if (StartsWithSwitch(p, "/REMOVE=")) {
            const char *start = p + 8;
            for (p = start; *p && !IsBlank(*p);)
                p++;
            // An empty value, or one with no room left for a terminator, is refused. The token
            // shown starts at "/REMOVE=" itself.
            if (p == start || (size_t)(p - start) >= sizeof options->Remove)
                TokenProblem(problem, problemSize, &failed, "Unusable switch", start - 8, p);
            else
                memcpy(options->Remove, start, (size_t)(p - start));
            continue;
        }
        if (StartsWithSwitch(p, "/LOG=")) {
            // After a broken quote there is no telling where the next
            // switch starts.
            TakeLogFile(p + 5, options, &p, problem, problemSize, &failed);
            // TakeLogFile has moved p past the value. It is NULL only after an unclosed quote.
            if (!p)
                break;
            continue;
        }
        // Any other token runs to the next blank and must match a plain switch as a whole.
        const char *start = p;
        while (*p && !IsBlank(*p))
            p++;
        // A repeated switch just sets its flag again. An unknown one is recorded and the scan goes
        // on, so later switches are still set.
        if (SwitchIs(start, p, "/S"))
            options->Silent = 1;
        else if (SwitchIs(start, p, "/U"))
            options->Uninstall = 1;
        else if (SwitchIs(start, p, "/VERIFY"))
            options->Verify = 1;
        else if (SwitchIs(start, p, "/DELETE"))
            options->DeleteArchives = 1;
        else if (SwitchIs(start, p, "/REPLACE"))
            options->Replace = 1;
        else if (SwitchIs(start, p, "/?"))
            options->ShowUsage = 1;
        else
            TokenProblem(problem, problemSize, &failed, "Unknown switch", start, p);
    }
    // Combination rules run only when every token was accepted, so a token problem is the one
    // reported when there is one.
    if (!failed)
        CheckCombination(options, problem, problemSize, &failed);
    return !failed;
}
