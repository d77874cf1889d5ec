// The extraction run: every entry of the archive set into the destination,
// with the volume prompt, the error texts and the installation log.
#ifndef KVET_EXTRACT_H
#define KVET_EXTRACT_H

#include <stddef.h>

#include "common/state.h"
#include "install/host.h"

// What a run is asked to do: the one description it extracts by and
// records. The front end owns what the user typed; the run gets this
// normalised copy.
struct InstallRequest {
    char ReleaseFolder[KVET_TEXT_SIZE];
    char ArchivePath[KVET_PATH_SIZE]; // the first volume
    // The folder the files go to, made full (install/destination.h): the
    // library extracts into it and the journal and the log record it.
    char Destination[KVET_TEXT_SIZE];
    int DeleteArchives;               // each volume deleted once processed
    long ExpectedFileCount;           // the settings' count of files
    char RegistryFile[KVET_PATH_SIZE];
    char RegistryCommand[KVET_COMMAND_SIZE]; // empty for no import
    // Go on with the release's interrupted installation into Destination
    // (install/resume.h) where there is one: what it completed and still
    // matches is kept, the rest extracted, into its record.
    int Continue;
};

// The request for the release of SourceDir and SetupSettings into a
// destination already normalised. Returns 1, or 0 when a path does not fit.
int MakeInstallRequest(const char *destination, int deleteArchives, InstallRequest *request);

enum InstallResult {
    INSTALL_FAILED,    // the text says why
    INSTALL_CANCELLED, // by the person, at the volume prompt
    INSTALL_DONE,      // the whole set, recorded in the store
    INSTALL_NO_RECORD, // the store took no record: nothing (more) was extracted
    INSTALL_BUSY,      // another run holds the release or the destination: nothing done
    INSTALL_DAMAGED,   // the installation's record is damaged: nothing done
};

// How a run ended. Whatever ended it, what was extracted is recorded in
// the store: in its record, or, where that could not be written, in the
// run's journal, which the next start makes the record.
struct InstallOutcome {
    InstallResult Result;
    long FilesInstalled;
    long FilesExpected;
    char Text[KVET_STATUS_SIZE]; // why it failed or was cancelled; empty otherwise
};

InstallOutcome RunInstall(const Host *host, const InstallRequest *request);

// The message for an open result.
void OpenErrorMessage(int code, const char *archivePath, char *text, size_t size);
// The message for an extraction result.
void ExtractErrorMessage(int code, char *text, size_t size);

#endif
