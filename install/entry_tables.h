// The tables of extracted entries (folders and files) that a run fills and
// the log writer records.
#ifndef KVET_ENTRY_TABLES_H
#define KVET_ENTRY_TABLES_H

#include "common/state.h"
#include "common/text.h"

// Appends a name at slot *count, growing the table when it is full.
// Returns 1, or 0 when the name does not fit a slot or memory ran out.
int AddEntry(EntryTable *table, long *count, const char *name);

// Adds to DirTable the folders an extracted entry's name lies in that the
// run has not noted yet: the library creates them whether the archive
// lists them or not, and Uninstall must find them. Returns 1, or 0 when
// memory ran out.
int RecordParentFolders(const char *name);
// Records an extracted entry in the tables: the folders it lies in, then
// the entry itself unless it is a folder recorded already (known, from
// NoteEntryPath). Returns 1, or 0 when memory ran out.
int RecordEntry(const char *name, int isDirectory, int known);
// Empties both tables and the run's set of paths, for a new run.
void StartEntryTables(void);

#endif
