// The extraction run; see extract.h. It drives the unrar library as a
// checked loop: only the end-of-archive result ends the set cleanly, every
// other result is a failure, and the archive is closed on every path.
#include "install/extract.h"

#include <string.h>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "common/unrar_api.h"
#include "install/entries.h"
#include "install/install_log.h"
#include "platform/platform.h"

// The window of the run in progress, for the volume prompt (there is only
// ever one run at a time).
static HostWindow InstallWindow;

static void ShowStatusText(HostWindow window, const char *text)
{
    CopyText(StatusText, sizeof StatusText, text);
    HostShowStatus(window);
}

// Sets and shows the status, then the same text in an error box.
static void ReportFailure(HostWindow window, const char *text)
{
    ShowStatusText(window, text);
    HostMessage(window, StatusText, CAPTION_UNRAR_ERROR);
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

void ExtractErrorMessage(int code, char *text, size_t size, int *writesLog)
{
    *writesLog = 1;
    switch (code) {
    case ERAR_BAD_DATA: CopyText(text, size, "CRC error"); break;
    case ERAR_BAD_ARCHIVE: CopyText(text, size, "Bad volume"); break;
    case ERAR_UNKNOWN_FORMAT: CopyText(text, size, "Unknown archive format"); break;
    case ERAR_EOPEN: CopyText(text, size, "Volume open error"); break;
    case ERAR_ECREATE:
        // Nothing of this run is recorded, so an earlier log stays in place.
        CopyText(text, size, "File create error");
        *writesLog = 0;
        break;
    case ERAR_ECLOSE: CopyText(text, size, "File close error"); break;
    case ERAR_EREAD: CopyText(text, size, "Read error"); break;
    case ERAR_EWRITE: CopyText(text, size, "Write error"); break;
    default:
        FormatText(text, size, "Extraction failed: %s (unrar error %d)", UnrarResultName(code),
                   code);
        break;
    }
}

// Why a run ended early: the message, and whether the log of what was
// extracted is written before it is shown.
struct RunFailure {
    char Text[KVET_STATUS_SIZE];
    int WritesLog;
};

static int FailWith(RunFailure *failure, int writesLog, const char *text)
{
    failure->WritesLog = writesLog;
    CopyText(failure->Text, sizeof failure->Text, text);
    return 0;
}

static int FailWithCode(RunFailure *failure, int code)
{
    ExtractErrorMessage(code, failure->Text, sizeof failure->Text, &failure->WritesLog);
    return 0;
}

// The one way a run ends early: the archive closed, the arrow back, the
// log written where the failure calls for it, then the report.
static int EndFailedRun(HostWindow window, HANDLE archive, const RunFailure *failure)
{
    if (archive)
        Unrar.CloseArchive(archive);
    HostSetWaitCursor(0);
    if (failure->WritesLog)
        WriteInstallLog();
    ReportFailure(window, failure->Text);
    return 0;
}

int CALLBACK OnChangeVolume(char *volumeName, int mode)
{
    if (mode != RAR_VOL_ASK)
        return 1;
    HostSetWaitCursor(0);
    FormatText(StatusText, sizeof StatusText, "Insert disk with %s and click 'OK'", volumeName);
    HostShowStatus(InstallWindow);
    HostMessage(InstallWindow, StatusText, CAPTION_UNRAR_NOTIFY);
    ShowStatusText(InstallWindow, "Installing");
    HostSetWaitCursor(1);
    return 1;
}

// One entry of the set: the volume it came from, the check of its name,
// its extraction and its record. Returns 1, or 0 with the failure filled.
static int InstallEntry(HostWindow window, HANDLE archive, const struct RARHeaderDataEx *header,
                        char *destination, RunFailure *failure)
{
    if (HostDeleteArchivesTicked(window) && strcmp(header->ArcName, LastArchive) != 0) {
        PlatformDeleteFile(LastArchive);
        CopyText(LastArchive, sizeof LastArchive, header->ArcName);
    }

    // The library cleans the path it writes to but reports the stored
    // name; a name it would write elsewhere, or one that cannot be
    // recorded whole, must never reach the log.
    const char *problem = EntryNameProblem(header->FileName);
    if (!problem && strlen(header->FileName) > LONGEST_ENTRY_NAME)
        problem = "name too long";
    if (problem) {
        FormatText(failure->Text, sizeof failure->Text, "Refused archive entry %s: %s",
                   header->FileName, problem);
        failure->WritesLog = 1;
        return 0;
    }

    int result = Unrar.ProcessFile(archive, RAR_EXTRACT, destination, NULL);
    if (result != 0)
        return FailWithCode(failure, result);

    FormatText(StatusText, sizeof StatusText, "Processing file: [ %s ]", header->ArcName);
    HostShowStatus(window);
    int isDirectory = IsDirectoryEntry(header->Flags, header->FileAttr);
    int recorded = isDirectory ? AddEntry(&DirTable, &DirCount, header->FileName)
                               : AddEntry(&FileTable, &FileCount, header->FileName);
    if (!recorded)
        return FailWith(failure, 1, "Not enough memory");
    if (!isDirectory) {
        ProgressCount++;
        HostProgressStep(window, ProgressCount);
    }
    return 1;
}

int RunInstall(HostWindow window, const char *archivePath, const char *destinationPath)
{
    struct RAROpenArchiveData open;
    struct RARHeaderDataEx header;
    char archiveName[KVET_PATH_SIZE];
    char destination[KVET_PATH_SIZE];
    RunFailure failure;

    InstallWindow = window;
    HostSetWaitCursor(1);
    ProgressCount = 0;
    FileCount = 0;
    DirCount = 0;
    ShowStatusText(window, "Installing");

    // The library takes writable texts; it changes neither.
    if (!CopyText(destination, sizeof destination, destinationPath) ||
        !CopyText(archiveName, sizeof archiveName, archivePath) ||
        !CopyText(LastArchive, sizeof LastArchive, archivePath)) {
        FailWith(&failure, 0, "The archive or destination path is too long");
        return EndFailedRun(window, NULL, &failure);
    }
    memset(&open, 0, sizeof open);
    open.ArcName = archiveName;
    open.OpenMode = RAR_OM_EXTRACT;
    HANDLE archive = Unrar.OpenArchive(&open);
    if (open.OpenResult != 0 || archive == NULL) {
        OpenErrorMessage(open.OpenResult ? (int)open.OpenResult : ERAR_UNKNOWN, archivePath,
                         failure.Text, sizeof failure.Text);
        failure.WritesLog = 0;
        return EndFailedRun(window, archive, &failure);
    }
    HostRepaintStatus(window);
    Unrar.SetChangeVolProc(archive, OnChangeVolume);

    memset(&header, 0, sizeof header);
    header.CmtBuf = NULL;
    for (;;) {
        int result = Unrar.ReadHeaderEx(archive, &header);
        if (result == ERAR_END_ARCHIVE)
            break;
        if (result == ERAR_BAD_DATA) {
            FailWith(&failure, 1, "File header broken");
            return EndFailedRun(window, archive, &failure);
        }
        // A next volume that is missing, damaged or no archive at all: the
        // set was not worked through, whatever the code.
        if (result != 0) {
            FailWithCode(&failure, result);
            return EndFailedRun(window, archive, &failure);
        }
        if (!InstallEntry(window, archive, &header, destination, &failure))
            return EndFailedRun(window, archive, &failure);
    }

    Unrar.CloseArchive(archive);
    HostSetProgress(window, SetupSettings.ExpectedFileCount);
    WriteInstallLog();
    if (HostDeleteArchivesTicked(window))
        PlatformDeleteFile(LastArchive);
    HostSetWaitCursor(0);
    if (SetupSettings.RegistryCommand[0]) {
        ShowStatusText(window, "Updating registry");
        HostRepaintWindow(window);
        HostStartCommand(SetupSettings.RegistryCommand);
    }
    return 1;
}
