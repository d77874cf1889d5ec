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
    return FormatText(header, size, "%s\r\n%s%s\r\n", hex, RecordParts[RECORD_BASE_DIR].JournalTag,
                      destination);
}

int StartJournal(RunJournal *run, const char *destination)
{
    char header[2 * JOURNAL_ID_BYTES + KVET_PATH_SIZE + 16], path[KVET_PATH_SIZE];
    run->File = NULL;
    run->Path[0] = '\0';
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
    run->File = journal;
    CopyText(run->Path, sizeof run->Path, path);
    return 1;
}

static int JournalLine(RunJournal *run, const char *tag, const char *value)
{
    if (!run->File)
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
        written = PlatformAppendJournal(run->File, line, length);
    }
    if (!written) {
        // A journal with a gap would claim to name everything: it stays as
        // it is, naming what it did, and takes no more lines.
        PlatformCloseJournal(run->File, 1);
        run->File = NULL;
    }
    return written;
}

int JournalPart(RunJournal *run, RecordPart part, const char *value)
{
    return JournalLine(run, RecordParts[part].JournalTag, value);
}

int JournalEntry(RunJournal *run, const char *name, int isDirectory)
{
    return JournalPart(run, isDirectory ? RECORD_DIRS : RECORD_FILES, name);
}

int JournalMark(RunJournal *run, const FileMark *mark)
{
    char text[FILE_MARK_TEXT_SIZE];
    FormatFileMark(mark, text);
    return JournalPart(run, RECORD_MARKS, text);
}

void EndJournal(RunJournal *run, int logged)
{
    if (!run->Path[0])
        return;
    // Once the record names what the journal named, the journal goes.
    PlatformCloseJournal(run->File, !logged);
    run->File = NULL;
    if (logged)
        PlatformDeleteFile(run->Path);
    run->Path[0] = '\0';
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

// A dead run's journal read back: the record it vouches for, with the
// set of paths and the name check the run kept while it wrote it.
struct JournalReading {
    InstallRecord Record;
    EntryPathSet Paths;
    PassedFolder Names;
};

// Records a named entry as the run records it. Returns 0 for a name the
// run would not have taken (it checked every name, and refused a path it
// had taken before).
static int RecordNamed(JournalReading *reading, const char *name, int isDirectory)
{
    wchar_t wide[KVET_PATH_SIZE];
    if (NextEntryNameProblem(&reading->Names, name) ||
        !PlatformAnsiToWide(name, wide, KVET_PATH_SIZE))
        return 0;
    EntryPathNote note =
        NoteEntryPath(&reading->Paths, wide, isDirectory ? PATH_OF_FOLDER : PATH_OF_FILE);
    return (note == ENTRY_PATH_NEW || note == ENTRY_PATH_KNOWN_FOLDER) &&
           RecordEntry(&reading->Record, name, isDirectory, note == ENTRY_PATH_KNOWN_FOLDER);
}

// An original moved aside: "NUMBER:NAME".
static int RecordMoved(InstallRecord *record, const char *value)
{
    char *end;
    long number = strtol(value, &end, 10);
    if (end == value || *value < '0' || *value > '9' || *end != ':' || number < 0 ||
        EntryNameProblem(end + 1))
        return 0;
    return AddMoved(record, number, end + 1);
}

// One value of a part the journal names into the record. Returns 0 for a
// value no run writes.
static int RecordPartValue(JournalReading *reading, RecordPart part, const char *value)
{
    InstallRecord *record = &reading->Record;
    FileMark mark;
    switch (part) {
    case RECORD_FILES: return RecordNamed(reading, value, 0);
    case RECORD_DIRS: return RecordNamed(reading, value, 1);
    case RECORD_MARKS:
        return record->FileCount > 0 && ParseFileMark(value, strlen(value), &mark) &&
               MarkFile(record, record->FileCount - 1, &mark);
    case RECORD_MOVED: return RecordMoved(record, value);
    // A later one replaces a name whose folder could not be made.
    case RECORD_ASIDE_FOLDER:
        return !EntryNameProblem(value) &&
               CopyText(record->AsideFolder, sizeof record->AsideFolder, value);
    case RECORD_MADE: return AddEntry(&record->Made, &record->MadeCount, value);
    default: return 0; // the destination comes once, at the head
    }
}

// One line of a journal after its head into the record. Returns 0 for a
// line no run writes.
static int RecordLine(JournalReading *reading, const char *line, size_t length)
{
    char value[KVET_PATH_SIZE];
    for (int part = 0; part < RECORD_PART_COUNT; part++) {
        const char *tag = RecordParts[part].JournalTag;
        if (tag && part != RECORD_BASE_DIR && TaggedValue(line, length, tag, value, sizeof value))
            return RecordPartValue(reading, (RecordPart)part, value);
    }
    return 0;
}

// Reads a journal into the reading's record and its destination. Returns
// the number of lines after its head, or -1 when a line is not one a run
// writes: such a journal is not acted on.
static long ReadJournal(JournalReading *reading, const char *data, size_t size,
                        char *destination, size_t destinationSize)
{
    const char *at = data, *end = data + size, *line;
    size_t length;
    if (TakeLine(&at, end, &line, &length) != 1 || TakeLine(&at, end, &line, &length) != 1 ||
        !TaggedValue(line, length, RecordParts[RECORD_BASE_DIR].JournalTag, destination,
                     destinationSize))
        return -1;
    long entries = 0;
    int taken;
    while ((taken = TakeLine(&at, end, &line, &length)) == 1) {
        if (!RecordLine(reading, line, length))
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
    JournalReading reading;
    memset(&reading, 0, sizeof reading);
    long entries = ReadJournal(&reading, data, size, destination, sizeof destination);
    free(data);
    ForgetEntryPaths(&reading.Paths);
    // Where no record can be written the journal stays for another start.
    int kept = entries >= 0 &&
               (entries == 0 || WriteInstallLog(&reading.Record, destination, LogPath,
                                                ReleaseLogPath));
    FreeRecord(&reading.Record);
    if (!kept)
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
