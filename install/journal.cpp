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
#include "install/store.h"
#include "platform/codepage.h"
#include "platform/platform.h"

// How often the journal is flushed to the disk: what a power cut can take.
#define JOURNAL_FLUSH_MILLISECONDS 1000

// The run's journal (NULL: none) and where it is.
static void *Journal;
static char JournalPath[KVET_PATH_SIZE];

static int StoreJournalPath(char *path, size_t size)
{
    return StoreFolder[0] && JoinPath(path, size, StoreFolder, STORE_JOURNAL_NAME);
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
    if (strchr(destination, '\r') || strchr(destination, '\n') ||
        !StoreJournalPath(path, sizeof path) || !FormatHeader(destination, header, sizeof header))
        return 0;
    // The run holds its release's lock: a journal still here is a dead
    // run's. What it names becomes the record first; one that names
    // nothing a run writes just goes.
    if (PlatformFileReadable(path)) {
        RecoverJournal();
        PlatformDeleteFile(path);
    }
    void *journal = PlatformCreateJournal(path, JOURNAL_FLUSH_MILLISECONDS);
    if (!journal)
        return 0;
    size_t length = strlen(header);
    if (!PlatformAppendJournal(journal, header, length)) {
        PlatformCloseJournal(journal, 0);
        PlatformDeleteFile(path);
        return 0;
    }
    Journal = journal;
    CopyText(JournalPath, sizeof JournalPath, path);
    return 1;
}

int JournalLine(const char *tag, const char *value)
{
    if (!Journal)
        return 0;
    // Put together by hand: this runs for every entry of the set.
    char line[KVET_PATH_SIZE + 24];
    size_t tagLength = strlen(tag), valueLength = strlen(value);
    size_t length = tagLength + valueLength + 2;
    int written = length <= sizeof line;
    if (written) {
        memcpy(line, tag, tagLength);
        memcpy(line + tagLength, value, valueLength);
        memcpy(line + tagLength + valueLength, "\r\n", 2);
        written = PlatformAppendJournal(Journal, line, length);
    }
    if (!written) {
        // A journal with a gap would claim to name everything: it stays as
        // it is, naming what it did, and takes no more lines.
        PlatformCloseJournal(Journal, 1);
        Journal = NULL;
    }
    return written;
}

int JournalEntry(const char *name, int isDirectory)
{
    return JournalLine(isDirectory ? JOURNAL_DIR_TAG : JOURNAL_FILE_TAG, name);
}

int JournalMark(const FileMark *mark)
{
    char text[FILE_MARK_TEXT_SIZE];
    FormatFileMark(mark, text);
    return JournalLine(JOURNAL_MARK_TAG, text);
}

void EndJournal(int logged)
{
    if (!JournalPath[0])
        return;
    // Once the record names what the journal named, the journal goes.
    PlatformCloseJournal(Journal, !logged);
    Journal = NULL;
    if (logged)
        PlatformDeleteFile(JournalPath);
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

// Records a named entry as the run records it. Returns 0 for a name the
// run would not have taken (it checked every name, and refused a path it
// had taken before).
static int RecordNamed(const char *name, int isDirectory)
{
    wchar_t wide[KVET_PATH_SIZE];
    if (EntryNameProblem(name) || !PlatformAnsiToWide(name, wide, KVET_PATH_SIZE))
        return 0;
    EntryPathNote note = NoteEntryPath(wide, isDirectory ? PATH_OF_FOLDER : PATH_OF_FILE);
    return (note == ENTRY_PATH_NEW || note == ENTRY_PATH_KNOWN_FOLDER) &&
           RecordEntry(name, isDirectory, note == ENTRY_PATH_KNOWN_FOLDER);
}

// An original moved aside: "NUMBER:NAME".
static int RecordMoved(const char *value)
{
    char *end;
    long number = strtol(value, &end, 10);
    if (end == value || *value < '0' || *value > '9' || *end != ':' || number < 0 ||
        EntryNameProblem(end + 1))
        return 0;
    return AddMoved(number, end + 1);
}

// One line of a journal after its head into the tables. Returns 0 for a
// line no run writes.
static int RecordLine(const char *line, size_t length)
{
    char value[KVET_PATH_SIZE];
    FileMark mark;
    if (TaggedValue(line, length, JOURNAL_FILE_TAG, value, sizeof value))
        return RecordNamed(value, 0);
    if (TaggedValue(line, length, JOURNAL_DIR_TAG, value, sizeof value))
        return RecordNamed(value, 1);
    if (TaggedValue(line, length, JOURNAL_MARK_TAG, value, sizeof value))
        return FileCount > 0 && ParseFileMark(value, strlen(value), &mark) &&
               MarkFile(FileCount - 1, &mark);
    if (TaggedValue(line, length, JOURNAL_MOVED_TAG, value, sizeof value))
        return RecordMoved(value);
    // A later one replaces a name whose folder could not be made.
    if (TaggedValue(line, length, JOURNAL_ASIDE_TAG, value, sizeof value))
        return !EntryNameProblem(value) && CopyText(AsideFolder, sizeof AsideFolder, value);
    if (TaggedValue(line, length, JOURNAL_MADE_TAG, value, sizeof value))
        return AddEntry(&MadeTable, &MadeCount, value);
    return 0;
}

// Reads a journal into the entry tables and its destination. Returns the
// number of lines after its head, or -1 when a line is not one a run
// writes: such a journal is not acted on.
static long ReadJournal(const char *data, size_t size, char *destination, size_t destinationSize)
{
    const char *at = data, *end = data + size, *line;
    size_t length;
    if (TakeLine(&at, end, &line, &length) != 1 || TakeLine(&at, end, &line, &length) != 1 ||
        !TaggedValue(line, length, JOURNAL_DESTINATION_TAG, destination, destinationSize))
        return -1;
    StartEntryTables();
    long entries = 0;
    int taken;
    while ((taken = TakeLine(&at, end, &line, &length)) == 1) {
        if (!RecordLine(line, length))
            return -1;
        entries++;
    }
    return taken < 0 ? -1 : entries;
}

int RecoverJournal(void)
{
    char journal[KVET_PATH_SIZE], destination[KVET_TEXT_SIZE];
    char *data;
    size_t size;
    if (!StoreJournalPath(journal, sizeof journal) ||
        PlatformReadIdleFile(journal, &data, &size) != IDLE_READ_DONE)
        return 0;
    long entries = ReadJournal(data, size, destination, sizeof destination);
    free(data);
    ForgetEntryPaths();
    if (entries < 0)
        return 0;
    // Where no record can be written the journal stays for another start.
    if (entries > 0 && !WriteInstallLog(destination))
        return 0;
    PlatformDeleteFile(journal);
    return entries > 0;
}

int RecoverJournals(void)
{
    int held;
    void *locks = LockRun("", &held);
    if (!locks)
        return 0;
    int recovered = RecoverJournal();
    UnlockRun(locks);
    return recovered;
}
