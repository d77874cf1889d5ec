// Installations stacked in one destination: an add-on, a patch or a fix
// installed into the folder of the program it extends, over some of its
// files. A run that finds another recorded installation's file (or folder)
// in its way moves it aside as that installation's, not as the user's, and
// names a folder it found in place that another one made; Uninstall, in
// whatever order the installations come off, takes back exactly its own,
// also where a later run moved it aside, and hands its own originals on to
// that run. Installations name each other by their run's id (RECORD_RUN_ID),
// which stays when the store's folder is renamed by a set-aside.
#ifndef KVET_STACKED_H
#define KVET_STACKED_H

#include <stddef.h>

#include "install/entry_tables.h"
#include "platform/places.h"

// Another installation whose whole record names the same destination, as
// the run read it.
struct StackedInstallation {
    char RecordPath[KVET_PATH_SIZE];
    char Destination[KVET_PATH_SIZE];
    char ReleaseFolder[KVET_PATH_SIZE];
    char ReleaseName[KVET_TEXT_SIZE];
    InstallRecord Record;
    void *Lock;  // its release's lock, while the run may change its record
    int Changed; // the record is written again at EndStack
};

struct StackedName; // one name of the others' files and folders, for the look-ups

// The other installations of one destination, read once, when first
// needed: a run into an empty or new destination never reads them.
struct InstallationStack {
    int Loaded;
    StackedInstallation *Others;
    long OtherCount;
    // Every run id a record of the store carries, whole or damaged, in any
    // destination: an installation named by one of them is not gone.
    char (*Ids)[RUN_ID_SIZE];
    long IdCount;
    StackedName *Names;
    long NameCount;
};

// Reads the store's records (the run's own at ownRecord left out) into
// stack, unless done: the ids of all, and the whole records with an id
// whose destination is the same place. With lock, each of those is kept
// only while its release's lock can be taken (a run of it goes otherwise),
// and held until EndStack, so that the run may change it. Returns 1, or 0
// when memory ran out (stack then holds what was read).
int LoadStack(InstallationStack *stack, const char *destination, const char *ownRecord, int lock);
// Writes again each record the run changed (the store's one-step
// WriteRecord), releases the locks and frees the stack. Returns 1 when
// every changed record was written.
int EndStack(InstallationStack *stack);

// The id of the installation whose file stands at name (path, examined as
// now) and still matches that installation's row; NULL when it is none's
// (the user's).
const char *FileOwner(InstallationStack *stack, const char *name, const char *path,
                      const PlaceMark *now);
// The id of the installation that made the folder at name and still
// stands there; NULL for none.
const char *FolderMaker(InstallationStack *stack, const char *name);

// The installation of that id among the others; NULL when none.
StackedInstallation *FindStacked(InstallationStack *stack, const char *id);
// Whether any record of the store carries id.
int IdRecorded(const InstallationStack *stack, const char *id);
// Whether that installation's record names a file at name that the file
// at path (examined as now) matches.
int StackedFileMatches(const StackedInstallation *other, const char *name, const char *path,
                       const PlaceMark *now);

// Where another installation moved away owner's item at name: an original
// of that name it recorded as owner's (exact), or one of a folder above
// name, whatever its owner, which took the item along. path receives the
// item's place in that installation's aside folder, *holder and *number
// the slot. Tried in the others' order; 1 for the first place where
// something is, 0 for none.
int FindMovedAway(InstallationStack *stack, const char *owner, const char *name, char *path,
                  size_t size, StackedInstallation **holder, long *number, int *exact);
// Changes another installation's slot: its owner, or (owner NULL) the
// slot dropped, nothing of it left to put back.
void ChangeStackedSlot(StackedInstallation *holder, long number, const char *owner);

// Makes another installation's aside folder when it has none (its record
// names the new one). Returns 1 when it has one.
int AsideFolderOf(StackedInstallation *other);

// Whether two entry names name the same place ("/" and "\" alike, case
// folded where the file system folds it), and whether folder is one of
// name's folders (*rest then after the separator).
int SameEntryName(const char *a, const char *b);
int EntryNameBelow(const char *name, const char *folder, const char **rest);

#endif
