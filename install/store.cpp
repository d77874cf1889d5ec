// The installer's own store of records; see store.h.
#include "install/store.h"

#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/fingerprint.h"
#include "install/install_log.h"
#include "install/programs_list.h"
#include "install/release_identity.h"
#include "install/same_place.h"
#include "install/trust.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/places.h"
#include "platform/platform.h"

int StoreDataFolder(char *folder, size_t size)
{
    char local[KVET_PATH_SIZE];
    return PlatformLocalDataFolder(local, sizeof local) &&
           JoinPath(folder, size, local, PROGRAM_DATA_FOLDER);
}


static void PutLength(unsigned char *at, unsigned long long value)
{
    for (int i = 0; i < 8; i++)
        at[i] = (unsigned char)(value >> (8 * i));
}

int ReleaseIdentity(const char *settingsPath, const char *firstVolume, char *identityHex,
                    char *settingsHex)
{
    static const char tag[] = "KVET release identity";
    char *settings = NULL;
    size_t settingsSize = 0;
    unsigned char digest[DIGEST_SIZE];
    // A release without a settings file runs on the defaults: its identity
    // is that of an empty one.
    if (!PlatformReadWholeFile(settingsPath, &settings, &settingsSize))
        settingsSize = 0;
    int ok = PlatformSha256(settings ? settings : "", settingsSize, digest);
    FormatHex(digest, sizeof digest, settingsHex);

    // The tag, the settings with their length, the volume's size, then its
    // first bytes: no two of these inputs can be mistaken for each other.
    size_t room = sizeof tag + 8 + settingsSize + 8 + RELEASE_IDENTITY_HEAD;
    unsigned char *input = (unsigned char *)malloc(room);
    size_t got = 0;
    unsigned long long volumeSize = 0;
    size_t head = sizeof tag + 8 + settingsSize + 8;
    ok = ok && input &&
         PlatformReadFileAt(firstVolume, 0, input + head, RELEASE_IDENTITY_HEAD, &got, &volumeSize);
    if (ok) {
        memcpy(input, tag, sizeof tag);
        PutLength(input + sizeof tag, settingsSize);
        if (settingsSize)
            memcpy(input + sizeof tag + 8, settings, settingsSize);
        PutLength(input + sizeof tag + 8 + settingsSize, volumeSize);
        ok = PlatformSha256(input, head + got, digest);
        FormatHex(digest, sizeof digest, identityHex);
    }
    free(input);
    free(settings);
    return ok;
}

static int IsLowerHex(const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return 0;
    }
    return 1;
}

static int IsHexIdentity(const char *text, size_t length)
{
    return length == DIGEST_HEX_LENGTH && IsLowerHex(text, length);
}

// The identity last installed from these settings, kept for a start that
// finds the first volume deleted (by "Delete processed archives") or
// away with its disc. 0 when there is none.
static int RememberedIdentity(const char *pointer, char *identityHex)
{
    char *data;
    size_t size;
    if (!PlatformReadWholeFile(pointer, &data, &size))
        return 0;
    int ok = IsHexIdentity(data, size);
    if (ok)
        memcpy(identityHex, data, DIGEST_HEX_SIZE);
    identityHex[DIGEST_HEX_LENGTH] = '\0';
    free(data);
    return ok;
}

// Found at start-up: the settings' digest, the release's volumes that are
// there, the identity of its installations in the store, and, when that
// cannot be told, what the candidates are.
static unsigned char SettingsDigest[DIGEST_SIZE];
static ReleaseVolumes PresentVolumes;
static char Identity[DIGEST_HEX_SIZE];
static char Ambiguity[KVET_STATUS_SIZE];

static int InstallsFolder(char *folder, size_t size);
static int LatestInstallationOf(const char *identity, char *name, size_t size);

// The store's installations that can be this release's, each identity
// once: those whose description agrees with the settings and the volumes
// there, and those of the store's first form (no description) named by
// the first volume's identity, or by the one last installed from these
// settings.
struct CandidateScan {
    const char *Installs;
    const char *Legacy;
    const char *Remembered;
    char (*Names)[DIGEST_HEX_SIZE];
    size_t Count, Room;
};

static int NoteCandidate(const char *name, void *context)
{
    CandidateScan *scan = (CandidateScan *)context;
    char identity[DIGEST_HEX_SIZE], own[KVET_PATH_SIZE], first[KVET_PATH_SIZE];
    char folder[KVET_PATH_SIZE];
    unsigned long number;
    // A folder a run described and then wrote nothing into is no
    // installation.
    if (!InstallationNameIs(name, strlen(name), &number) ||
        !JoinPath(folder, sizeof folder, scan->Installs, name) || !FolderHoldsInstallation(folder))
        return 1;
    memcpy(identity, name, DIGEST_HEX_LENGTH);
    identity[DIGEST_HEX_LENGTH] = '\0';
    for (size_t i = 0; i < scan->Count; i++) {
        if (strcmp(scan->Names[i], identity) == 0)
            return 1;
    }
    // An earlier installation set aside carries its release's description;
    // the most recent one's folder has it too.
    ReleaseDescription description;
    int described = 0, found = 0;
    if (FormatText(own, sizeof own, "%s%c%s%c%s", scan->Installs, PATH_SEPARATOR, name,
                   PATH_SEPARATOR, STORE_DESCRIPTION_NAME) &&
        FormatText(first, sizeof first, "%s%c%s%c%s", scan->Installs, PATH_SEPARATOR, identity,
                   PATH_SEPARATOR, STORE_DESCRIPTION_NAME)) {
        described = PlatformFileReadable(own) || PlatformFileReadable(first);
        if (ReadReleaseDescription(own, &description) ||
            ReadReleaseDescription(first, &description)) {
            found = DescriptionAgrees(&description, SettingsDigest, &PresentVolumes);
            FreeReleaseVolumes(&description.Volumes);
        }
    }
    if (!described)
        found = strcmp(identity, scan->Legacy) == 0 || strcmp(identity, scan->Remembered) == 0;
    if (!found)
        return 1;
    if (scan->Count == scan->Room) {
        size_t room = scan->Room ? 2 * scan->Room : 4;
        char(*grown)[DIGEST_HEX_SIZE] =
            (char(*)[DIGEST_HEX_SIZE])realloc(scan->Names, room * DIGEST_HEX_SIZE);
        if (!grown)
            return 0;
        scan->Names = grown;
        scan->Room = room;
    }
    memcpy(scan->Names[scan->Count++], identity, DIGEST_HEX_SIZE);
    return 1;
}

// A value of the record of the most recent installation of identity.
static int CandidateRecordValue(const char *identity, RecordPart part, char *value, size_t size)
{
    char name[INSTALLATION_NAME_SIZE], folder[KVET_PATH_SIZE], record[KVET_PATH_SIZE];
    Profile profile;
    value[0] = '\0';
    if (!LatestInstallationOf(identity, name, sizeof name) ||
        !InstallationFolder(name, folder, sizeof folder) ||
        !JoinPath(record, sizeof record, folder, STORE_RECORD_NAME))
        return 0;
    ProfileLoad(&profile, record);
    ReadRecordValue(&profile, part, value, size);
    ProfileFree(&profile);
    return value[0] != '\0';
}

// Several installations can be this release's: the one installed from
// this very folder is, when there is exactly one such. Otherwise the text
// names them all by their destinations, and none is acted on.
static int ChooseCandidate(const CandidateScan *scan, char *identity)
{
    char folder[KVET_PATH_SIZE];
    size_t chosen = 0, count = 0;
    for (size_t i = 0; i < scan->Count; i++) {
        if (CandidateRecordValue(scan->Names[i], RECORD_RELEASE_FOLDER, folder, sizeof folder) &&
            PathsAreSamePlace(folder, SourceDir)) {
            chosen = i;
            count++;
        }
    }
    if (count == 1) {
        memcpy(identity, scan->Names[chosen], DIGEST_HEX_SIZE);
        return 1;
    }
    size_t used = 0;
    FormatText(Ambiguity, sizeof Ambiguity, "%s", AMBIGUOUS_RELEASE_MESSAGE);
    for (size_t i = 0; i < scan->Count; i++) {
        used = strlen(Ambiguity);
        if (!CandidateRecordValue(scan->Names[i], RECORD_BASE_DIR, folder, sizeof folder))
            CopyText(folder, sizeof folder, "(a destination the record does not name)");
        // Each destination whole, or the count of those left out.
        if (!FormatText(Ambiguity + used, sizeof Ambiguity - used, "%s%s", i ? "; " : " ",
                        folder)) {
            Ambiguity[used] = '\0';
            FormatText(Ambiguity + used, sizeof Ambiguity - used, "; and %zu more",
                       scan->Count - i);
            break;
        }
    }
    return 0;
}

int PrepareStore(void)
{
    char data[KVET_PATH_SIZE], volume[KVET_PATH_SIZE], pointer[KVET_PATH_SIZE];
    char installs[KVET_PATH_SIZE], identity[DIGEST_HEX_SIZE], settings[DIGEST_HEX_SIZE];
    char legacy[DIGEST_HEX_SIZE] = "", remembered[DIGEST_HEX_SIZE] = "";

    StoreFolder[0] = LogPath[0] = Identity[0] = Ambiguity[0] = '\0';
    FreeReleaseVolumes(&PresentVolumes);
    if (!JoinPath(ReleaseLogPath, sizeof ReleaseLogPath, SourceDir, LOG_FILE_NAME) ||
        !StoreDataFolder(data, sizeof data) || !InstallsFolder(installs, sizeof installs))
        return 0;
    // The identity of the store's first form, for installations it named.
    int legacyFound = JoinPath(volume, sizeof volume, SourceDir, SetupSettings.ArchiveName) &&
                      ReleaseIdentity(SettingsPath, volume, legacy, settings);
    if (!ParseDigestHex(settings, DIGEST_HEX_LENGTH, SettingsDigest) ||
        !FormatText(pointer, sizeof pointer, "%s%c%s%c%s", data, PATH_SEPARATOR,
                    STORE_RELEASES_FOLDER, PATH_SEPARATOR, settings))
        return 0;
    if (!legacyFound)
        RememberedIdentity(pointer, remembered);
    // A volume that cannot be read is taken for one that is not there.
    if (!ScanReleaseVolumes(SourceDir, SetupSettings.ArchiveName, &PresentVolumes))
        FreeReleaseVolumes(&PresentVolumes);

    CandidateScan scan = {installs, legacyFound ? legacy : "", remembered, NULL, 0, 0};
    PlatformListFolder(installs, NoteCandidate, &scan);
    int known = scan.Count == 1 || (scan.Count > 1 && ChooseCandidate(&scan, identity));
    if (scan.Count == 1)
        memcpy(identity, scan.Names[0], DIGEST_HEX_SIZE);
    // A release not installed yet (or not told from the others) gets a
    // folder of its own by the volumes there; with none there, by its
    // settings alone, a folder no run can fill.
    if (!known && !(PresentVolumes.Count > 0 && VolumesIdentity(SettingsDigest, &PresentVolumes,
                                                                identity)))
        memcpy(identity, settings, sizeof identity);
    for (size_t i = 0; !known && i < scan.Count; i++) {
        if (strcmp(scan.Names[i], identity) == 0)
            identity[0] = '\0';
    }
    free(scan.Names);
    if (!identity[0] || !UseInstallation(identity))
        return 0;
    CopyText(Identity, sizeof Identity, identity);
    PlatformCreateFoldersFor(LogPath);
    return PlatformIsFolder(StoreFolder);
}

const char *AmbiguousRelease(void)
{
    return Ambiguity[0] ? Ambiguity : NULL;
}

static int InstallsFolder(char *folder, size_t size)
{
    char data[KVET_PATH_SIZE];
    return StoreDataFolder(data, sizeof data) && JoinPath(folder, size, data, STORE_FOLDER);
}

int InstallationNameIs(const char *name, size_t length, unsigned long *number)
{
    *number = 0;
    if (length < DIGEST_HEX_LENGTH || !IsLowerHex(name, DIGEST_HEX_LENGTH))
        return 0;
    if (length == DIGEST_HEX_LENGTH)
        return 1;
    // "-N": N from 1, written without leading zeros, so that one number
    // has one name.
    const char *digits = name + DIGEST_HEX_LENGTH + 1;
    size_t count = length - DIGEST_HEX_LENGTH - 1;
    if (name[DIGEST_HEX_LENGTH] != EARLIER_INSTALLATION_MARK || count == 0 ||
        count > EARLIER_INSTALLATION_DIGITS || digits[0] == '0')
        return 0;
    unsigned long value = 0;
    for (size_t i = 0; i < count; i++) {
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
        value = value * 10 + (unsigned long)(digits[i] - '0');
    }
    *number = value;
    return 1;
}

int InstallationFolder(const char *name, char *folder, size_t size)
{
    char installs[KVET_PATH_SIZE];
    unsigned long number;
    return InstallationNameIs(name, strlen(name), &number) &&
           InstallsFolder(installs, sizeof installs) && JoinPath(folder, size, installs, name);
}

int UseInstallation(const char *name)
{
    if (InstallationFolder(name, StoreFolder, sizeof StoreFolder) &&
        JoinPath(LogPath, sizeof LogPath, StoreFolder, STORE_RECORD_NAME))
        return 1;
    StoreFolder[0] = LogPath[0] = '\0';
    return 0;
}

void UseReleaseInstallation(void)
{
    if (Identity[0])
        UseInstallation(Identity);
}

// A release's earlier installations in the store's folder of
// installations: the highest number in use, and the highest whose folder
// holds a record.
struct EarlierScan {
    const char *Installs;
    const char *Identity;
    unsigned long Highest;
    unsigned long Latest;
};

static int NoteEarlier(const char *name, void *context)
{
    EarlierScan *scan = (EarlierScan *)context;
    char record[KVET_PATH_SIZE];
    unsigned long number;
    if (strncmp(name, scan->Identity, DIGEST_HEX_LENGTH) != 0 ||
        !InstallationNameIs(name, strlen(name), &number) || number == 0)
        return 1;
    if (number > scan->Highest)
        scan->Highest = number;
    if (number > scan->Latest &&
        FormatText(record, sizeof record, "%s%c%s%c%s", scan->Installs, PATH_SEPARATOR, name,
                   PATH_SEPARATOR, STORE_RECORD_NAME) &&
        PlatformFileReadable(record))
        scan->Latest = number;
    return 1;
}

static int ScanEarlier(const char *identity, char *installs, size_t size, EarlierScan *scan)
{
    memset(scan, 0, sizeof *scan);
    scan->Installs = installs;
    scan->Identity = identity;
    return identity[0] && InstallsFolder(installs, size) &&
           PlatformListFolder(installs, NoteEarlier, scan);
}

static int EarlierName(const char *identity, unsigned long number, char *name, size_t size)
{
    return FormatText(name, size, "%s%c%lu", identity, EARLIER_INSTALLATION_MARK, number);
}

static int LatestInstallationOf(const char *identity, char *name, size_t size)
{
    char installs[KVET_PATH_SIZE], record[KVET_PATH_SIZE];
    EarlierScan scan;
    if (!identity[0] || !InstallsFolder(installs, sizeof installs))
        return 0;
    if (FormatText(record, sizeof record, "%s%c%s%c%s", installs, PATH_SEPARATOR, identity,
                   PATH_SEPARATOR, STORE_RECORD_NAME) &&
        PlatformFileReadable(record))
        return CopyText(name, size, identity);
    return ScanEarlier(identity, installs, sizeof installs, &scan) && scan.Latest &&
           EarlierName(identity, scan.Latest, name, size);
}

int LatestInstallation(char *name, size_t size)
{
    return LatestInstallationOf(Identity, name, size);
}

static int DescriptionPath(const char *folder, char *path, size_t size)
{
    return JoinPath(path, size, folder, STORE_DESCRIPTION_NAME);
}

// The release's description, from one installation's folder to another's:
// nothing to copy for an installation of the store's first form.
static int CopyDescription(const char *from, const char *to)
{
    char source[KVET_PATH_SIZE], target[KVET_PATH_SIZE];
    ReleaseDescription description;
    if (!DescriptionPath(from, source, sizeof source) ||
        !DescriptionPath(to, target, sizeof target))
        return 0;
    if (!PlatformFileReadable(source))
        return 1;
    int ok = ReadReleaseDescription(source, &description) &&
             WriteReleaseDescription(target, &description);
    FreeReleaseVolumes(&description.Volumes);
    return ok;
}

static void DeleteDescription(const char *folder)
{
    char path[KVET_PATH_SIZE];
    if (DescriptionPath(folder, path, sizeof path))
        PlatformDeleteFile(path);
}

int SetAsideInstallation(void)
{
    char installs[KVET_PATH_SIZE], name[INSTALLATION_NAME_SIZE], folder[KVET_PATH_SIZE];
    char keptFrom[KVET_PATH_SIZE], keptTo[KVET_PATH_SIZE], record[KVET_PATH_SIZE];
    EarlierScan scan;
    if (!LogPath[0] || !PlatformFileReadable(LogPath))
        return 1;
    if (!ScanEarlier(Identity, installs, sizeof installs, &scan) ||
        !EarlierName(Identity, scan.Highest + 1, name, sizeof name) ||
        !JoinPath(folder, sizeof folder, installs, name) ||
        !JoinPath(keptFrom, sizeof keptFrom, StoreFolder, KEPT_PROGRAM_NAME) ||
        !JoinPath(keptTo, sizeof keptTo, folder, KEPT_PROGRAM_NAME) ||
        !JoinPath(record, sizeof record, folder, STORE_RECORD_NAME) ||
        !PlatformMakeFolder(folder))
        return 0;
    // The description goes first, so that the record is never where no
    // start would find it.
    if (!CopyDescription(StoreFolder, folder)) {
        PlatformRemoveDirectory(folder);
        return 0;
    }
    // The kept copy goes with its record (a missing one is copied again
    // when the entry is written); the record moves in one rename, so the
    // installation is recorded in one folder or the other, never in none.
    int keptMoved = PlatformMovePlace(keptFrom, keptTo);
    if (!PlatformMovePlace(LogPath, record)) {
        if (keptMoved)
            PlatformMovePlace(keptTo, keptFrom);
        DeleteDescription(folder);
        PlatformRemoveDirectory(folder);
        return 0;
    }
    RelistInstallation(folder);
    return 1;
}

struct RecordWalk {
    const char *Installs;
    int (*Each)(const char *recordPath, void *context);
    void *Context;
};

static int WalkRecord(const char *name, void *context)
{
    RecordWalk *walk = (RecordWalk *)context;
    char record[KVET_PATH_SIZE];
    unsigned long number;
    if (!InstallationNameIs(name, strlen(name), &number) ||
        !FormatText(record, sizeof record, "%s%c%s%c%s", walk->Installs, PATH_SEPARATOR, name,
                    PATH_SEPARATOR, STORE_RECORD_NAME) ||
        !PlatformFileReadable(record))
        return 1;
    return walk->Each(record, walk->Context);
}

int ListInstallationRecords(int (*each)(const char *recordPath, void *context), void *context)
{
    char installs[KVET_PATH_SIZE];
    RecordWalk walk = {installs, each, context};
    return InstallsFolder(installs, sizeof installs) &&
           PlatformListFolder(installs, WalkRecord, &walk);
}

void *LockInstallation(const char *recordPath, int *held)
{
    char lock[KVET_PATH_SIZE];
    const char *last = LastPathSeparator(recordPath, PlatformIsLeadByte);
    *held = 0;
    if (!last || (size_t)(last - recordPath) + sizeof STORE_LOCK_NAME + 1 > sizeof lock)
        return NULL;
    memcpy(lock, recordPath, (size_t)(last + 1 - recordPath));
    memcpy(lock + (last + 1 - recordPath), STORE_LOCK_NAME, sizeof STORE_LOCK_NAME);
    return PlatformTryLock(lock, held);
}

// One folder of the store's installations, at a start.
static int RelistFolder(const char *name, void *context)
{
    const char *installs = (const char *)context;
    char folder[KVET_PATH_SIZE], record[KVET_PATH_SIZE], journal[KVET_PATH_SIZE];
    unsigned long number;
    if (!InstallationNameIs(name, strlen(name), &number) ||
        !JoinPath(folder, sizeof folder, installs, name) ||
        !JoinPath(record, sizeof record, folder, STORE_RECORD_NAME) ||
        !JoinPath(journal, sizeof journal, folder, STORE_JOURNAL_NAME))
        return 1;
    if (PlatformFileReadable(record))
        RelistInstallation(folder);
    else if (number > 0 && !PlatformFileReadable(journal))
        // Set aside without its record (a run ended in between): nothing
        // to keep.
        UnlistInstallation(folder);
    return 1;
}

void RelistInstallations(void)
{
    char installs[KVET_PATH_SIZE];
    if (InstallsFolder(installs, sizeof installs))
        PlatformListFolder(installs, RelistFolder, installs);
}

int RememberRelease(const ReleaseVolumes *seen)
{
    char path[KVET_PATH_SIZE];
    ReleaseDescription description;
    if (!StoreFolder[0] || !DescriptionPath(StoreFolder, path, sizeof path))
        return 0;
    // What an earlier run of the release saw stays: a volume it read from
    // another disk is known by it.
    if (!ReadReleaseDescription(path, &description) ||
        memcmp(description.Settings, SettingsDigest, DIGEST_SIZE) != 0) {
        FreeReleaseVolumes(&description.Volumes);
        memcpy(description.Settings, SettingsDigest, DIGEST_SIZE);
    }
    size_t before = description.Volumes.Count;
    int ok = 1;
    for (size_t i = 0; ok && i < PresentVolumes.Count; i++)
        ok = AddReleaseVolume(&description.Volumes, PresentVolumes.Items[i].Number,
                              PresentVolumes.Items[i].Digest);
    for (size_t i = 0; ok && seen && i < seen->Count; i++)
        ok = AddReleaseVolume(&description.Volumes, seen->Items[i].Number, seen->Items[i].Digest);
    if (ok && (description.Volumes.Count != before || !PlatformFileReadable(path)))
        ok = WriteReleaseDescription(path, &description);
    FreeReleaseVolumes(&description.Volumes);
    return ok;
}

struct RunLocks {
    void *Release;
    void *Destination;
};

static int DestinationLockPath(const char *destination, char *path, size_t size)
{
    char data[KVET_PATH_SIZE], hex[DIGEST_HEX_SIZE], other[KVET_PATH_SIZE];
    unsigned char digests[PLACE_LEVELS][DIGEST_SIZE];
    PlaceKey key;
    PlaceMark mark;
    // Every spelling of the folder that names the same place takes the
    // same lock. A run that began before the destination's folders were
    // made holds the lock the place had then: when one of those is held,
    // it is the one to take.
    size_t count;
    if (!StoreDataFolder(data, sizeof data) || !MakePlaceKey(destination, &key) ||
        !(count = PlaceDigestsOfMissing(&key, digests, PLACE_LEVELS)))
        return 0;
    size_t chosen = 0;
    for (size_t i = 1; i < count && chosen == 0; i++) {
        int held;
        FormatHex(digests[i], DIGEST_SIZE, hex);
        if (!FormatText(other, sizeof other, "%s%c%s%c%s", data, PATH_SEPARATOR,
                        STORE_LOCKS_FOLDER, PATH_SEPARATOR, hex) ||
            PlatformExamine(other, &mark) != PLACE_FILE)
            continue;
        void *lock = PlatformTryLock(other, &held);
        if (lock)
            PlatformReleaseLock(lock);
        else if (held)
            chosen = i;
    }
    FormatHex(digests[chosen], DIGEST_SIZE, hex);
    return FormatText(path, size, "%s%c%s%c%s", data, PATH_SEPARATOR, STORE_LOCKS_FOLDER,
                      PATH_SEPARATOR, hex);
}

void *LockRun(const char *destination, int *held)
{
    char path[KVET_PATH_SIZE];
    RunLocks *locks = (RunLocks *)calloc(1, sizeof *locks);
    *held = 0;
    // Uninstall removes the release's folder once it holds nothing; a run
    // later in the same session takes its lock there all the same.
    if (StoreFolder[0])
        PlatformCreateFoldersFor(LogPath);
    if (!locks || !StoreFolder[0] || !JoinPath(path, sizeof path, StoreFolder, STORE_LOCK_NAME) ||
        !(locks->Release = PlatformTryLock(path, held))) {
        free(locks);
        return NULL;
    }
    if (destination[0]) {
        if (!DestinationLockPath(destination, path, sizeof path)) {
            UnlockRun(locks);
            return NULL;
        }
        PlatformCreateFoldersFor(path);
        locks->Destination = PlatformTryLock(path, held);
        if (!locks->Destination) {
            UnlockRun(locks);
            return NULL;
        }
    }
    return locks;
}

void UnlockRun(void *handle)
{
    RunLocks *locks = (RunLocks *)handle;
    if (!locks)
        return;
    PlatformReleaseLock(locks->Destination);
    PlatformReleaseLock(locks->Release);
    free(locks);
}

int RunBusy(const char *destination)
{
    int held;
    void *locks = LockRun(destination, &held);
    UnlockRun(locks);
    return held;
}

// The check's section up to its digest: "[Check]", then "SHA256=".
static size_t CheckLead(char *lead, size_t size)
{
    const RecordPartInfo *check = &RecordParts[RECORD_CHECK];
    return FormatText(lead, size, "[%s]\r\n%s=", check->Section, check->Key) ? strlen(lead) : 0;
}

int WriteRecord(const char *path, const char *text, size_t size, size_t checkAt)
{
    char temporary[KVET_PATH_SIZE + 8], lead[32], hex[DIGEST_HEX_SIZE];
    unsigned char digest[DIGEST_SIZE];
    size_t leadLength = CheckLead(lead, sizeof lead);
    if (!path[0] || checkAt > size || !leadLength ||
        !FormatText(temporary, sizeof temporary, "%s.new", path) ||
        !PlatformSha256(text, size, digest))
        return 0;
    FormatHex(digest, sizeof digest, hex);
    // The section opens on a line of its own after the copy's last line.
    size_t opening = checkAt ? 2 : 0;
    size_t block = opening + leadLength + DIGEST_HEX_LENGTH + 2;
    char *record = (char *)malloc(size + block);
    if (!record)
        return 0;
    char *at = record;
    memcpy(at, text, checkAt);
    at += checkAt;
    memcpy(at, "\r\n", opening);
    at += opening;
    memcpy(at, lead, leadLength);
    at += leadLength;
    memcpy(at, hex, DIGEST_HEX_LENGTH);
    at += DIGEST_HEX_LENGTH;
    memcpy(at, "\r\n", 2);
    at += 2;
    memcpy(at, text + checkAt, size - checkAt);
    int written = PlatformWriteWholeFile(temporary, record, size + block) &&
                  PlatformReplaceFile(temporary, path);
    free(record);
    if (!written)
        PlatformDeleteFile(temporary);
    return written;
}

// Where text (length bytes) next stands at the start of a line of data, at
// or after start; size when nowhere.
static size_t FindLine(const char *data, size_t size, size_t start, const char *text, size_t length)
{
    for (size_t at = start; at + length <= size; at++) {
        if ((at == 0 || data[at - 1] == '\n') && memcmp(data + at, text, length) == 0)
            return at;
    }
    return size;
}

RecordCheck CheckRecord(const char *data, size_t size)
{
    char lead[32], hex[DIGEST_HEX_SIZE];
    unsigned char digest[DIGEST_SIZE];
    size_t leadLength = CheckLead(lead, sizeof lead);
    // Its section's line, wherever it stands, says the record has a check.
    size_t header = strlen(RecordParts[RECORD_CHECK].Section) + 4;
    size_t at = FindLine(data, size, 0, lead, header);
    if (at == size)
        return RECORD_UNCHECKED;
    // The section as WriteRecord inserts it: its opening line break, the
    // lead, the digest and a line end; it stands once.
    size_t start = at == 0 ? 0 : at - 2, end = at + leadLength + DIGEST_HEX_LENGTH + 2;
    if ((at != 0 && (at < 2 || memcmp(data + at - 2, "\r\n", 2) != 0)) || end > size ||
        memcmp(data + at, lead, leadLength) != 0 ||
        !IsLowerHex(data + at + leadLength, DIGEST_HEX_LENGTH) ||
        memcmp(data + end - 2, "\r\n", 2) != 0 ||
        FindLine(data, size, end, lead, header) != size)
        return RECORD_CHECK_WRONG;
    char *rest = (char *)malloc(size - (end - start) + 1);
    int hashed = rest != NULL;
    if (hashed) {
        memcpy(rest, data, start);
        memcpy(rest + start, data + end, size - end);
        hashed = PlatformSha256(rest, size - (end - start), digest);
        free(rest);
    }
    if (!hashed)
        return RECORD_CHECK_WRONG;
    FormatHex(digest, sizeof digest, hex);
    return memcmp(hex, data + at + leadLength, DIGEST_HEX_LENGTH) == 0 ? RECORD_CHECKED
                                                                       : RECORD_CHECK_WRONG;
}

void WriteReleaseCopy(const char *path, const char *text, size_t size)
{
    unsigned char random[8];
    char hex[17], temporary[KVET_PATH_SIZE + 32];
    if (!path[0] || !PlatformRandomBytes(random, sizeof random))
        return;
    FormatHex(random, sizeof random, hex);
    if (!FormatText(temporary, sizeof temporary, "%s.%s.new", path, hex) ||
        !PlatformWriteNewFile(temporary, text, size))
        return;
    if (!PlatformReplaceFile(temporary, path))
        PlatformDeleteFile(temporary);
}

void DeleteReleaseCopy(const char *path, const char *text, size_t size)
{
    char *data;
    size_t length;
    if (!path[0] || !PlatformReadWholeFile(path, &data, &length))
        return;
    if (length == size && memcmp(data, text, size) == 0)
        PlatformDeleteFile(path);
    free(data);
}

// The previous version's fallback place of this release's log.
static int OldFallbackLog(char *path, size_t size)
{
    char data[KVET_PATH_SIZE], hex[DIGEST_HEX_SIZE];
    unsigned char digest[DIGEST_SIZE];
    if (!StoreDataFolder(data, sizeof data) || !PlatformPathDigest(SourceDir, digest))
        return 0;
    FormatHex(digest, sizeof digest, hex);
    return FormatText(path, size, "%s%c%s%c%s%s", data, PATH_SEPARATOR, OLD_FALLBACK_LOG_FOLDER,
                      PATH_SEPARATOR, hex, OLD_FALLBACK_LOG_EXTENSION);
}

// The store's record made of a log the previous version wrote (data), and
// the person's copy at releaseCopy (empty: none) with it. That version
// kept no marks: each file is fingerprinted as it is found now, so that
// Uninstall, which never deletes a file without one, still removes it.
static int RecordAdopted(const char *data, size_t size, const char *releaseCopy)
{
    Profile log;
    InstallRecord record;
    char destination[KVET_PATH_SIZE];
    ProfileParse(&log, data, size);
    StartRecord(&record);
    ReadRecordValue(&log, RECORD_BASE_DIR, destination, sizeof destination);
    int ok = ReadRecordEntries(&log, &record);
    // A destination that is not a full path makes a damaged record, acted
    // on by nothing: nothing is looked for under it.
    if (ok && IsFullPath(destination))
        FingerprintUnmarked(&record, destination);
    ok = ok && WriteInstallLog(&record, destination, LogPath, releaseCopy);
    FreeRecord(&record);
    ProfileFree(&log);
    return ok;
}

// Moves a log the previous version trusted at path into the store. The
// bytes checked are the bytes the record is made of.
static int Adopt(const char *path, int deleteOld)
{
    char *data;
    size_t size;
    if (!PlatformReadWholeFile(path, &data, &size))
        return 0;
    int adopted = CheckLogBytes(path, data, size) == LOG_TRUSTED &&
                  RecordAdopted(data, size, deleteOld ? "" : path);
    free(data);
    if (adopted) {
        ForgetLogRecord(path);
        if (deleteOld)
            PlatformDeleteFile(path);
    }
    return adopted;
}

int AdoptPreviousLog(void)
{
    char fallback[KVET_PATH_SIZE];
    if (!LogPath[0] || PlatformFileReadable(LogPath))
        return 0;
    // The release's own copy stays as the person's copy; the fallback goes.
    return Adopt(ReleaseLogPath, 0) ||
           (OldFallbackLog(fallback, sizeof fallback) && Adopt(fallback, 1));
}

static char FoldAscii(char c)
{
    if (c >= 'A' && c <= 'Z')
        return (char)(c - 'A' + 'a');
    return c;
}

static int NameIs(const char *name, const char *expected)
{
    for (; *name && FoldAscii(*name) == FoldAscii(*expected); name++, expected++)
        ;
    return !*name && !*expected;
}

static int LooksLikeVolume(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot)
        return 0;
    char extension[5] = "";
    for (size_t i = 0; i < 4 && dot[i]; i++)
        extension[i] = FoldAscii(dot[i]);
    return strcmp(extension, ".rar") == 0 ||
           (extension[1] == 'r' && extension[2] >= '0' && extension[2] <= '9' &&
            extension[3] >= '0' && extension[3] <= '9' && dot[4] == '\0');
}

int PathIsReserved(const char *path, const char *releaseFolder)
{
    char full[KVET_PATH_SIZE], data[KVET_PATH_SIZE], parent[KVET_PATH_SIZE];
    PlaceKey place, folder;
    // A path that cannot be made full cannot be told apart: refused.
    if (!PlatformFullPath(path, full, sizeof full) || !MakePlaceKey(full, &place))
        return 1;
    if (StoreDataFolder(data, sizeof data) && MakePlaceKey(data, &folder) &&
        (SamePlace(&place, &folder) || PlaceInside(&place, &folder)))
        return 1;
    if (!MakePlaceKey(releaseFolder, &folder))
        return 1;
    // A file of the release lies directly in its folder.
    const char *last = LastPathSeparator(full, PlatformIsLeadByte);
    if (!last || !last[1] || (size_t)(last - full) >= sizeof parent)
        return 0;
    memcpy(parent, full, (size_t)(last - full));
    parent[last - full] = '\0';
    // The parent of a file at a drive's root is the root itself.
    if (last > full && last[-1] == ':' && (size_t)(last - full) + 1 < sizeof parent) {
        parent[last - full] = PATH_SEPARATOR;
        parent[last - full + 1] = '\0';
    }
    PlaceKey parentKey;
    if (!MakePlaceKey(parent, &parentKey) || !SamePlace(&parentKey, &folder))
        return 0;
    const char *name = last + 1;
    return NameIs(name, LOG_FILE_NAME) || NameIs(name, SETTINGS_FILE_NAME) ||
           LooksLikeVolume(name);
}
