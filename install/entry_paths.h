// The set of paths a run has extracted, to refuse an entry that Windows
// would write over an earlier one.
#ifndef KVET_ENTRY_PATHS_H
#define KVET_ENTRY_PATHS_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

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
struct FoldedSlot;
// The folded paths of one run (entry_paths.cpp); all zero is an empty set.
struct EntryPathSet {
    unsigned char *Bytes;
    size_t Used, Room;
    FoldedSlot *Slots;
    size_t SlotCount, PathCount;
    // The slot the last note found or filled, for the mark of a folder
    // that was there before the run; valid until the next note.
    FoldedSlot *LastNoted;
};
enum EntryPathNote {
    ENTRY_PATH_NEW,          // recorded
    ENTRY_PATH_TWIN,         // equal to an earlier path of the run
    ENTRY_PATH_KNOWN_FOLDER, // a folder noted before: record it no second time
    ENTRY_PATH_NO_MEMORY     // not recorded
};
EntryPathNote NoteEntryPath(EntryPathSet *set, const wchar_t *name, EntryPathKind kind);
// A folder that was there before the run is shared with whatever else is
// in it: the run neither moves nor removes it. These mark and tell it of
// the path the last NoteEntryPath call added or found (not of a twin).
void MarkPathExisted(EntryPathSet *set);
int PathExisted(const EntryPathSet *set);
// Forgets the set's paths and frees their memory: it is empty again.
void ForgetEntryPaths(EntryPathSet *set);

#endif
