// The check of an installation against its record (/VERIFY): every file
// the record names is looked at by its fingerprint (install/fingerprint.h),
// its content read wherever a checksum is recorded. It writes nothing: no
// record, no journal, no entry. What differs comes back as a list, for
// the log and for whatever puts it right.
#ifndef KVET_VERIFY_H
#define KVET_VERIFY_H

#include "common/state.h"
#include "install/fingerprint.h"

// A recorded file that is not as installed: its name under the
// destination, and why.
struct DifferingFile {
    char Name[KVET_PATH_SIZE];
    FingerprintMatch Why;
};

enum VerifyResult {
    VERIFY_SAME,    // every recorded file is as installed
    VERIFY_DIFFERS, // Differing lists those that are not
    VERIFY_BUSY,    // another run holds the release or its destination: nothing checked
    VERIFY_DAMAGED, // the record is damaged: nothing checked
    VERIFY_FAILED,  // the store cannot be used, or memory ran out: nothing checked
};

struct VerifyOutcome {
    VerifyResult Result;
    long FilesChecked;
    DifferingFile *Differing; // malloc'd, DifferingCount of them, in the record's order
    long DifferingCount;
    char Destination[KVET_PATH_SIZE]; // the record's
    char Text[KVET_STATUS_SIZE];      // what the summary says
};

// Checks the installation whose record is at recordPath, holding the locks
// of its release and destination while it reads, so that no run changes
// the files under it. Names that are not plain relative paths are passed
// over, as Uninstall passes them over.
VerifyOutcome VerifyInstallation(const char *recordPath);
void FreeVerifyOutcome(VerifyOutcome *outcome);

#endif
