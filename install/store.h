// The installer's own record of each installation: a folder per release
// under the user's local application data (common/formats.h), written only
// by KVET, found by the release's identity rather than by how its path was
// spelled. Nothing in the release folder is trusted for Uninstall; the
// release only gets a readable copy of the record. A run holds the locks of
// its release and its destination, so that two runs never act on the same
// installation or the same folder at once.
#ifndef KVET_STORE_H
#define KVET_STORE_H

#include <stddef.h>

// What a run that finds another in its way says.
#define ANOTHER_RUN_MESSAGE "Another KVET run is using this release or destination"

// KVET's folder in the user's local application data, which holds the
// store. Returns 0 when there is none.
int StoreDataFolder(char *folder, size_t size);

// Sets StoreFolder, LogPath and ReleaseLogPath for the release of SourceDir
// whose settings are loaded (install/release_identity.h): the folder of
// the one installation in the store whose release agrees with the settings
// and every volume there (several: the one installed from this folder),
// else a new installation's folder named by them. Creates the store's
// folders. Returns 0 when no local data folder can hold the store, or when
// the release cannot be told from installations of others and no folder
// of its own can be named.
int PrepareStore(void);

// When the start could not tell which of several recorded installations
// is this release's, the text that says so and names their destinations;
// NULL otherwise. None of them is then the release's: nothing acts on
// them but their own entries in the list of programs.
#define AMBIGUOUS_RELEASE_MESSAGE                                                              \
    "Several recorded installations can be this release's, and KVET cannot tell which: it "   \
    "acts on none of them; uninstall the one you mean from the list of programs. They were " \
    "installed into"
const char *AmbiguousRelease(void);

// Describes the release in its installation's folder (the settings, the
// volumes there at start-up and those the run read, seen; NULL for none),
// so that later starts find the installation whichever volumes are gone.
// Called before a run writes anything (a run that then writes nothing
// leaves a folder no start takes for an installation), once it has
// recorded something, and before it deletes a volume. Returns 0 when the
// description cannot be written.
struct ReleaseVolumes;
int RememberRelease(const ReleaseVolumes *seen);

// Whether name (length bytes) is an installation's folder name of the store
// (formats.h): *number gets 0 for a release's most recent installation, N
// for an earlier one.
int InstallationNameIs(const char *name, size_t length, unsigned long *number);

// The path of the installation folder name of the store. Returns 0 when
// name is none.
int InstallationFolder(const char *name, char *folder, size_t size);
// Sets StoreFolder and LogPath to the installation folder name of the
// store. Returns 0 (both empty) when name is none.
int UseInstallation(const char *name);
// Back to the release's own folder found at start-up, where its runs go.
void UseReleaseInstallation(void);

// The release's most recent installation that has a record: its own
// folder's, else the earlier one set aside last; name gets the folder's
// name (INSTALLATION_NAME_SIZE bytes). Returns 0 when there is none.
int LatestInstallation(char *name, size_t size);

// A run about to install over the release's recorded installation keeps
// it: the record and the kept copy move to a folder of their own (the
// identity and the next number) with an entry of its own in the list of
// programs. Returns 1 when moved or when there is nothing to move, 0 when
// it could not be moved (the run must not start: the record would be
// replaced).
int SetAsideInstallation(void);

// Calls each with the path of every installation's record in the store
// (whatever its release, set aside or not) that is there. Returns 0 when
// the store cannot be listed.
int ListInstallationRecords(int (*each)(const char *recordPath, void *context), void *context);
// Takes the release's lock of the installation whose record is at
// recordPath, so that no run of its release moves or writes that record
// meanwhile. NULL when another run holds it (*held set) or it cannot be
// made; released with PlatformReleaseLock.
void *LockInstallation(const char *recordPath, int *held);

// At start-up and after a registry import: the entry of every
// installation recorded in the store put right (its values written again,
// a missing entry or kept copy made again), so that a release's registry
// file can neither remove nor redirect one; a folder set aside without its
// record is cleared away.
void RelistInstallations(void);

// The hex identity the store's first form named a release's folder by:
// from its settings file's bytes and its first volume (path); 0 when the
// volume cannot be read. settingsHex gets
// the settings' own digest either way. Both DIGEST_HEX_SIZE bytes.
int ReleaseIdentity(const char *settingsPath, const char *firstVolume, char *identityHex,
                    char *settingsHex);

// The locks of one run: its release's, and its destination's (any spelling
// of the folder takes the same lock). NULL when another live run holds
// either (*held set) or a lock cannot be made.
void *LockRun(const char *destination, int *held);
void UnlockRun(void *locks);
// Whether a live run holds this release's lock, or destination's (empty
// for none), now.
int RunBusy(const char *destination);

// Writes the record text to path (the store's record) in one step (beside
// it, then moved over it), with its check (common/formats.h) inserted at
// checkAt, where the person's copy ends (size for a text that is all
// copy). Returns 1 on success.
int WriteRecord(const char *path, const char *text, size_t size, size_t checkAt);

// What a record's bytes say of its check: none (an earlier version's
// record), matched, or there and not matched (also when it stands twice or
// not in the form WriteRecord writes it).
enum RecordCheck { RECORD_UNCHECKED, RECORD_CHECKED, RECORD_CHECK_WRONG };
RecordCheck CheckRecord(const char *data, size_t size);

// Writes the person's copy of the record at path (empty: none) in the
// release directory, when it takes a file: created under a fresh name of its own, then moved over
// Install.log, so that neither a link planted as Install.log nor a file
// appearing under a temporary name can redirect the write. Failures are
// not reported: the store holds the record.
void WriteReleaseCopy(const char *path, const char *text, size_t size);
// Deletes the release's copy at path (empty: none) when it still holds
// exactly text.
void DeleteReleaseCopy(const char *path, const char *text, size_t size);

// At start-up, where the store has no record for this release: a log the
// previous version trusted (in the release directory or its fallback
// place, with its record) becomes the store's record; the old log's trust
// record goes, so it is honoured once. Returns 1 when a log was moved.
int AdoptPreviousLog(void);

// Whether path names a file of the store, or the Install.log, the kvet.ini
// or a volume-like file (.rar, .rNN) of releaseFolder: what a /LOG= file
// must never be.
int PathIsReserved(const char *path, const char *releaseFolder);

#endif
