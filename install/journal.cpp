// The journal of a run; see journal.h.
#include "install/journal.h"

#include <stdlib.h>
#include <string.h>

#include "common/crc32.h"
#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/entry_names.h"
#include "install/entry_paths.h"
#include "install/fingerprint.h"
#include "install/install_log.h"
#include "install/store.h"
#include "platform/codepage.h"
#include "platform/places.h"
#include "platform/platform.h"

// How often the journal is flushed to the disk: what a power cut can take.
#define JOURNAL_FLUSH_MILLISECONDS 1000

static int StoreJournalPath(char *path, size_t size)
{
    return StoreFolder[0] && JoinPath(path, size, StoreFolder, STORE_JOURNAL_NAME);
}

// A line's check: the CRC of the id and the line's text, in hex.
static_assert(JOURNAL_LINE_CHECK_DIGITS == 2 * 4, "a CRC-32 is four bytes");
static void FormatCheck(unsigned long seed, const char *text, size_t length, char *hex)
{
    unsigned long crc = Crc32(seed, text, length);
    unsigned char bytes[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16),
                              (unsigned char)(crc >> 8), (unsigned char)crc};
    FormatHex(bytes, sizeof bytes, hex);
}

// A whole line, tag and value, its check and CR LF, into line (size
// bytes). Returns its length, or 0 when it does not fit. Put together by
// hand: this runs for every entry of the set.
static size_t FormatLine(unsigned long seed, const char *tag, const char *value, char *line,
                         size_t size)
{
    char check[JOURNAL_LINE_CHECK_DIGITS + 1];
    size_t tagLength = strlen(tag), valueLength = strlen(value);
    size_t textLength = tagLength + valueLength;
    size_t length = textLength + 1 + JOURNAL_LINE_CHECK_DIGITS + 2;
    if (length > size)
        return 0;
    memcpy(line, tag, tagLength);
    memcpy(line + tagLength, value, valueLength);
    FormatCheck(seed, line, textLength, check);
    line[textLength] = ' ';
    memcpy(line + textLength + 1, check, JOURNAL_LINE_CHECK_DIGITS);
    memcpy(line + textLength + 1 + JOURNAL_LINE_CHECK_DIGITS, "\r\n", 2);
    return length;
}

// The lines a record vouches for: the id, then the destination. Sets the
// run's seed from the id.
static size_t FormatHeader(RunJournal *run, const char *destination, char *header, size_t size)
{
    unsigned char id[JOURNAL_ID_BYTES];
    char hex[2 * JOURNAL_ID_BYTES + 1];
    if (!PlatformRandomBytes(id, sizeof id))
        return 0;
    FormatHex(id, sizeof id, hex);
    static_assert(sizeof hex == sizeof run->Id, "the run's id is the journal's");
    memcpy(run->Id, hex, sizeof hex);
    run->Seed = Crc32(0, hex, 2 * JOURNAL_ID_BYTES);
    size_t first = FormatLine(run->Seed, "", hex, header, size);
    size_t second = first ? FormatLine(run->Seed, RecordParts[RECORD_BASE_DIR].JournalTag,
                                       destination, header + first, size - first)
                          : 0;
    return second ? first + second : 0;
}

int StartJournal(RunJournal *run, const char *destination)
{
    char header[2 * JOURNAL_ID_BYTES + KVET_PATH_SIZE + 64], path[KVET_PATH_SIZE];
    size_t length;
    run->File = NULL;
    run->Path[0] = '\0';
    // A line break would end the destination's line early.
    if (strchr(destination, '\r') || strchr(destination, '\n') ||
        !StoreJournalPath(path, sizeof path) ||
        !(length = FormatHeader(run, destination, header, sizeof header)))
        return 0;
    // The run holds its release's lock: a journal still here is a dead
    // run's. What it names becomes the record first; one that names
    // nothing a run writes just goes. One still here after that could not
    // be made a record: it is never written over.
    if (PlatformFileReadable(path)) {
        RecoverJournal();
        if (PlatformFileReadable(path))
            return 0;
    }
    void *journal = PlatformCreateJournal(path, JOURNAL_FLUSH_MILLISECONDS);
    if (!journal)
        return 0;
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
    char line[KVET_PATH_SIZE + 40];
    size_t length = FormatLine(run->Seed, tag, value, line, sizeof line);
    int written = length && PlatformAppendJournal(run->File, line, length);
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

int FormatMovedValue(long number, const char *name, char *value, size_t size)
{
    return FormatText(value, size, "%ld:%s", number, name);
}

int JournalRecord(RunJournal *run, const InstallRecord *record)
{
    char value[KVET_PATH_SIZE + 24];
    FileMark mark;
    int ok = 1;
    for (long i = 0; ok && i < record->MadeCount; i++)
        ok = JournalPart(run, RECORD_MADE, EntryName(&record->Made, i));
    if (ok && record->AsideFolder[0])
        ok = JournalPart(run, RECORD_ASIDE_FOLDER, record->AsideFolder);
    for (long i = 0; ok && i < record->MovedCount; i++)
        ok = FormatMovedValue(record->Moved[i].Number, record->Moved[i].Name, value,
                              sizeof value) &&
             JournalPart(run, RECORD_MOVED, value);
    // The folders in the order they were made, before the files in them.
    for (long i = 0; ok && i < record->DirCount; i++)
        ok = JournalEntry(run, EntryName(&record->Dirs, i), 1);
    for (long i = 0; ok && i < record->FileCount; i++)
        ok = JournalEntry(run, EntryName(&record->Files, i), 0) &&
             (!FileMarkOf(record, i, &mark) || JournalMark(run, &mark));
    return ok;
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
// set of paths and the name check the run kept while it wrote it, and how
// its lines are checked.
struct JournalReading {
    InstallRecord Record;
    EntryPathSet Paths;
    PassedFolder Names;
    int Checked;        // 0 for an earlier version's journal, whose lines carry no check
    unsigned long Seed; // the CRC of its id
    // The owner named for the next original moved aside, and its number.
    long OwnerNumber;
    char Owner[RUN_ID_SIZE];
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

// "NUMBER:TEXT": the number, and where the text starts; NULL for no such
// value.
static const char *NumberedText(const char *value, long *number)
{
    char *end;
    *number = strtol(value, &end, 10);
    if (end == value || *value < '0' || *value > '9' || *end != ':' || *number < 0)
        return NULL;
    return end + 1;
}

// An original moved aside: "NUMBER:NAME", the user's unless its owner was
// named just before it.
static int RecordMoved(JournalReading *reading, const char *value)
{
    long number;
    const char *name = NumberedText(value, &number);
    if (!name || EntryNameProblem(name))
        return 0;
    const char *owner = reading->OwnerNumber == number ? reading->Owner : "";
    int added = AddMoved(&reading->Record, number, name, owner);
    reading->Owner[0] = 0;
    return added;
}

// The owner of the original about to be moved aside: "NUMBER:ID".
static int RecordOwner(JournalReading *reading, const char *value)
{
    const char *id = NumberedText(value, &reading->OwnerNumber);
    return id && IsRunId(id, strlen(id)) && CopyText(reading->Owner, sizeof reading->Owner, id);
}

// A folder found in place that another installation made: "ID:PATH".
static int RecordBorrowed(InstallRecord *record, const char *value)
{
    char id[RUN_ID_SIZE];
    const char *path;
    return SplitRunValue(value, id, &path) && (IsFullPath(path) || !EntryNameProblem(path)) &&
           AddEntry(&record->Borrowed, &record->BorrowedCount, value);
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
    case RECORD_MOVED: return RecordMoved(reading, value);
    case RECORD_OWNERS: return RecordOwner(reading, value);
    case RECORD_BORROWED: return RecordBorrowed(record, value);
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

// The next whole line from at, its check verified and left off: 1 with
// its text and where the line after it starts, or 0.
static int TakeVerified(const JournalReading *reading, const char *at, const char *end,
                        const char **text, size_t *length, const char **next)
{
    const char *line;
    size_t lineLength;
    if (TakeLine(&at, end, &line, &lineLength) != 1)
        return 0;
    if (reading->Checked) {
        char check[JOURNAL_LINE_CHECK_DIGITS + 1];
        if (lineLength < 1 + JOURNAL_LINE_CHECK_DIGITS ||
            line[lineLength - JOURNAL_LINE_CHECK_DIGITS - 1] != ' ')
            return 0;
        lineLength -= 1 + JOURNAL_LINE_CHECK_DIGITS;
        FormatCheck(reading->Seed, line, lineLength, check);
        if (memcmp(check, line + lineLength + 1, JOURNAL_LINE_CHECK_DIGITS) != 0)
            return 0;
    }
    *text = line;
    *length = lineLength;
    *next = at;
    return 1;
}

static int IsHexId(const char *text, const char *end)
{
    if (end - text < 2 * JOURNAL_ID_BYTES)
        return 0;
    for (int i = 0; i < 2 * JOURNAL_ID_BYTES; i++) {
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return 0;
    }
    return 1;
}

// Reads the journal's head, the id and the destination, from *at: which
// kind of journal it is, and where its lines start. Returns 1, or 0 when
// the head is not whole (*at then after the id's line when that one is).
static int ReadHead(JournalReading *reading, const char **at, const char *end, char *destination,
                    size_t destinationSize)
{
    const char *text, *next;
    size_t length;
    if (!IsHexId(*at, end))
        return 0;
    memcpy(reading->Record.RunId, *at, RUN_ID_LENGTH);
    reading->Record.RunId[RUN_ID_LENGTH] = 0;
    // An earlier version's id line is the id alone.
    reading->Checked = !(end - *at >= 2 * JOURNAL_ID_BYTES + 2 &&
                         memcmp(*at + 2 * JOURNAL_ID_BYTES, "\r\n", 2) == 0);
    reading->Seed = Crc32(0, *at, 2 * JOURNAL_ID_BYTES);
    if (!TakeVerified(reading, *at, end, &text, &length, &next) ||
        length != 2 * JOURNAL_ID_BYTES)
        return 0;
    *at = next;
    if (!TakeVerified(reading, next, end, &text, &length, &next) ||
        !TaggedValue(text, length, RecordParts[RECORD_BASE_DIR].JournalTag, destination,
                     destinationSize) ||
        !IsFullPath(destination)) {
        destination[0] = '\0';
        return 0;
    }
    *at = next;
    return 1;
}

// Whether what follows the lines read is what a kill leaves: a last line
// cut before its end, then the zero bytes of the journal's unused room.
static int CleanTail(const char *at, const char *end)
{
    while (at < end && *at != '\0' && *at != '\n')
        at++;
    while (at < end && *at == '\0')
        at++;
    return at == end;
}

// Reads a journal up to its first line that is not whole, verified and one
// a run writes, into the reading's record and its destination (empty when
// its head is not whole). Returns the number of lines after its head;
// *damaged is set when anything but what a kill leaves follows them.
static long ReadJournal(JournalReading *reading, const char *data, size_t size,
                        char *destination, size_t destinationSize, int *damaged)
{
    const char *at = data, *end = data + size, *text, *next;
    size_t length;
    long entries = 0;
    destination[0] = '\0';
    if (ReadHead(reading, &at, end, destination, destinationSize)) {
        while (TakeVerified(reading, at, end, &text, &length, &next) &&
               RecordLine(reading, text, length)) {
            at = next;
            entries++;
        }
    }
    *damaged = !CleanTail(at, end);
    return entries;
}

// Keeps a damaged journal beside the record made of it, under a name no
// run reads or writes. Returns 1 when it is there.
static int KeepDamagedJournal(const char *journal)
{
    char kept[KVET_PATH_SIZE];
    PlaceMark mark;
    for (int n = 1; n < 100; n++) {
        int named = n == 1 ? JoinPath(kept, sizeof kept, StoreFolder, STORE_DAMAGED_JOURNAL_NAME)
                           : FormatText(kept, sizeof kept, "%s%c%s-%d", StoreFolder,
                                        PATH_SEPARATOR, STORE_DAMAGED_JOURNAL_NAME, n);
        if (!named)
            return 0;
        if (PlatformMovePlace(journal, kept))
            return 1;
        // Only a name that is taken is worth another try.
        if (PlatformExamine(kept, &mark) == PLACE_MISSING)
            return 0;
    }
    return 0;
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
    int damaged;
    long entries = ReadJournal(&reading, data, size, destination, sizeof destination, &damaged);
    free(data);
    ForgetEntryPaths(&reading.Paths);
    // A dead run stopped before the end: the files it marked are the ones
    // it completed, which a run that continues it keeps.
    InstallRecord *record = &reading.Record;
    record->Interrupted = 1;
    FileMark mark;
    for (long i = 0; i < record->FileCount; i++)
        record->Completed += FileMarkOf(record, i, &mark);
    // The file the run was writing when it died has no mark yet: as it is
    // found now, without a checksum, since nothing vouches for its bytes.
    if (destination[0])
        FingerprintUnmarked(&reading.Record, destination);
    // Where no record can be written the journal stays for another start.
    int made = 0;
    if (damaged) {
        // What it vouched for is kept, marked, so that nothing acts on it;
        // the journal stays for someone to look at.
        made = WriteDamagedInstallLog(&reading.Record, destination, DAMAGE_TORN_JOURNAL, LogPath,
                                      ReleaseLogPath);
        if (made)
            KeepDamagedJournal(journal);
    } else {
        made = entries > 0 && WriteInstallLog(&reading.Record, destination, LogPath,
                                              ReleaseLogPath);
        if (made || entries == 0)
            PlatformDeleteFile(journal);
    }
    FreeRecord(&reading.Record);
    return !made ? RECOVERED_NOTHING : damaged ? RECOVERED_DAMAGED : RECOVERED_RECORD;
}

const char *RecoveryMessage(int recovery)
{
    return recovery == RECOVERED_DAMAGED ? RECOVERED_DAMAGED_MESSAGE : RECOVERED_RUN_MESSAGE;
}

int RecoverJournals(void)
{
    int held;
    void *locks = LockRun("", &held);
    if (!locks)
        return RECOVERED_NOTHING;
    int recovered = RecoverJournal();
    UnlockRun(locks);
    return recovered;
}
