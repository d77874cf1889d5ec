// The tables of extracted entries (folders and files) that a run fills and
// the log writer records.
#ifndef KVET_ENTRY_TABLES_H
#define KVET_ENTRY_TABLES_H

#include "common/state.h"
#include "common/text.h"

// Appends a name at slot *count, growing the table when it is full.
// Returns 1, or 0 when the name does not fit a slot or memory ran out.
int AddEntry(EntryTable *table, long *count, const char *name);

// The bytes the first count names of a table take, terminators included.
size_t EntryTableBytes(const EntryTable *table, long count);
// Records an entry in the tables, unless it is a folder recorded already
// (known, from NoteEntryPath). Returns 1, or 0 when memory ran out.
int RecordEntry(const char *name, int isDirectory, int known);
// Sets the mark of FileTable's slot index. Returns 1, or 0 when memory ran
// out.
int MarkFile(long index, const FileMark *mark);
// The mark of FileTable's slot index: 1 with it, 0 when it has none.
int FileMarkOf(long index, FileMark *mark);
// The decimal digits of value into text (at least 21 bytes), without a
// terminator; by hand, as the record and the journal write numbers for
// every file of the set. Returns their number.
size_t FormatNumber(unsigned long long value, char *text);
// A mark as the record and the journal write it, "SIZE TIME" in lower-case
// hex, into text (FILE_MARK_TEXT_SIZE bytes). Returns its length.
#define FILE_MARK_TEXT_SIZE 48
size_t FormatFileMark(const FileMark *mark, char *text);
// Reads one back: 1 with the mark known, 0 for anything else.
int ParseFileMark(const char *text, size_t length, FileMark *mark);
// Records an original moved into the aside folder under number. Returns 1,
// or 0 when memory ran out or the name does not fit.
int AddMoved(long number, const char *name);
// Empties the tables and the run's set of paths, for a new run.
void StartEntryTables(void);

#endif
