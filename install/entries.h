// The tables of extracted entries (directories and files) that the
// extraction run fills and the log writer records, the test every recorded
// name must pass, and the run's record of the paths it has written.
#ifndef KVET_ENTRIES_H
#define KVET_ENTRIES_H

#include <stddef.h>
#include <wchar.h>

#include "common/state.h"
#include "common/text.h"

// Appends a name at slot *count, growing the table when it is full.
// Returns 1, or 0 when the name does not fit a slot or memory ran out.
int AddEntry(EntryTable *table, long *count, const char *name);

// Why Windows would not give a file or folder exactly this name: NULL when
// it would, otherwise a short reason (control or forbidden characters, a
// trailing dot or blank, a reserved device name, ".."). The name is one path
// component of length bytes in the code page isLeadByte describes (NULL for
// single-byte text).
const char *ComponentNameProblem(const char *name, size_t length, LeadByteTest isLeadByte);

// Why a name from an archive or a log must not be joined under the
// destination: NULL for a plain relative path whose every component Windows
// holds as it is (ComponentNameProblem), otherwise a short reason. Names are
// in the platform's narrow code page.
const char *EntryNameProblem(const char *name);
// The same for names in the code page isLeadByte describes.
const char *EntryNameProblemIn(const char *name, LeadByteTest isLeadByte);

// The paths a run has extracted, compared as Windows compares names: wide,
// case folded, "/" and "\" alike. Windows would write an entry equal to an
// earlier one over it, so such an entry is refused. A folder may be noted
// more than once, as the archive's own entry and as the folder an entry
// lies in, but is recorded once.
enum EntryPathKind {
    PATH_OF_FILE,       // an archive entry that is a file
    PATH_OF_FOLDER,     // an archive entry that is a folder
    PATH_OF_PARENT,     // a folder that an archive entry lies in
};
enum EntryPathNote {
    ENTRY_PATH_NEW,          // recorded
    ENTRY_PATH_TWIN,         // equal to an earlier path of the run
    ENTRY_PATH_KNOWN_FOLDER, // a folder noted before: record it no second time
    ENTRY_PATH_NO_MEMORY     // not recorded
};
EntryPathNote NoteEntryPath(const wchar_t *name, EntryPathKind kind);
// Adds to DirTable the folders an extracted entry's name lies in that the
// run has not noted yet: the library creates them whether the archive
// lists them or not, and Uninstall must find them. Returns 1, or 0 when
// memory ran out.
int RecordParentFolders(const char *name);
// Records an extracted entry in the tables: the folders it lies in, then
// the entry itself unless it is a folder recorded already (known, from
// NoteEntryPath). Returns 1, or 0 when memory ran out.
int RecordEntry(const char *name, int isDirectory, int known);
// Forgets the paths of the last run (and frees their memory).
void ForgetEntryPaths(void);

#endif
