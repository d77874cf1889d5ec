// The destination folder as a run uses it, from what the user typed.
#ifndef KVET_DESTINATION_H
#define KVET_DESTINATION_H

#include <stddef.h>

#include "common/text.h"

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

#endif
