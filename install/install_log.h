// Install.log: the record of what an installation extracted.
#ifndef KVET_INSTALL_LOG_H
#define KVET_INSTALL_LOG_H

#include <stddef.h>

#include "common/formats.h"
#include "install/entry_tables.h"

struct Profile;

// Builds the text of the person's copy of a record under destination: the
// parts of the record in the release's copy (common/formats.h), the files
// last to first, the folders reversed. Empty sections are left out.
// Returns 1 with a malloc'd text, or 0.
int FormatInstallLog(const InstallRecord *record, const char *destination, char **text,
                     size_t *size);

// The value of a part of one key (common/formats.h) of a parsed record
// into buffer, whole; empty when it is missing or does not fit.
void ReadRecordValue(const Profile *record, RecordPart part, char *buffer, size_t size);

// The values of keys "0", "1", ... of a parsed record's section, as reading
// key n one after the other finds them: the first key of each number in
// the first section of that name, up to the first number missing or empty.
// Read whole, never cut.
struct ProfileKey;
struct ProfileSection;
struct NumberedValue {
    const char *Text;
    size_t Length;
};

// A key's name as a number: decimal digits without a leading zero. Returns
// 1 with it.
int KeyNumber(const ProfileKey *key, size_t *number);
// The values of a section's keys "0" to limit - 1, the first key of each
// number; NULL texts for numbers it lacks. A malloc'd table, NULL when
// memory ran out.
NumberedValue *ByNumber(const ProfileSection *section, const Profile *log, size_t limit);
// The values of a part of the record kept under keys "0", "1", ..., and
// their count; *values is a malloc'd table (NULL for none).
long CollectNumbered(const Profile *log, RecordPart part, NumberedValue **values);

// A parsed record's files with their marks, in the order the run recorded
// them, into record (started empty). Returns 1, or 0 when memory ran out
// or a name does not fit.
int ReadRecordFiles(const Profile *log, InstallRecord *record);
// The same with its folders, in the order the run made them.
int ReadRecordEntries(const Profile *log, InstallRecord *record);

// Whether the store holds a record of this release's installation.
int FindInstallLog(void);

// Writes the record under destination at recordPath (with the release it
// came from: SourceDir and the settings' name), replacing what was there
// in one step with its check (common/formats.h), then the person's copy at
// releaseCopyPath when that is not empty and the folder takes one. Returns
// 1 when the record was written.
int WriteInstallLog(const InstallRecord *record, const char *destination, const char *recordPath,
                    const char *releaseCopyPath);
// The same for a record made from something damaged: it carries what was
// wrong (a Damage part), so that nothing acts on it.
int WriteDamagedInstallLog(const InstallRecord *record, const char *destination,
                           RecordDamage damage, const char *recordPath,
                           const char *releaseCopyPath);

// Whether a destination is one a run could have recorded: a full path (a
// drive's or a share's on Windows), never one that depends on the current
// folder.
int IsFullPath(const char *path);

// Whether a store's record (its bytes, and the same parsed) can be acted
// on: RECORD_WHOLE, or what is wrong with it (common/formats.h).
RecordDamage RecordDamageOf(const char *data, size_t size, const Profile *record);
// The same for the record at path; RECORD_WHOLE when there is none.
RecordDamage StoredRecordDamage(const char *path);

// The outcome's text for a damaged record: "The record of this
// installation is damaged: nothing was UNDONE (what is wrong)".
void DamagedRecordText(RecordDamage damage, const char *undone, char *text, size_t size);

#endif
