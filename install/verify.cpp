// The check of an installation against its record; see verify.h.
#include "install/verify.h"

#include <stdlib.h>
#include <string.h>

#include "common/profile.h"
#include "common/text.h"
#include "install/entry_names.h"
#include "install/entry_tables.h"
#include "install/install_log.h"
#include "install/store.h"
#include "platform/platform.h"

// Appends the name and its reason to outcome->Differing, doubling the capacity held in *room (16
// entries at first, then 32, 64 and so on). Returns 0 when the array cannot grow or the name does
// not fit its entry; earlier entries stay and the count is not raised.
static int NoteDifference(VerifyOutcome *outcome, long *room, const char *name,
                          FingerprintMatch why)
{
    if (outcome->DifferingCount == *room) {
        long grown = *room ? *room * 2 : 16;
        DifferingFile *files =
            (DifferingFile *)realloc(outcome->Differing, (size_t)grown * sizeof *files);
        if (!files)
            return 0;
        outcome->Differing = files;
        *room = grown;
    }
    DifferingFile *file = &outcome->Differing[outcome->DifferingCount];
    if (!CopyText(file->Name, sizeof file->Name, name))
        return 0;
    file->Why = why;
    outcome->DifferingCount++;
    return 1;
}

// Each recorded file against its fingerprint, in the order the run wrote
// them (the order they lie in on the disk). Returns 0 when memory ran out.
static int CheckFiles(const InstallRecord *record, VerifyOutcome *outcome)
{
    // Sized for the destination and a recorded name joined together.
    char path[2 * KVET_PATH_SIZE + 2];
    PassedFolder names;
    long room = 0;
    memset(&names, 0, sizeof names);
    for (long i = 0; i < record->FileCount; i++) {
        const char *name = EntryName(&record->Files, i);
        FileMark mark;
        // names carries over between iterations, so each name is judged after those before it; a
        // flagged name, or one that cannot be joined into path, is skipped and not counted.
        if (NextEntryNameProblem(&names, name) ||
            !JoinPath(path, sizeof path, outcome->Destination, name))
            continue;
        // A file whose mark cannot be read is still checked, with Known cleared.
        if (!FileMarkOf(record, i, &mark))
            mark.Known = 0;
        // Only files actually compared are counted, so skipped names appear in neither number of
        // the status text.
        outcome->FilesChecked++;
        FingerprintMatch match = MatchFingerprint(path, &mark, LOOK_BY_CONTENT);
        // Only mismatches are kept; failing to record one stops the whole check, which
        // CheckRecorded reports as out of memory.
        if (match != PRINT_MATCHES && !NoteDifference(outcome, &room, name, match))
            return 0;
    }
    return 1;
}

// Sets only the result and text; counts already gathered stay in the outcome.
static void Refuse(VerifyOutcome *outcome, VerifyResult result, const char *text)
{
    outcome->Result = result;
    CopyText(outcome->Text, sizeof outcome->Text, text);
}

// Under the run's locks: the record's files read and checked.
static void CheckRecorded(const Profile *log, VerifyOutcome *outcome)
{
    InstallRecord record;
    StartRecord(&record);
    if (!ReadRecordFiles(log, &record) || !CheckFiles(&record, outcome)) {
        Refuse(outcome, VERIFY_FAILED, "Nothing was checked: not enough memory");
    } else if (outcome->DifferingCount == 0) {
        outcome->Result = VERIFY_SAME;
        FormatText(outcome->Text, sizeof outcome->Text,
                   "All %ld files in %s are as installed", outcome->FilesChecked,
                   outcome->Destination);
    } else {
        outcome->Result = VERIFY_DIFFERS;
        FormatText(outcome->Text, sizeof outcome->Text,
                   "%ld of %ld files in %s differ from what was installed",
                   outcome->DifferingCount, outcome->FilesChecked, outcome->Destination);
    }
    // Runs on every branch, including when reading the files failed partway.
    FreeRecord(&record);
}

VerifyOutcome VerifyInstallation(const char *recordPath)
{
    VerifyOutcome outcome;
    memset(&outcome, 0, sizeof outcome);
    char *data;
    size_t size;
    // An unreadable record counts as damaged; no locks are taken and nothing is parsed or left to
    // free.
    if (!PlatformReadWholeFile(recordPath, &data, &size)) {
        outcome.Result = VERIFY_DAMAGED;
        DamagedRecordText(DAMAGE_UNREADABLE, "checked", outcome.Text, sizeof outcome.Text);
        return outcome;
    }
    Profile log;
    ProfileParse(&log, data, size);
    RecordDamage damage = RecordDamageOf(data, size, &log);
    int held = 0;
    void *locks = NULL;
    // A damaged record is not acted on, and locks stays NULL.
    if (damage != RECORD_WHOLE) {
        outcome.Result = VERIFY_DAMAGED;
        DamagedRecordText(damage, "checked", outcome.Text, sizeof outcome.Text);
    } else {
        ReadRecordValue(&log, RECORD_BASE_DIR, outcome.Destination, sizeof outcome.Destination);
        // When no locks come back, held tells a run that holds them (busy) from a store that
        // cannot be used.
        locks = LockRun(outcome.Destination, &held);
        if (locks)
            CheckRecorded(&log, &outcome);
        else if (held)
            Refuse(&outcome, VERIFY_BUSY, ANOTHER_RUN_MESSAGE);
        else
            Refuse(&outcome, VERIFY_FAILED,
                   "Nothing was checked: the installer's store cannot be used");
    }
    // Every path after the parse ends here, so the locks, the parsed profile and the file data are
    // each released once.
    UnlockRun(locks);
    ProfileFree(&log);
    free(data);
    return outcome;
}

// Clearing the pointer and count lets a second call free nothing; other fields are left as they
// are.
void FreeVerifyOutcome(VerifyOutcome *outcome)
{
    free(outcome->Differing);
    outcome->Differing = NULL;
    outcome->DifferingCount = 0;
}
