// The tables of extracted entries (directories and files) that the
// extraction run fills and the log writer records, and the test every
// recorded name must pass.
#ifndef KVET_ENTRIES_H
#define KVET_ENTRIES_H

#include "common/state.h"

// Appends a name at slot *count, growing the table when it is full.
// Returns 1, or 0 when the name does not fit a slot or memory ran out.
int AddEntry(EntryTable *table, long *count, const char *name);

// Why a name from an archive or a log must not be joined under the
// destination: NULL for a plain relative path, otherwise a short reason
// (absolute, naming a drive, climbing out with "..", control characters).
const char *EntryNameProblem(const char *name);

#endif
