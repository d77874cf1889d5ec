// The rule every entry name must pass before it is extracted or acted on:
// a plain relative path whose every component Windows holds as it is.
#ifndef KVET_ENTRY_NAMES_H
#define KVET_ENTRY_NAMES_H

#include <stddef.h>

#include "common/text.h"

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

#endif
