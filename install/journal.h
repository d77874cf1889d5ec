// The journal of an extraction run (its lines: common/formats.h). It names
// every entry before the library writes it, so that a run ended at any
// moment, the process killed included, leaves what it wrote removable: the
// next start turns a dead run's journal into the log.
#ifndef KVET_JOURNAL_H
#define KVET_JOURNAL_H

#include <stddef.h>

#include "common/formats.h"
#include "platform/platform.h"

struct FileMark;

// The journal of one run: its open file (NULL: none, or it took no more
// lines) and where it is (empty: the run has none).
struct RunJournal {
    void *File;
    char Path[KVET_PATH_SIZE];
    unsigned long Seed; // the CRC of the run's id, which each line's check continues
    char Id[RUN_ID_SIZE]; // the run's id in hex, which its record keeps
};

// What the status says when start-up made the log of a run that died, and
// when that run's journal was damaged past what it vouched for.
#define RECOVERED_RUN_MESSAGE                                                                     \
    "An interrupted installation was found: Uninstall removes what it wrote"
#define RECOVERED_DAMAGED_MESSAGE                                                                 \
    "An interrupted installation was found, but its journal is damaged: its record is kept "     \
    "as it is, and nothing is removed or installed over it"

// What a recovery made: nothing, a record, or a record marked damaged.
enum Recovery { RECOVERED_NOTHING, RECOVERED_RECORD, RECOVERED_DAMAGED };

// The status line for a recovery that made something.
const char *RecoveryMessage(int recovery);

// Starts the run's journal in the release's folder of the store: a new
// file held for the whole run, a random id, then the destination. The
// caller holds the run's locks, so a journal found there is a dead run's:
// it becomes the record first, and one that cannot (no record can be
// written) stays, and the run has none. Returns 1 when the run has a
// journal; a run without one extracts nothing.
int StartJournal(RunJournal *journal, const char *destination);

// Names an entry that is about to be extracted. The line is handed to the
// system at once; the journal is flushed to the disk every second, from a
// thread of its own. Returns 0 when the line could not be written: the
// journal then takes no more lines, and the entry must not be extracted.
int JournalEntry(RunJournal *journal, const char *name, int isDirectory);

// Any other part of the record (common/formats.h) with its value, handed
// over as JournalEntry's.
int JournalPart(RunJournal *journal, RecordPart part, const char *value);
// The mark of the file named last, once the library has written it.
int JournalMark(RunJournal *journal, const FileMark *mark);

// The value of an original moved aside, "NUMBER:NAME", into value (size
// bytes). Returns 0 when it does not fit.
int FormatMovedValue(long number, const char *name, char *value, size_t size);

// Names everything a record holds, as the run that made it named it: a run
// that continues an interrupted installation starts its journal so, and a
// kill from then on leaves the whole of it removable. Returns 0 when a line
// could not be written.
struct InstallRecord;
int JournalRecord(RunJournal *journal, const InstallRecord *record);

// Ends the run's journal once its end is settled. When logged, the file and
// its record go; otherwise (something was extracted and no log could be
// written) the journal stays, closed, and the next start makes the log
// from it. Does nothing when the run has no journal.
void EndJournal(RunJournal *journal, int logged);

// The journal a dead run left in the release's folder of the store, when
// no live run holds it, becomes the record (replacing an earlier one as a
// finished run's would) and goes; one that names no entry just goes. It is
// read up to its last whole, verified line (common/formats.h): when
// anything but a cut last line follows, the record made of what it
// vouched for is marked damaged, and the journal is kept beside it
// (STORE_DAMAGED_JOURNAL_NAME), never deleted. The caller holds the
// release's lock. Returns what it made (enum Recovery).
int RecoverJournal(void);

// The same at start-up, under the release's lock when no live run holds
// it.
int RecoverJournals(void);

#endif
