// The journal of an extraction run (its lines: common/formats.h). It names
// every entry before the library writes it, so that a run ended at any
// moment, the process killed included, leaves what it wrote removable: the
// next start turns a dead run's journal into the log.
#ifndef KVET_JOURNAL_H
#define KVET_JOURNAL_H

#include <stddef.h>

// What the status says when start-up made the log of a run that died.
#define RECOVERED_RUN_MESSAGE                                                                     \
    "An interrupted installation was found: Uninstall removes what it wrote"

// Starts the run's journal in the release's folder of the store: a new
// file held for the whole run, a random id, then the destination. The
// caller holds the run's locks, so a journal found there is a dead run's:
// it becomes the record first. Returns 1 when the run has a journal; a run
// without one extracts nothing.
int StartJournal(const char *destination);

// Names an entry that is about to be extracted. The line is handed to the
// system at once; the journal is flushed to the disk every second, from a
// thread of its own. Returns 0 when the line could not be written: the
// journal then takes no more lines, and the entry must not be extracted.
int JournalEntry(const char *name, int isDirectory);

// Any other line of the journal (common/formats.h): the tag and its value,
// handed over as JournalEntry's.
int JournalLine(const char *tag, const char *value);
// The mark of the file named last, once the library has written it.
struct FileMark;
int JournalMark(const FileMark *mark);

// Ends the run's journal once its end is settled. When logged, the file and
// its record go; otherwise (something was extracted and no log could be
// written) the journal stays, closed, and the next start makes the log
// from it. Does nothing when the run has no journal.
void EndJournal(int logged);

// The journal a dead run left in the release's folder of the store, when
// no live run holds it, becomes the record (replacing an earlier one as a
// finished run's would) and goes; one that names no entry just goes; one
// holding lines no run writes is left as it is. The caller holds the
// release's lock. Needs the entry tables. Returns 1 when a record was made.
int RecoverJournal(void);

// The same at start-up, under the release's lock when no live run holds
// it. Returns 1 when a record was made.
int RecoverJournals(void);

#endif
