// The uninstaller: removes what Install.log records.
#ifndef KVET_UNINSTALL_H
#define KVET_UNINSTALL_H

#include "common/state.h"
#include "install/host.h"

// What an uninstallation is asked to take back: the store's record of the
// installation, and the person's copy of it in the release folder (empty
// for none), which goes with it while it is unchanged.
struct UninstallRequest {
    char RecordPath[KVET_PATH_SIZE];
    char ReleaseCopyPath[KVET_PATH_SIZE];
};

// The request for the release whose store folder start-up found.
// Returns 1, or 0 when it has none.
int MakeUninstallRequest(UninstallRequest *request);

enum UninstallResult {
    UNINSTALL_DONE,        // everything recorded is gone, and the log with it
    UNINSTALL_LEFT_BEHIND, // items could not be removed: the log keeps them
    UNINSTALL_REFUSED,     // the record's folder is protected, or (forgetting) there again:
                           // nothing done
    UNINSTALL_BUSY,        // another run holds the release or its folder: nothing done
    UNINSTALL_DAMAGED,     // the record is damaged: nothing done, the record and entry kept
    UNINSTALL_GONE,        // the destination is not there: nothing done, the record and entry
                           // kept until ForgetInstallation
};

// What the front ends ask after an outcome UNINSTALL_GONE, before they
// call ForgetInstallation.
#define FORGET_QUESTION \
    "Forget this installation? Its record and its entry in the list of programs are removed."

struct UninstallOutcome {
    UninstallResult Result;
    long ItemsLeft;
    long FilesKept; // installed files the user changed since: theirs now, left as they are
    char Text[KVET_STATUS_SIZE]; // what the status says of it
};

// Takes back what the request's record says the
// installation did, under its "BaseDir", holding the locks of the release
// and of that folder: deletes each installed file while it is still as
// written (a changed one is the user's now: kept, counted and named, and
// no longer recorded), removes the folders the run made when they are
// empty (deepest first, the destination and the folders above it last),
// and puts back each original the run moved aside, beside the user's file
// when one stands in its place. Nothing below a folder that became a link
// is touched, and a file that became one is removed as the link. A file
// already gone counts as removed. When everything went, the record goes,
// with the release's copy of it when that is unchanged. When recorded
// items could not be removed (in use, access denied, a link on the way),
// the text counts them and names the first, and the record is rewritten to
// hold only what remains, for another try. Names that are not plain
// relative paths are left alone; a record whose destination is a
// protected folder is not acted on at all, nor is a damaged one
// (common/formats.h: a check that fails, an unchecked record not whole in
// form, no destination or a relative one, a Damage part), which stays as
// it is, with the installation's entry in the programs list. A destination
// that is not there at all (the person moved or deleted it) is not acted
// on either: the outcome says so (UNINSTALL_GONE), and the record and the
// entry stay until the front end, asked or told to, forgets them.
UninstallOutcome RunUninstall(const Host *host, const UninstallRequest *request);

// Whether the recorded file at path is still what the run wrote, by its
// mark: the one answer Uninstall (before it deletes a file) and a run that
// continues an interrupted installation (before it keeps one) take. 0 for
// a file recorded without a mark, and for anything but a file.
struct FileMark;
int RecordedFileMatches(const char *path, const FileMark *mark);

// Forgets the installation whose destination is gone: under the same
// locks and checks as RunUninstall, the record goes, with the release's
// copy of it when that is unchanged, and the entry in the programs list.
// Nothing else is touched. A destination that is there again is not
// forgotten (UNINSTALL_REFUSED): Uninstall can act on it.
UninstallOutcome ForgetInstallation(const UninstallRequest *request);

#endif
