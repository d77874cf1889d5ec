// The destination folder as a run uses it, from what the user typed, and
// the one check the window and the run without a window make of it.
#ifndef KVET_DESTINATION_H
#define KVET_DESTINATION_H

#include <stddef.h>

#include "common/state.h"
#include "common/text.h"
#include "install/free_space.h"

#define CHOOSE_DESTINATION_MESSAGE "Choose a destination folder"

enum DestinationResult {
    DESTINATION_OK,
    DESTINATION_EMPTY,    // nothing but blanks, dots and separators
    DESTINATION_TOO_LONG, // the full form does not fit, or cannot be formed
};

// The typed text (in the code page isLeadByte describes) made into the
// folder the files really land in: trailing blanks and dots dropped from
// every component (the library drops them when it creates the folders), a
// drive letter with its colon alone taken as that drive's root, and the
// whole made full so that it means the same whatever the current directory.
DestinationResult NormalizeDestination(const char *typed, char *out, size_t size,
                                       LeadByteTest isLeadByte);

enum DestinationVerdict {
    DESTINATION_USABLE,
    DESTINATION_NO_FOLDER, // empty, or too long (Normalized says which)
    DESTINATION_NO_DRIVE,  // on a drive or share that does not exist
    DESTINATION_PROTECTED, // a folder Uninstall could not empty safely
    DESTINATION_NO_SPACE,  // its drive or share has less room than needed
};

struct DestinationCheck {
    DestinationResult Normalized;
    DestinationVerdict Verdict;
    char Folder[KVET_TEXT_SIZE]; // the normalised folder, when there is one
    char Root[DRIVE_ROOT_SIZE];  // where its free space was measured
    long FreeMegabytes;          // 0 when nothing could be measured
    char Text[KVET_STATUS_SIZE]; // "Ok", or why the folder cannot be used
};

// Normalises the typed destination, measures the free space at the root of
// the folder it names (so a path rooted on the current drive is measured
// there), and refuses a folder on a drive that does not exist, then a
// protected folder, then one without room.
void CheckDestination(const char *typed, long neededMegabytes, DestinationCheck *check);

#endif
