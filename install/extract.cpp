// The extraction run; see extract.h. It drives the unrar library as a
// checked loop: only the end-of-archive result ends the set cleanly, every
// other result is a failure, and the archive is closed on every path.
#include "extract.h"

#include <string.h>

#include "entries.h"
#include "install_log.h"
#include "platform.h"
#include "state.h"
#include "text.h"
#include "unrar_api.h"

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

static const char *LibraryCodeName(int code)
{
    switch (code) {
    case ERAR_NO_MEMORY: return "not enough memory";
    case ERAR_BAD_DATA: return "damaged data";
    case ERAR_BAD_ARCHIVE: return "not a RAR archive";
    case ERAR_UNKNOWN_FORMAT: return "unknown archive format";
    case ERAR_EOPEN: return "cannot open";
    case ERAR_ECREATE: return "cannot create a file";
    case ERAR_ECLOSE: return "cannot close a file";
    case ERAR_EREAD: return "read error";
    case ERAR_EWRITE: return "write error";
    case ERAR_SMALL_BUF: return "buffer too small";
    case ERAR_UNKNOWN: return "unknown error";
    case ERAR_MISSING_PASSWORD: return "the archive is encrypted and needs a password";
    case ERAR_EREFERENCE: return "cannot create a file reference";
    case ERAR_BAD_PASSWORD: return "wrong password";
    default: return "unexpected result";
    }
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
                   LibraryCodeName(code), code);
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
        FormatText(text, size, "Extraction failed: %s (unrar error %d)", LibraryCodeName(code),
                   code);
        break;
    }
}

// Ends a failed run after an extraction (or volume) error: the log of what
// was extracted first where the table says so, then the report.
static int FailExtraction(HostWindow window, int code)
{
    char text[KVET_STATUS_SIZE];
    int writesLog;
    ExtractErrorMessage(code, text, sizeof text, &writesLog);
    HostSetWaitCursor(0);
    if (writesLog)
        WriteInstallLog();
    ReportFailure(window, text);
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

int RunInstall(HostWindow window, const char *archivePath, const char *destinationPath)
{
    struct RAROpenArchiveData open;
    struct RARHeaderDataEx header;
    char archiveName[KVET_PATH_SIZE];
    char destination[KVET_PATH_SIZE];
    char text[KVET_STATUS_SIZE];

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
        HostSetWaitCursor(0);
        ReportFailure(window, "The archive or destination path is too long");
        return 0;
    }
    memset(&open, 0, sizeof open);
    open.ArcName = archiveName;
    open.OpenMode = RAR_OM_EXTRACT;
    HANDLE archive = Unrar.OpenArchive(&open);
    if (open.OpenResult != 0 || archive == NULL) {
        if (archive)
            Unrar.CloseArchive(archive);
        HostSetWaitCursor(0);
        OpenErrorMessage(open.OpenResult ? (int)open.OpenResult : ERAR_UNKNOWN, archivePath, text,
                         sizeof text);
        ReportFailure(window, text);
        return 0;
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
            Unrar.CloseArchive(archive);
            HostSetWaitCursor(0);
            WriteInstallLog();
            ReportFailure(window, "File header broken");
            return 0;
        }
        if (result != 0) {
            // A next volume that is missing, damaged or no archive at all:
            // the set was not worked through, whatever the code.
            Unrar.CloseArchive(archive);
            return FailExtraction(window, result);
        }

        if (HostDeleteArchivesTicked(window) && strcmp(header.ArcName, LastArchive) != 0) {
            PlatformDeleteFile(LastArchive);
            CopyText(LastArchive, sizeof LastArchive, header.ArcName);
        }

        // The library cleans the path it writes to but reports the stored
        // name; a name it would write elsewhere, or one that cannot be
        // recorded whole, must never reach the log.
        const char *problem = EntryNameProblem(header.FileName);
        if (!problem && strlen(header.FileName) >= KVET_PATH_SIZE)
            problem = "name too long";
        if (problem) {
            Unrar.CloseArchive(archive);
            HostSetWaitCursor(0);
            WriteInstallLog();
            FormatText(text, sizeof text, "Refused archive entry %s: %s", header.FileName, problem);
            ReportFailure(window, text);
            return 0;
        }

        result = Unrar.ProcessFile(archive, RAR_EXTRACT, destination, NULL);
        if (result != 0) {
            Unrar.CloseArchive(archive);
            return FailExtraction(window, result);
        }

        FormatText(StatusText, sizeof StatusText, "Processing file: [ %s ]", header.ArcName);
        HostShowStatus(window);
        int isDirectory = (header.Flags & RHDF_DIRECTORY) != 0 || header.FileAttr == 16;
        int recorded = isDirectory ? AddEntry(&DirTable, &DirCount, header.FileName)
                                   : AddEntry(&FileTable, &FileCount, header.FileName);
        if (!recorded) {
            Unrar.CloseArchive(archive);
            HostSetWaitCursor(0);
            WriteInstallLog();
            ReportFailure(window, "Not enough memory");
            return 0;
        }
        if (!isDirectory) {
            ProgressCount++;
            HostProgressStep(window, ProgressCount);
        }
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
