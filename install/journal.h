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

// The journal that goes with the log at logPath: the same name with the
// journal's extension. Returns 1, or 0 when it does not fit size.
int JournalPathFor(const char *logPath, char *journal, size_t size);

// Starts the run's journal beside LogPath: a new file held for the whole
// run, a random id recorded under the user's key, then the destination.
// Without a LogPath, or when no journal can be made there (one is already
// there, the record cannot be stored), the run goes on without one.
// Returns 1 when the run has a journal.
int StartJournal(const char *destination);

// Names an entry that is about to be extracted. The line is handed to the
// system at once; the journal is flushed to the disk every second, from a
// thread of its own. After a failed write the journal takes no more lines.
void JournalEntry(const char *name, int isDirectory);

// Ends the run's journal once its end is settled. When logged, the file and
// its record go; otherwise (something was extracted and no log could be
// written) the journal stays, closed, and the next start makes the log
// from it. Does nothing when the run has no journal.
void EndJournal(int logged);

// At start-up, for each of the release's two log places: a journal that no
// live run holds and whose record vouches for it becomes the log there (it
// replaces an earlier one as a finished run's log would), then goes with
// its record; one that names no entry just goes. Any other journal is left
// exactly as it is. Needs the entry tables. Returns 1 when a log was made.
int RecoverJournals(void);

#endif
