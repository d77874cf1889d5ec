// Which installation logs the program may act on: only those this computer
// wrote. Each log has a record, named after its full path, holding the
// HMAC-SHA256 of its exact bytes under the user's secret key
// (platform/trust.h); a log without one, or whose bytes no longer match it,
// is never acted on, changed or deleted.
#ifndef KVET_TRUST_H
#define KVET_TRUST_H

#include <stddef.h>

enum LogTrust {
    LOG_ABSENT,    // no file that can be read at the path
    LOG_TRUSTED,   // its bytes match the path's record
    LOG_UNTRUSTED, // no record, or one these bytes do not match
};

// Checks bytes read from the log at path against the path's record. A
// record that still holds a rewrite's new and previous values settles on
// the one that matched.
LogTrust CheckLogBytes(const char *path, const void *data, size_t size);

// Reads the log at path and checks it.
LogTrust CheckLogTrust(const char *path);

// Records data as what the log at path is about to become, before it
// replaces the file there. The file there, if any, keeps matching until the
// next check, so that a crash between the two steps leaves either log
// trusted. Returns 0, recording nothing, when that file is not trusted or
// the record cannot be stored.
int RecordLogBytes(const char *path, const void *data, size_t size);

// Records data as what vouches for a file this run has just created at
// path and holds alone (a journal's first lines): whatever was recorded
// for the path before is replaced. Checked with CheckLogBytes. Returns 1
// when the record is stored.
int RecordFreshBytes(const char *path, const void *data, size_t size);

// Removes the record of a log (or journal) that was deleted.
void ForgetLogRecord(const char *path);

#endif
