// The extraction run; see extract.h. It drives the unrar library as a
// checked loop: only the end-of-archive result ends the set cleanly, every
// other result is a failure, and the archive is closed on every path.
#include "install/extract.h"

#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "common/unrar_api.h"
#include "install/entry_tables.h"
#include "install/entry_names.h"
#include "install/entry_paths.h"
#include "install/entry_places.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/programs_list.h"
#include "install/release_identity.h"
#include "install/resume.h"
#include "install/store.h"
#include "platform/codepage.h"
#include "platform/platform.h"

// Volume names come from the library's extended header, whole.
#define VOLUME_NAME_SIZE 1024

// One extraction run: what it was asked, what it has done, and everything
// it keeps while it goes. RunInstall makes it, passes it down and frees it.
struct InstallRun {
    const Host *FrontEnd;
    const InstallRequest *Request;
    InstallRecord Record;
    EntryPathSet Paths;
    EntryPlaces Places;
    RunJournal Journal;
    PassedFolder Names;
    // Files extracted so far (the progress bar's position), and their
    // bytes, for the programs list.
    long FilesInstalled;
    unsigned long long BytesInstalled;
    // Set when the person cancels the volume prompt: the library then
    // fails the call in progress as a volume it could not open.
    int VolumeCancelled;
    // The volumes the run has moved on from but may not delete yet, names
    // packed one after another: the entry that continues out of them is
    // still being extracted. LastArchive is the volume being read.
    char *HeldVolumes;
    size_t HeldVolumesLength; // bytes used, terminators included
    size_t HeldVolumesRoom;
    // Set when a volume's name could not be kept: from then on the run
    // deletes no volume rather than a wrong one.
    int VolumesUntracked;
    char LastArchive[VOLUME_NAME_SIZE];
    // The release's volumes the run has opened, which describe its release
    // in the store once it records something.
    ReleaseVolumes Volumes;
    // A run that continues an interrupted installation: its record's first
    // KeptCount files are kept as they are, in the set's order; NextKept is
    // the one the next entry of the set is looked for from.
    int Continuing;
    long KeptCount, NextKept;
    int SkippingSplit; // the file passed over last continues in the next volume
};

// The run the library's volume procedure serves: the library calls it
// without a context, and only one run goes at a time.
static InstallRun *VolumeRun;

static void ShowStatus(InstallRun *run, const char *text)
{
    run->FrontEnd->ShowStatus(run->FrontEnd->Window, text);
}

void OpenErrorMessage(int code, const char *archivePath, char *text, size_t size)
{
    switch (code) {
    case ERAR_NO_MEMORY:
        CopyText(text, size, "Not enough memory");
        break;
    case ERAR_BAD_DATA:
        FormatText(text, size, "%s: archive header broken", archivePath);
        break;
    case ERAR_BAD_ARCHIVE:
        FormatText(text, size, "%s is not RAR archive", archivePath);
        break;
    case ERAR_EOPEN:
        FormatText(text, size, "Cannot open %s", archivePath);
        break;
    default:
        // Silence here would leave the user with a run that did nothing.
        FormatText(text, size, "Cannot open %s: %s (unrar error %d)", archivePath,
                   UnrarResultName(code), code);
        break;
    }
}

void ExtractErrorMessage(int code, char *text, size_t size)
{
    switch (code) {
    case ERAR_BAD_DATA: CopyText(text, size, "CRC error"); break;
    case ERAR_BAD_ARCHIVE: CopyText(text, size, "Bad volume"); break;
    case ERAR_UNKNOWN_FORMAT: CopyText(text, size, "Unknown archive format"); break;
    case ERAR_EOPEN: CopyText(text, size, "Volume open error"); break;
    case ERAR_ECREATE: CopyText(text, size, "File create error"); break;
    case ERAR_ECLOSE: CopyText(text, size, "File close error"); break;
    case ERAR_EREAD: CopyText(text, size, "Read error"); break;
    case ERAR_EWRITE: CopyText(text, size, "Write error"); break;
    default:
        FormatText(text, size, "Extraction failed: %s (unrar error %d)", UnrarResultName(code),
                   code);
        break;
    }
}

static int FailWith(InstallOutcome *outcome, const char *text)
{
    outcome->Result = INSTALL_FAILED;
    CopyText(outcome->Text, sizeof outcome->Text, text);
    return 0;
}

static int FailWithCode(InstallRun *run, InstallOutcome *outcome, int code)
{
    if (run->VolumeCancelled) {
        FailWith(outcome, "Installation cancelled");
        outcome->Result = INSTALL_CANCELLED;
        return 0;
    }
    outcome->Result = INSTALL_FAILED;
    ExtractErrorMessage(code, outcome->Text, sizeof outcome->Text);
    return 0;
}

// Whether the run has put anything on the disk that a log must record. A
// run that extracted nothing leaves an earlier log exactly as it was.
static int ExtractedAnything(const InstallRecord *record)
{
    return record->FileCount > 0 || record->DirCount > 0 || record->MovedCount > 0 ||
           record->AsideFolder[0];
}

// The library has opened the next volume: the one it left is held until
// the call in progress shows that its last entry was extracted.
static void NoteNextVolume(InstallRun *run, const char *volumeName)
{
    NoteReleaseVolume(&run->Volumes, SetupSettings.ArchiveName, volumeName);
    if (run->VolumesUntracked)
        return;
    size_t length = strlen(run->LastArchive) + 1;
    if (run->HeldVolumesRoom - run->HeldVolumesLength < length) {
        size_t room = run->HeldVolumesRoom ? run->HeldVolumesRoom : 4096;
        while (room - run->HeldVolumesLength < length)
            room *= 2;
        char *grown = (char *)realloc(run->HeldVolumes, room);
        if (!grown) {
            run->VolumesUntracked = 1;
            return;
        }
        run->HeldVolumes = grown;
        run->HeldVolumesRoom = room;
    }
    memcpy(run->HeldVolumes + run->HeldVolumesLength, run->LastArchive, length);
    run->HeldVolumesLength += length;
    if (!CopyText(run->LastArchive, sizeof run->LastArchive, volumeName))
        run->VolumesUntracked = 1;
}

// Called once the library call that moved on from the held volumes has
// shown that nothing of theirs is left to extract: a header read, or an
// entry extracted whole (its checksum verified).
static void DeleteHeldVolumes(InstallRun *run)
{
    // The common case, after every entry: nothing held, nothing to look up.
    if (run->HeldVolumesLength == 0)
        return;
    if (run->Request->DeleteArchives && !run->VolumesUntracked) {
        // A later start finds the release without these volumes.
        RememberRelease(&run->Volumes);
        for (size_t at = 0; at < run->HeldVolumesLength; at += strlen(run->HeldVolumes + at) + 1)
            PlatformDeleteFile(run->HeldVolumes + at);
    }
    run->HeldVolumesLength = 0;
}

// The one way a run ends: the archive closed, the arrow back, the log of
// whatever was extracted written (a run that extracted nothing leaves an
// earlier log as it was), the journal ended. The volume a failure happened
// in and the held ones are kept for another try.
static InstallOutcome EndRun(InstallRun *run, HANDLE archive, InstallOutcome *outcome)
{
    InstallRecord *record = &run->Record;
    if (archive)
        Unrar.CloseArchive(archive);
    VolumeRun = NULL;
    run->FrontEnd->SetWaitCursor(run->FrontEnd->Window, 0);
    // The folders made for a run that then wrote nothing go with it; those
    // that cannot are recorded.
    if (!ExtractedAnything(record))
        UnmakeFolders(&run->Places);
    EndPlaces(&run->Places);
    // A run that stops before the end says so, and how far it came: a run
    // that continues it starts from there. The registry import is part of
    // the end: until it is done the record says the same.
    record->Interrupted = outcome->Result != INSTALL_DONE || run->Request->RegistryCommand[0];
    record->Completed = run->FilesInstalled;
    // Where the record cannot be written the journal stays: the next start
    // makes the record from it.
    EndJournal(&run->Journal, !RecordHoldsAnything(record) ||
                                  WriteInstallLog(record, run->Request->Destination, LogPath,
                                                  ReleaseLogPath));
    // Only a run that recorded something says which release these settings
    // last installed: one that failed first leaves the earlier word.
    if (RecordHoldsAnything(record))
        RememberRelease(&run->Volumes);
    EndListedRun(run->BytesInstalled);
    outcome->FilesInstalled = run->FilesInstalled;
    return *outcome;
}

int CALLBACK OnChangeVolume(char *volumeName, int mode)
{
    InstallRun *run = VolumeRun;
    if (mode == RAR_VOL_NOTIFY) {
        NoteNextVolume(run, volumeName);
        return 1;
    }
    if (mode != RAR_VOL_ASK)
        return 1;
    char prompt[KVET_STATUS_SIZE];
    const Host *host = run->FrontEnd;
    host->SetWaitCursor(host->Window, 0);
    FormatText(prompt, sizeof prompt, "Insert disk with %s and click 'OK'", volumeName);
    ShowStatus(run, prompt);
    if (!host->AskOkCancel(host->Window, prompt, CAPTION_UNRAR_NOTIFY)) {
        run->VolumeCancelled = 1;
        return 0;
    }
    ShowStatus(run, "Installing");
    host->SetWaitCursor(host->Window, 1);
    return 1;
}

// The extended header's RedirType: a link or a reference to another entry's
// data (dll.hpp names no values). The library skips such entries or writes
// them as plain folders.
enum {
    REDIR_NONE,
    REDIR_UNIX_SYMLINK,
    REDIR_WINDOWS_SYMLINK,
    REDIR_JUNCTION,
    REDIR_HARD_LINK,
    REDIR_FILE_COPY
};

static const char *RedirectionProblem(unsigned type)
{
    switch (type) {
    case REDIR_NONE: return NULL;
    case REDIR_UNIX_SYMLINK:
    case REDIR_WINDOWS_SYMLINK: return "symbolic link";
    case REDIR_JUNCTION: return "junction";
    case REDIR_HARD_LINK: return "hard link";
    case REDIR_FILE_COPY: return "reference to another file";
    default: return "link of an unknown kind";
    }
}

// Room for a header name of LONGEST_ENTRY_NAME wide characters in the ANSI
// code page (up to four bytes each), or for the library's narrow name.
#define ENTRY_NAME_BUFFER_SIZE 1040
static_assert(ENTRY_NAME_BUFFER_SIZE > 4 * LONGEST_ENTRY_NAME &&
                  ENTRY_NAME_BUFFER_SIZE >= sizeof RARHeaderDataEx::FileName,
              "entry name buffer too small");

// Puts the entry's name in the ANSI code page into name and tells why the
// entry must not be extracted: NULL when the library writes it exactly
// under that name, at a path no earlier entry of the run took. *known tells
// of a folder the run has recorded already.
static const char *EntryProblem(InstallRun *run, const struct RARHeaderDataEx *header, char *name,
                                size_t size, int *known)
{
    const wchar_t *wide = header->FileNameW;
    size_t length = 0;
    unsigned long high = 0; // any bit above ASCII's
    while (length < sizeof header->FileNameW / sizeof *wide && wide[length])
        high |= (unsigned long)wide[length++] & ~0x7ful;
    // Where the wide name cannot be converted, the library's own narrow one
    // names the entry in the report.
    if (length > LONGEST_ENTRY_NAME) {
        CopyText(name, size, header->FileName);
        return "name too long";
    }
    if (!PlatformWideToAnsi(wide, name, size)) {
        CopyText(name, size, header->FileName);
        return "characters outside the ANSI code page";
    }
    if (strlen(name) > LONGEST_ENTRY_NAME)
        return "name too long";
    // A character the code page lacks comes out replaced or approximated.
    // ASCII is the same in every ANSI code page: only other names are
    // converted back to be sure.
    if (high) {
        wchar_t back[KVET_PATH_SIZE];
        if (!PlatformAnsiToWide(name, back, KVET_PATH_SIZE) || wcscmp(back, wide) != 0)
            return "characters outside the ANSI code page";
    }
    // The library cleans the path it writes to and renames what Windows
    // cannot hold, but reports the stored name.
    const char *problem = NextEntryNameProblem(&run->Names, name);
    if (!problem)
        problem = RedirectionProblem(header->RedirType);
    if (problem)
        return problem;
    int isDirectory = IsDirectoryEntry(header->Flags, header->FileAttr);
    switch (NoteEntryPath(&run->Paths, wide, isDirectory ? PATH_OF_FOLDER : PATH_OF_FILE)) {
    case ENTRY_PATH_NEW: return NULL;
    case ENTRY_PATH_KNOWN_FOLDER: *known = 1; return NULL;
    case ENTRY_PATH_TWIN: return "same path as an earlier entry (Windows ignores case)";
    default: return "not enough memory to compare its path";
    }
}

// RAR 1.4's archives carry a 16-bit checksum, which the library reports
// as a CRC: their headers give an unpacking version below this.
#define OLDEST_CRC32_VERSION 15

// The checksum of an entry's content as its header stores it, into mark.
static void ContentSumOf(const struct RARHeaderDataEx *header, FileMark *mark)
{
    mark->SumKind = SUM_NONE;
    // An encrypted entry's checksum is keyed by its password.
    if (header->Flags & RHDF_ENCRYPTED)
        return;
    if (header->HashType == RAR_HASH_CRC32 && header->UnpVer >= OLDEST_CRC32_VERSION) {
        mark->SumKind = SUM_CRC32;
        for (int i = 0; i < 4; i++)
            mark->Sum[i] = (unsigned char)(header->FileCRC >> (24 - 8 * i));
    } else if (header->HashType == RAR_HASH_BLAKE2) {
        static_assert(sizeof header->Hash == CONTENT_SUM_MOST_BYTES, "BLAKE2sp's 32 bytes");
        mark->SumKind = SUM_BLAKE2SP;
        memcpy(mark->Sum, header->Hash, sizeof header->Hash);
    }
}

// An entry that goes on in later volumes carries, in the header read
// before it, the checksum of its first part's packed data; that of its
// content stands in the header of its last part, the first header of the
// volume it ended in. Once the entry is extracted that header is read from
// there, the volume opened on its own for listing: a few hundred bytes,
// at most once a volume, where summing the content would cost as much as
// reading it.
static void SplitContentSum(InstallRun *run, const struct RARHeaderDataEx *first, FileMark *mark)
{
    char volume[VOLUME_NAME_SIZE];
    struct RAROpenArchiveData open;
    mark->SumKind = SUM_NONE;
    if (run->VolumesUntracked || !CopyText(volume, sizeof volume, run->LastArchive))
        return;
    memset(&open, 0, sizeof open);
    open.ArcName = volume;
    open.OpenMode = RAR_OM_LIST_INCSPLIT;
    HANDLE archive = Unrar.OpenArchive(&open);
    // The name read before is whole (EntryProblem saw its end), which
    // ends the comparison of the names.
    struct RARHeaderDataEx *last = (struct RARHeaderDataEx *)calloc(1, sizeof *last);
    if (archive && open.OpenResult == 0 && last && Unrar.ReadHeaderEx(archive, last) == 0 &&
        (last->Flags & (RHDF_SPLITBEFORE | RHDF_SPLITAFTER)) == RHDF_SPLITBEFORE &&
        wcscmp(last->FileNameW, first->FileNameW) == 0)
        ContentSumOf(last, mark);
    free(last);
    if (archive)
        Unrar.CloseArchive(archive);
}

// Whether the set's entry name is a file the interrupted run completed and
// that still matches: the kept files come in the set's order, from the
// first volume that is still there on.
static int IsKept(InstallRun *run, const char *name)
{
    const EntryTable *files = &run->Record.Files;
    for (long i = run->NextKept; i < run->KeptCount; i++) {
        if (strcmp(EntryName(files, i), name) == 0) {
            run->NextKept = i + 1;
            return 1;
        }
    }
    return 0;
}

// Passes over a kept file. Skipped, a file that continues in the next
// volume leaves the library at its part there, which is passed over too.
static int SkipKept(InstallRun *run, HANDLE archive, const struct RARHeaderDataEx *header,
                    InstallOutcome *outcome)
{
    run->SkippingSplit = (header->Flags & RHDF_SPLITAFTER) != 0;
    int result = Unrar.ProcessFileW(archive, RAR_SKIP, NULL, NULL);
    return result == 0 ? 1 : FailWithCode(run, outcome, result);
}

static int NoJournal(InstallOutcome *outcome)
{
    outcome->Result = INSTALL_NO_RECORD;
    FormatText(outcome->Text, sizeof outcome->Text,
               "No record of the installation could be kept: nothing more was installed "
               "(the journal in %s could not grow)",
               StoreFolder);
    return 0;
}

// One entry of the set: the check of its name, its extraction, the
// volumes it continued out of and its record. Returns 1, or 0 with the
// outcome's failure filled.
static int InstallEntry(InstallRun *run, HANDLE archive, const struct RARHeaderDataEx *header,
                        wchar_t *destination, InstallOutcome *outcome)
{
    if (run->SkippingSplit && (header->Flags & RHDF_SPLITBEFORE))
        return SkipKept(run, archive, header, outcome);
    run->SkippingSplit = 0;
    // Only a name written exactly as recorded may reach the log.
    char name[ENTRY_NAME_BUFFER_SIZE];
    int known = 0;
    const char *problem = EntryProblem(run, header, name, sizeof name, &known);
    if (problem) {
        outcome->Result = INSTALL_FAILED;
        FormatText(outcome->Text, sizeof outcome->Text, "Refused archive entry %s: %s", name,
                   problem);
        return 0;
    }

    int isDirectory = IsDirectoryEntry(header->Flags, header->FileAttr);
    if (run->Continuing && !isDirectory && IsKept(run, name))
        return SkipKept(run, archive, header, outcome);

    // Its folders recorded and made room for, and the entry named, before
    // the library writes anything of it: a run killed from here on leaves
    // it removable. What cannot be named is not written.
    char path[ENTRY_PLACE_PATH_SIZE];
    switch (ReadyEntryPlace(&run->Places, name, header->FileNameW, isDirectory, known, path,
                            sizeof path, outcome->Text, sizeof outcome->Text)) {
    case PLACE_READY: break;
    case PLACE_NOT_JOURNALED: return NoJournal(outcome);
    case PLACE_NO_MEMORY: return FailWith(outcome, "Not enough memory");
    case PLACE_BLOCKED: outcome->Result = INSTALL_FAILED; return 0;
    }

    int result = Unrar.ProcessFileW(archive, RAR_EXTRACT, destination, NULL);
    if (result != 0)
        return FailWithCode(run, outcome, result);

    unsigned long long size = (unsigned long long)header->UnpSizeHigh << 32 | header->UnpSize;
    if (!isDirectory) {
        // What the file is as written, its fingerprint: Uninstall removes
        // it only while it still matches. The library sets its size and
        // last-write time from the header, and checks its content against
        // the checksum there, which spares reading any of them back.
        unsigned long long time = (unsigned long long)header->MtimeHigh << 32 | header->MtimeLow;
        FileMark mark = {size, time, 1};
        if (header->Flags & RHDF_SPLITAFTER)
            SplitContentSum(run, header, &mark);
        else
            ContentSumOf(header, &mark);
        InstallRecord *record = &run->Record;
        if (!AddEntry(&record->Files, &record->FileCount, name) ||
            !MarkFile(record, record->FileCount - 1, &mark))
            return FailWith(outcome, "Not enough memory");
        if (!JournalMark(&run->Journal, &mark))
            return NoJournal(outcome);
    }
    // Only once the file's mark is journaled: a run killed before keeps the
    // volumes it would be extracted from again.
    DeleteHeldVolumes(run);

    char status[KVET_STATUS_SIZE];
    FormatText(status, sizeof status, "Processing file: [ %s ]", header->ArcName);
    ShowStatus(run, status);
    if (!isDirectory) {
        run->FilesInstalled++;
        run->BytesInstalled += size;
        run->FrontEnd->ProgressStep(run->FrontEnd->Window, run->FilesInstalled);
    }
    return 1;
}

int MakeInstallRequest(const char *destination, int deleteArchives, InstallRequest *request)
{
    memset(request, 0, sizeof *request);
    request->DeleteArchives = deleteArchives;
    request->ExpectedFileCount = SetupSettings.ExpectedFileCount;
    return CopyText(request->ReleaseFolder, sizeof request->ReleaseFolder, SourceDir) &&
           JoinPath(request->ArchivePath, sizeof request->ArchivePath, SourceDir,
                    SetupSettings.ArchiveName) &&
           CopyText(request->Destination, sizeof request->Destination, destination) &&
           CopyText(request->RegistryFile, sizeof request->RegistryFile,
                    SetupSettings.RegistryFile) &&
           CopyText(request->RegistryCommand, sizeof request->RegistryCommand,
                    SetupSettings.RegistryCommand);
}

// The registry file goes in once the set is installed and recorded: a
// failed import fails the run, which stays removable.
static void ImportRegistry(InstallRun *run, InstallOutcome *outcome)
{
    const InstallRequest *request = run->Request;
    char status[KVET_STATUS_SIZE];
    FormatText(status, sizeof status, "Updating registry from %s", request->RegistryFile);
    ShowStatus(run, status);
    run->FrontEnd->RepaintWindow(run->FrontEnd->Window);
    int exitStatus = run->FrontEnd->RunCommand(run->FrontEnd->Window, request->RegistryCommand);
    if (exitStatus != 0) {
        outcome->Result = INSTALL_FAILED;
        FormatText(outcome->Text, sizeof outcome->Text,
                   "The registry file %s could not be imported (exit status %d)",
                   request->RegistryFile, exitStatus);
    }
}

// What the interrupted run knew of its places: the folders it made (the
// entries in them are its own, never in the way), its aside folder's name
// and the next number there. The progress starts from what it completed.
static int KnowRecordedPlaces(InstallRun *run, long nextAside)
{
    const InstallRecord *record = &run->Record;
    wchar_t wide[KVET_PATH_SIZE];
    for (long i = 0; i < record->DirCount; i++) {
        if (!PlatformAnsiToWide(EntryName(&record->Dirs, i), wide, KVET_PATH_SIZE) ||
            NoteEntryPath(&run->Paths, wide, PATH_OF_PARENT) == ENTRY_PATH_NO_MEMORY)
            return 0;
    }
    if (record->AsideFolder[0] &&
        (!PlatformAnsiToWide(record->AsideFolder, wide, KVET_PATH_SIZE) ||
         NoteEntryPath(&run->Paths, wide, PATH_OF_FILE) == ENTRY_PATH_NO_MEMORY))
        return 0;
    run->Places.NextAside = nextAside;
    if (run->FilesInstalled > 0)
        run->FrontEnd->ProgressStep(run->FrontEnd->Window, run->FilesInstalled);
    return 1;
}

// The volume the run opens the set at: the first, or for a run that
// continues, the first still there (with "Delete processed archives" those
// before it went once processed).
static int OpeningVolume(InstallRun *run, char *path, size_t size)
{
    const char *first = run->Request->ArchivePath;
    const char *last = LastPathSeparator(first, PlatformIsLeadByte);
    char folder[KVET_PATH_SIZE];
    if (!run->Continuing || !last || PlatformFileReadable(first))
        return CopyText(path, size, first);
    size_t length = (size_t)(last - first);
    memcpy(folder, first, length);
    folder[length] = '\0';
    return FirstVolumeThere(folder, last + 1, path, size) || CopyText(path, size, first);
}

static InstallOutcome RunLocked(InstallRun *run)
{
    const Host *host = run->FrontEnd;
    const InstallRequest *request = run->Request;
    struct RAROpenArchiveData open;
    struct RARHeaderDataEx header;
    char archiveName[KVET_PATH_SIZE];
    wchar_t destination[KVET_PATH_SIZE];
    InstallOutcome outcome;

    memset(&outcome, 0, sizeof outcome);
    outcome.Result = INSTALL_DONE;
    outcome.FilesExpected = request->ExpectedFileCount;
    host->SetWaitCursor(host->Window, 1);
    ShowStatus(run, "Installing");
    // A run that continues starts from the interrupted one's record, what
    // no longer matches taken out of it.
    long nextAside = 0;
    if (run->Continuing) {
        if (!ReadInterruptedRecord(&run->Record)) {
            host->SetWaitCursor(host->Window, 0);
            FailWith(&outcome, "The record of the interrupted installation cannot be read: "
                               "nothing was installed");
            return outcome;
        }
        nextAside = KeepWhatStillMatches(&run->Record, request->Destination);
        run->KeptCount = run->FilesInstalled = run->Record.FileCount;
    }
    // Without a journal a killed run could not be removed, and without its
    // release described no start of the release would find it: nothing
    // goes.
    if (!RememberRelease(NULL) || !StartJournal(&run->Journal, request->Destination)) {
        host->SetWaitCursor(host->Window, 0);
        outcome.Result = INSTALL_NO_RECORD;
        FormatText(outcome.Text, sizeof outcome.Text,
                   "No record of the installation could be kept: nothing was installed (no "
                   "journal can be made in %s)",
                   StoreFolder[0] ? StoreFolder : "the user's local application data");
        return outcome;
    }
    // A continued installation keeps the id other installations know it by.
    if (!run->Record.RunId[0])
        CopyText(run->Record.RunId, sizeof run->Record.RunId, run->Journal.Id);
    // Listed before the first file is written: the entry's commands
    // remove whatever a run leaves, a killed one's included.
    ListInstallation(SetupSettings.ReleaseName, request->Destination);
    if (run->Continuing && !JournalRecord(&run->Journal, &run->Record)) {
        NoJournal(&outcome);
        return EndRun(run, NULL, &outcome);
    }
    switch (StartPlaces(&run->Places, &run->Record, &run->Paths, &run->Journal,
                        request->Destination, outcome.Text, sizeof outcome.Text)) {
    case PLACE_READY: break;
    case PLACE_NOT_JOURNALED: NoJournal(&outcome); return EndRun(run, NULL, &outcome);
    case PLACE_NO_MEMORY:
        FailWith(&outcome, "Not enough memory");
        return EndRun(run, NULL, &outcome);
    case PLACE_BLOCKED: outcome.Result = INSTALL_FAILED; return EndRun(run, NULL, &outcome);
    }
    if (run->Continuing && !KnowRecordedPlaces(run, nextAside)) {
        FailWith(&outcome, "Not enough memory");
        return EndRun(run, NULL, &outcome);
    }

    // The library takes writable texts; it changes neither. The destination
    // goes to its wide call, which no OEM conversion stands in front of.
    if (!PlatformAnsiToWide(request->Destination, destination, KVET_PATH_SIZE) ||
        !OpeningVolume(run, archiveName, sizeof archiveName) ||
        !CopyText(run->LastArchive, sizeof run->LastArchive, archiveName)) {
        FailWith(&outcome, "The archive or destination path is too long");
        return EndRun(run, NULL, &outcome);
    }
    memset(&open, 0, sizeof open);
    open.ArcName = archiveName;
    open.OpenMode = RAR_OM_EXTRACT;
    HANDLE archive = Unrar.OpenArchive(&open);
    if (open.OpenResult != 0 || archive == NULL) {
        outcome.Result = INSTALL_FAILED;
        OpenErrorMessage(open.OpenResult ? (int)open.OpenResult : ERAR_UNKNOWN,
                         request->ArchivePath, outcome.Text, sizeof outcome.Text);
        return EndRun(run, archive, &outcome);
    }
    host->RepaintStatus(host->Window);
    VolumeRun = run;
    Unrar.SetChangeVolProc(archive, OnChangeVolume);

    memset(&header, 0, sizeof header);
    header.CmtBuf = NULL;
    for (;;) {
        int result = Unrar.ReadHeaderEx(archive, &header);
        // A volume left here ended at an entry boundary: all of it is done,
        // whatever the next one holds.
        DeleteHeldVolumes(run);
        if (result == ERAR_END_ARCHIVE)
            break;
        if (result == ERAR_BAD_DATA) {
            FailWith(&outcome, "File header broken");
            return EndRun(run, archive, &outcome);
        }
        // A next volume that is missing, damaged or no archive at all: the
        // set was not worked through, whatever the code.
        if (result != 0) {
            FailWithCode(run, &outcome, result);
            return EndRun(run, archive, &outcome);
        }
        if (!InstallEntry(run, archive, &header, destination, &outcome))
            return EndRun(run, archive, &outcome);
    }

    // The library reports a set cut at an entry boundary as complete: the
    // settings' file count is the only evidence of what is missing.
    long expected = request->ExpectedFileCount;
    if (expected > 0 && run->FilesInstalled < expected) {
        outcome.Result = INSTALL_FAILED;
        FormatText(outcome.Text, sizeof outcome.Text,
                   "The archive set ended early: %ld of %ld files were installed",
                   run->FilesInstalled, expected);
        return EndRun(run, archive, &outcome);
    }
    host->SetProgress(host->Window, expected);
    int deleteLast = request->DeleteArchives && !run->VolumesUntracked;
    EndRun(run, archive, &outcome);
    // The last volume goes only once the log that makes the set removable
    // is written.
    if (deleteLast)
        PlatformDeleteFile(run->LastArchive);
    if (request->RegistryCommand[0]) {
        ImportRegistry(run, &outcome);
        // Imported: the installation is whole. A failed or killed import is
        // done again by the run that continues it.
        run->Record.Interrupted = 0;
        if (outcome.Result == INSTALL_DONE)
            WriteInstallLog(&run->Record, request->Destination, LogPath, ReleaseLogPath);
        // What the registry file did to the entries of KVET's installations
        // is undone at once.
        RelistInstallations();
    }
    return outcome;
}

InstallOutcome RunInstall(const Host *host, const InstallRequest *request)
{
    int held;
    void *locks = LockRun(request->Destination, &held);
    if (!locks) {
        InstallOutcome outcome;
        memset(&outcome, 0, sizeof outcome);
        outcome.Result = held ? INSTALL_BUSY : INSTALL_NO_RECORD;
        outcome.FilesExpected = request->ExpectedFileCount;
        if (held)
            CopyText(outcome.Text, sizeof outcome.Text, ANOTHER_RUN_MESSAGE);
        else
            FormatText(outcome.Text, sizeof outcome.Text,
                       "No record of the installation could be kept: nothing was installed "
                       "(the installer's store in the user's local application data cannot be "
                       "used)");
        return outcome;
    }
    InstallRun *run = (InstallRun *)calloc(1, sizeof *run);
    InstallOutcome outcome;
    // Before anything is written: a dead run's journal becomes the record,
    // and a damaged record (or one made of a damaged journal) is never
    // installed over. Its files would be taken for the user's.
    RecoverJournal();
    RecordDamage damage = StoredRecordDamage(LogPath);
    long completed;
    int continuing = request->Continue && damage == RECORD_WHOLE &&
                     InterruptedInstallation(request->Destination, &completed);
    if (damage != RECORD_WHOLE) {
        memset(&outcome, 0, sizeof outcome);
        outcome.Result = INSTALL_DAMAGED;
        outcome.FilesExpected = request->ExpectedFileCount;
        DamagedRecordText(damage, "installed", outcome.Text, sizeof outcome.Text);
    } else if (!continuing && !SetAsideInstallation()) {
        // Replacing the record would forget an installation whose files
        // stay: nothing is installed instead.
        memset(&outcome, 0, sizeof outcome);
        outcome.Result = INSTALL_NO_RECORD;
        outcome.FilesExpected = request->ExpectedFileCount;
        FormatText(outcome.Text, sizeof outcome.Text,
                   "No record of the installation could be kept: nothing was installed (the "
                   "earlier installation's record in %s cannot be moved aside)",
                   StoreFolder);
    } else if (!run) {
        memset(&outcome, 0, sizeof outcome);
        outcome.Result = INSTALL_FAILED;
        outcome.FilesExpected = request->ExpectedFileCount;
        CopyText(outcome.Text, sizeof outcome.Text, "Not enough memory");
    } else {
        run->FrontEnd = host;
        run->Request = request;
        run->Continuing = continuing;
        outcome = RunLocked(run);
        free(run->HeldVolumes);
        FreeReleaseVolumes(&run->Volumes);
        ForgetEntryPaths(&run->Paths);
        FreeRecord(&run->Record);
    }
    free(run);
    UnlockRun(locks);
    return outcome;
}
