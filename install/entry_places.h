// Where a run's entries go, so that Uninstall can put the destination back
// as it was: every folder the run makes is recorded before it is made, and
// whatever is already where an entry goes (a file, a folder, a link) that
// the run did not write is moved aside into a folder of its own in the
// destination, and recorded, before the library writes there. A folder that
// was there before is shared: neither moved nor recorded. What lies in a
// folder the run made was written by the run, so only the destination's
// own children and what lies in folders that were there before are looked
// at: into an empty destination nothing is.
#ifndef KVET_ENTRY_PLACES_H
#define KVET_ENTRY_PLACES_H

#include <stddef.h>
#include <wchar.h>

#include "install/entry_paths.h"
#include "install/entry_tables.h"
#include "install/journal.h"
#include "install/stacked.h"

enum PlaceResult {
    PLACE_READY,        // the library may write the entry
    PLACE_NOT_JOURNALED, // the journal took no more lines: nothing more may be written
    PLACE_NO_MEMORY,
    PLACE_BLOCKED,      // the text says what is in the way and could not be moved
};

// The places of one run: where it writes, what it knows of the folders
// there, and the record, set of paths and journal it notes them in.
struct EntryPlaces {
    // The destination, and whether it was there before the run: a
    // destination the run made holds nothing in the way.
    char Destination[KVET_TEXT_SIZE];
    size_t DestinationLength;
    int DestinationExisted;
    // The folder of the entry readied last, and whether it was there
    // before: the entries of one folder come together.
    char LastParent[KVET_PATH_SIZE];
    int LastParentExisted;
    // The next number in the aside folder: never used twice, even for a
    // move that failed.
    long NextAside;
    InstallRecord *Record;
    EntryPathSet *Paths;
    RunJournal *Journal;
    // The other installations recorded in the destination, read at the
    // first thing found in place: whose it is.
    InstallationStack Others;
};

// Starts a run's places in the destination (full, as the run records it):
// makes it and the folders above it that are missing, each named in the
// journal and in the record's Made before it is made. The journal is the
// run's, the record and the set of paths new. Returns PLACE_READY, or why
// not (text, for PLACE_BLOCKED).
PlaceResult StartPlaces(EntryPlaces *places, InstallRecord *record, EntryPathSet *paths,
                        RunJournal *journal, const char *destination, char *text, size_t size);

// Readies the place of an entry about to be extracted, whose name passed
// the run's checks and was noted (known: a folder noted before, as the
// folder of an earlier entry; wide: the same name). Its folders are
// recorded and journaled, what is in the way is moved aside, and a file is
// named in the journal. path receives the entry's full path. Returns
// PLACE_READY, or why not (text, for PLACE_BLOCKED).
PlaceResult ReadyEntryPlace(EntryPlaces *places, const char *name, const wchar_t *wide,
                            int isDirectory, int known, char *path, size_t pathSize, char *text,
                            size_t textSize);

// Lets go of what the places hold; at the end of the run.
void EndPlaces(EntryPlaces *places);

// Removes the folders StartPlaces made, innermost first, for a run that
// wrote nothing into them; those that stay remain in the record's Made.
void UnmakeFolders(EntryPlaces *places);

// The room ReadyEntryPlace needs for path: the destination, a separator
// and the longest name.
#define ENTRY_PLACE_PATH_SIZE (2 * 260 + 2)

#endif
