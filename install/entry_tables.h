// The record of an installation in memory: the tables of extracted entries
// (folders and files) with each file's mark, the originals moved aside and
// the folders made at or above the destination. A run fills one as it
// extracts, the journal's recovery fills one from a dead run's journal,
// Uninstall fills one with what remains; the log writer writes one.
#ifndef KVET_ENTRY_TABLES_H
#define KVET_ENTRY_TABLES_H

#include <stddef.h>

#include "common/formats.h"
#include "common/text.h"
#include "platform/places.h"
#include "platform/platform.h"

// A table of entry names as the archive stores them (each shorter than
// KVET_PATH_SIZE), packed one after another with their terminators in a
// pool of Room bytes, each starting at its Starts offset: a fixed slot per
// name would touch ten times the memory the names take. It grows as names
// come.
struct EntryTable {
    char *Names;
    size_t Room;
    size_t *Starts;
    long Capacity;
};
inline const char *EntryName(const EntryTable *table, long index)
{
    return table->Names + table->Starts[index];
}

// What a recorded file was as written, its fingerprint (common/formats.h):
// its size and last-write time (100-ns units since 1601), which the
// library sets from the archive's header, and the checksum of its content
// the archive stored (Sum's first ContentSums[SumKind].Bytes bytes, most
// significant first). Uninstall deletes a file only while it still
// matches (install/fingerprint.h). Known is 0 for a file recorded without
// one.
struct FileMark {
    unsigned long long Size, Time;
    int Known;
    ContentSumKind SumKind;
    unsigned char Sum[CONTENT_SUM_MOST_BYTES];
};


// An original the run moved out of its way into the aside folder, under
// its number there, and the id of the installation that wrote it (empty:
// the user's).
struct MovedPlace {
    long Number;
    char Name[KVET_PATH_SIZE];
    char Owner[RUN_ID_SIZE];
};

struct InstallRecord {
    EntryTable Dirs, Files;
    long DirCount, FileCount;
    // The marks of Files' slots of the same number; files from MarkCount
    // on carry none.
    FileMark *Marks;
    long MarkCount, MarkRoom;
    // The originals moved into AsideFolder (a folder directly in the
    // destination, empty when the run made none).
    MovedPlace *Moved;
    long MovedCount, MovedRoom;
    char AsideFolder[KVET_PATH_SIZE];
    // The folders at or above the destination the run made, outermost
    // first, as full paths.
    EntryTable Made;
    long MadeCount;
    // The folders the run found in place that another installation made,
    // each "ID:PATH" (RECORD_RUN_PLACE): the last of them to go removes
    // them when empty.
    EntryTable Borrowed;
    long BorrowedCount;
    // The run's id (empty for a record without one).
    char RunId[RUN_ID_SIZE];
    // Set for a run that stopped before the end of the set, with the files
    // it completed (common/formats.h: RECORD_INTERRUPTED).
    int Interrupted;
    long Completed;
};

// An empty record, and its memory given back (it is empty again after).
void StartRecord(InstallRecord *record);
void FreeRecord(InstallRecord *record);
// Whether the record names anything a run put on the disk.
int RecordHoldsAnything(const InstallRecord *record);

// Appends a name at slot *count, growing the table when it is full.
// Returns 1, or 0 when the name does not fit a slot or memory ran out.
int AddEntry(EntryTable *table, long *count, const char *name);
// The bytes the first count names of a table take, terminators included.
size_t EntryTableBytes(const EntryTable *table, long count);

// Records an entry, unless it is a folder recorded already (known, from
// NoteEntryPath). Returns 1, or 0 when memory ran out.
int RecordEntry(InstallRecord *record, const char *name, int isDirectory, int known);
// Sets the mark of the file in slot index. Returns 1, or 0 when memory ran
// out.
int MarkFile(InstallRecord *record, long index, const FileMark *mark);
// The mark of the file in slot index: 1 with it, 0 when it has none.
int FileMarkOf(const InstallRecord *record, long index, FileMark *mark);
// Records an original moved into the aside folder under number, written by
// the installation owner (empty: the user's). Returns 1, or 0 when memory
// ran out or the name does not fit.
int AddMoved(InstallRecord *record, long number, const char *name, const char *owner);
// The slot of the original of number; NULL when there is none.
MovedPlace *MovedOf(InstallRecord *record, long number);

// Whether text is a run's id (RUN_ID_LENGTH lower-case hex digits).
int IsRunId(const char *text, size_t length);
// Splits "ID:REST" (RECORD_NUMBERED_RUN, RECORD_RUN_PLACE) at its colon:
// the id into id (RUN_ID_SIZE), *rest after the colon. Returns 1, or 0.
int SplitRunValue(const char *value, char *id, const char **rest);

// The decimal digits of value into text (at least 21 bytes), without a
// terminator; by hand, as the record and the journal write numbers for
// every file of the set. Returns their number.
size_t FormatNumber(unsigned long long value, char *text);
// A mark as the record and the journal write it (common/formats.h) into
// text (FILE_MARK_TEXT_SIZE bytes). Returns its length.
#define FILE_MARK_TEXT_SIZE \
    (2 * 16 + 2 + CONTENT_SUM_NAME_MOST + 1 + 2 * CONTENT_SUM_MOST_BYTES + 1)
size_t FormatFileMark(const FileMark *mark, char *text);
// Reads one back: 1 with the mark known, 0 for anything else (a checksum of
// a kind this version does not know included: a mark it cannot check).
int ParseFileMark(const char *text, size_t length, FileMark *mark);

#endif
