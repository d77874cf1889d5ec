// The journal of a run; see journal.h.
#include "install/journal.h"

#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/entry_names.h"
#include "install/entry_paths.h"
#include "install/install_log.h"
#include "install/trust.h"
#include "platform/codepage.h"
#include "platform/platform.h"

// How often the journal is flushed to the disk: what a power cut can take.
#define JOURNAL_FLUSH_MILLISECONDS 1000

// The run's journal (NULL: none) and where it is.
static void *Journal;
static char JournalPath[KVET_PATH_SIZE];

int JournalPathFor(const char *logPath, char *journal, size_t size)
{
    // Both log names end in an extension; a dot is never a trail byte.
    const char *dot = strrchr(logPath, '.');
    if (!dot)
        return 0;
    int stem = (int)(dot - logPath);
    return FormatText(journal, size, "%.*s%s", stem, logPath, JOURNAL_EXTENSION);
}

// The lines a record vouches for: the id, then the destination.
static int FormatHeader(const char *destination, char *header, size_t size)
{
    unsigned char id[JOURNAL_ID_BYTES];
    char hex[2 * JOURNAL_ID_BYTES + 1];
    if (!PlatformRandomBytes(id, sizeof id))
        return 0;
    FormatHex(id, sizeof id, hex);
    return FormatText(header, size, "%s\r\n%s%s\r\n", hex, JOURNAL_DESTINATION_TAG, destination);
}

int StartJournal(const char *destination)
{
    char header[2 * JOURNAL_ID_BYTES + KVET_PATH_SIZE + 16], path[KVET_PATH_SIZE];
    Journal = NULL;
    JournalPath[0] = '\0';
    // A line break would end the destination's line early.
    if (!LogPath[0] || strchr(destination, '\r') || strchr(destination, '\n') ||
        !JournalPathFor(LogPath, path, sizeof path) ||
        !FormatHeader(destination, header, sizeof header))
        return 0;
    // Never a file that is there already: another run's, or one shipped.
    void *journal = PlatformCreateJournal(path, JOURNAL_FLUSH_MILLISECONDS);
    if (!journal)
        return 0;
    // The file is this run's alone from here: no other run's record can be
    // in the way of its own.
    size_t length = strlen(header);
    if (!RecordFreshBytes(path, header, length) ||
        !PlatformAppendJournal(journal, header, length) || !PlatformFlushJournal(journal)) {
        PlatformCloseJournal(journal);
        PlatformDeleteFile(path);
        ForgetLogRecord(path);
        return 0;
    }
    Journal = journal;
    CopyText(JournalPath, sizeof JournalPath, path);
    return 1;
}

void JournalEntry(const char *name, int isDirectory)
{
    if (!Journal)
        return;
    // Put together by hand: this runs for every entry of the set.
    char line[KVET_PATH_SIZE + 16];
    const char *tag = isDirectory ? JOURNAL_DIR_TAG : JOURNAL_FILE_TAG;
    size_t tagLength = strlen(tag), nameLength = strlen(name);
    size_t length = tagLength + nameLength + 2;
    int written = length <= sizeof line;
    if (written) {
        memcpy(line, tag, tagLength);
        memcpy(line + tagLength, name, nameLength);
        memcpy(line + tagLength + nameLength, "\r\n", 2);
        written = PlatformAppendJournal(Journal, line, length);
    }
    if (!written) {
        // A journal with a gap would claim to name everything: it stays as
        // it is, naming what it did, and takes no more lines.
        PlatformCloseJournal(Journal);
        Journal = NULL;
    }
}

void EndJournal(int logged)
{
    if (!JournalPath[0])
        return;
    PlatformCloseJournal(Journal);
    Journal = NULL;
    if (logged && PlatformDeleteFile(JournalPath))
        ForgetLogRecord(JournalPath);
    JournalPath[0] = '\0';
}

// The next whole line from *at: 1 with the line (its CR LF left off), 0 at
// the end or before a last line without its end (cut by the kill), -1 for a
// line that does not end in CR LF.
static int TakeLine(const char **at, const char *end, const char **line, size_t *length)
{
    const char *newline = (const char *)memchr(*at, '\n', (size_t)(end - *at));
    if (!newline)
        return 0;
    if (newline == *at || newline[-1] != '\r')
        return -1;
    *line = *at;
    *length = (size_t)(newline - 1 - *at);
    *at = newline + 1;
    return 1;
}

// The value of a line that begins with tag into value (size bytes): whole,
// without a zero byte. Returns 1, or 0.
static int TaggedValue(const char *line, size_t length, const char *tag, char *value, size_t size)
{
    size_t tagLength = strlen(tag);
    if (length <= tagLength || memcmp(line, tag, tagLength) != 0 || length - tagLength >= size ||
        memchr(line + tagLength, '\0', length - tagLength))
        return 0;
    memcpy(value, line + tagLength, length - tagLength);
    value[length - tagLength] = '\0';
    return 1;
}

// Records a named entry as the run records it once extracted, the folders
// it lies in included. Returns 0 for a name the run would not have taken
// (it checked every name, and refused a path it had taken before).
static int RecordNamed(const char *name, int isDirectory)
{
    wchar_t wide[KVET_PATH_SIZE];
    if (EntryNameProblem(name) || !PlatformAnsiToWide(name, wide, KVET_PATH_SIZE))
        return 0;
    EntryPathNote note = NoteEntryPath(wide, isDirectory ? PATH_OF_FOLDER : PATH_OF_FILE);
    return (note == ENTRY_PATH_NEW || note == ENTRY_PATH_KNOWN_FOLDER) &&
           RecordEntry(name, isDirectory, note == ENTRY_PATH_KNOWN_FOLDER);
}

// Reads a journal into the entry tables and its destination. Returns the
// number of entries, or -1 when the record does not vouch for it or a line
// is not one a run writes: such a journal is not acted on.
static long ReadJournal(const char *path, const char *data, size_t size, char *destination,
                        size_t destinationSize)
{
    const char *at = data, *end = data + size, *line;
    size_t length;
    char name[KVET_PATH_SIZE];
    if (TakeLine(&at, end, &line, &length) != 1 || TakeLine(&at, end, &line, &length) != 1 ||
        !TaggedValue(line, length, JOURNAL_DESTINATION_TAG, destination, destinationSize) ||
        CheckLogBytes(path, data, (size_t)(at - data)) != LOG_TRUSTED)
        return -1;
    StartEntryTables();
    long entries = 0;
    int taken;
    while ((taken = TakeLine(&at, end, &line, &length)) == 1) {
        int isFile = TaggedValue(line, length, JOURNAL_FILE_TAG, name, sizeof name);
        if (!isFile && !TaggedValue(line, length, JOURNAL_DIR_TAG, name, sizeof name))
            return -1;
        if (!RecordNamed(name, !isFile))
            return -1;
        entries++;
    }
    return taken < 0 ? -1 : entries;
}

// The journal of the log place logPath, if a dead run left one there.
static int RecoverJournal(const char *logPath)
{
    char journal[KVET_PATH_SIZE], destination[KVET_TEXT_SIZE], kept[KVET_PATH_SIZE];
    char *data;
    size_t size;
    if (!logPath[0] || !JournalPathFor(logPath, journal, sizeof journal) ||
        PlatformReadIdleFile(journal, &data, &size) != IDLE_READ_DONE)
        return 0;
    long entries = ReadJournal(journal, data, size, destination, sizeof destination);
    free(data);
    ForgetEntryPaths();
    if (entries < 0)
        return 0;
    if (entries > 0) {
        CopyText(kept, sizeof kept, LogPath);
        CopyText(LogPath, sizeof LogPath, logPath);
        // Where no log can be written the journal stays for another start.
        if (!WriteInstallLog(destination)) {
            CopyText(LogPath, sizeof LogPath, kept);
            return 0;
        }
    }
    if (PlatformDeleteFile(journal))
        ForgetLogRecord(journal);
    return entries > 0;
}

int RecoverJournals(void)
{
    int fromRelease = RecoverJournal(ReleaseLogPath);
    int fromFallback = RecoverJournal(FallbackLogPath);
    return fromRelease || fromFallback;
}
