// The rule every entry name must pass before it is extracted or acted on:
// a plain relative path whose every component Windows holds as it is.
#ifndef KVET_ENTRY_NAMES_H
#define KVET_ENTRY_NAMES_H

#include <stddef.h>

#include "common/text.h"
#include "platform/platform.h"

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

// The folder of the last name that passed, up to its last separator:
// names come folder by folder, and the folder of the next one passes again
// without its components being looked at. Zero: none yet.
struct PassedFolder {
    char Name[KVET_PATH_SIZE];
    size_t Length;
};
// EntryNameProblem for names that come one after another, as a set's or a
// record's do: the answer is the same, the walk shorter.
const char *NextEntryNameProblem(PassedFolder *passed, const char *name);

#endif
