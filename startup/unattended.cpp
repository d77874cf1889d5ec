// The runs without the main window; see unattended.h. The engine runs as
// under the window; what the window would show goes to the host's log, and
// the outcome becomes the exit status.
#include "startup/unattended.h"

#include <stddef.h>

#include "common/formats.h"
#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/destination.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/programs_list.h"
#include "install/resume.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "install/verify.h"
#include "platform/platform.h"
#include "startup/startup.h"

#define NO_LOG_MESSAGE "No installation log: nothing to uninstall"
#define NO_LOG_VERIFY_MESSAGE "No installation log: nothing to check"

int LogStartFailure(const Host *host, const char *error)
{
    HostLog(host, "Critical error: %s", error);
    return 0;
}

void LogReleaseStarted(const Host *host, int recovered)
{
    HostLog(host, "Release folder: %s", SourceDir);
    if (recovered)
        HostLog(host, "%s", RecoveryMessage(recovered));
}

// The same check the window makes of its field, logged and turned into
// the exit status: 0 when the destination can be used.
static int RefusedDestination(const Host *host, const DestinationCheck *check, const char *typed,
                              long needed)
{
    switch (check->Verdict) {
    case DESTINATION_USABLE:
        return EXIT_DONE;
    case DESTINATION_NO_FOLDER:
        HostLog(host, "%s: \"%s\"", check->Text, typed);
        return EXIT_FAILED;
    case DESTINATION_NO_DRIVE:
    case DESTINATION_PROTECTED:
        HostLog(host, "%s", check->Text);
        return EXIT_FAILED;
    case DESTINATION_NO_SPACE:
        HostLog(host, "%s (%ldMB free, %ldMB needed)", check->Text, check->FreeMegabytes, needed);
        return EXIT_NO_SPACE;
    }
    return EXIT_FAILED;
}

// What the log says of a run's outcome, and its exit status.
static int InstallStatus(const Host *host, const InstallOutcome *outcome)
{
    switch (outcome->Result) {
    case INSTALL_DONE:
        HostLog(host, "%s", INSTALLED_MESSAGE);
        return EXIT_DONE;
    case INSTALL_NO_RECORD:
        HostLog(host, "%s", outcome->Text);
        return EXIT_NO_RECORD;
    case INSTALL_BUSY:
        HostLog(host, "%s", outcome->Text);
        return EXIT_BUSY;
    case INSTALL_DAMAGED:
        HostLog(host, "%s", outcome->Text);
        return EXIT_DAMAGED;
    case INSTALL_CANCELLED:
    case INSTALL_FAILED:
        HostLog(host, "%s", outcome->Text);
        return EXIT_FAILED;
    }
    return EXIT_FAILED;
}

static int InstallUnattended(const Host *host, const CommandLine *options, ReleaseStart start,
                             InstallOutcome *outcome)
{
    char folder[KVET_TEXT_SIZE];
    DestinationCheck check;
    InstallRequest request;

    // A /D= path is the caller's: made full before the current directory
    // changes. The settings' default is the release's, made full after.
    if (options->HasDestination)
        CheckDestination(options->Destination, 0, &check);
    if (!start(host))
        return EXIT_CRITICAL;
    const char *typed = options->HasDestination ? options->Destination : SetupSettings.DestinationPath;
    if (!options->HasDestination || check.Verdict != DESTINATION_NO_FOLDER) {
        CopyText(folder, sizeof folder, options->HasDestination ? check.Folder : typed);
        CheckDestination(folder, SetupSettings.NeededMegabytes, &check);
    }
    // An earlier installation is named before the space is: room makes no
    // difference to a refused run.
    if (check.Verdict != DESTINATION_USABLE && check.Verdict != DESTINATION_NO_SPACE)
        return RefusedDestination(host, &check, typed, SetupSettings.NeededMegabytes);
    HostLog(host, "Destination: %s", check.Folder);

    // A damaged record is named before an earlier installation is: neither
    // /REPLACE nor room lets a run install over it.
    RecordDamage damage = StoredRecordDamage(LogPath);
    if (damage != RECORD_WHOLE) {
        char text[KVET_STATUS_SIZE];
        DamagedRecordText(damage, "installed", text, sizeof text);
        HostLog(host, "%s", text);
        return EXIT_DAMAGED;
    }
    // Installations that may be this release's are as good as an earlier
    // one: none of them is replaced, and /REPLACE installs beside them.
    const char *ambiguous = AmbiguousRelease();
    if (ambiguous) {
        HostLog(host, "%s", ambiguous);
        if (!options->Replace)
            return EXIT_EARLIER_INSTALL;
        HostLog(host, "/REPLACE: a new installation, beside them");
    }
    // The release's installation into this destination that stopped
    // before the end goes on, unless /REPLACE starts afresh.
    long completed;
    int continuing = !options->Replace && InterruptedInstallation(check.Folder, &completed);
    if (continuing)
        HostLog(host,
                "The installation into %s stopped after %ld of %ld files: it is continued",
                check.Folder, completed, SetupSettings.ExpectedFileCount);
    char latest[INSTALLATION_NAME_SIZE], earlier[KVET_PATH_SIZE], record[KVET_PATH_SIZE];
    if (!continuing && LatestInstallation(latest, sizeof latest) &&
        InstallationFolder(latest, earlier, sizeof earlier) &&
        JoinPath(record, sizeof record, earlier, STORE_RECORD_NAME)) {
        if (!options->Replace) {
            HostLog(host,
                    "An earlier installation is recorded in %s: run kvet.exe /U first, or "
                    "pass /REPLACE to install anyway",
                    record);
            return EXIT_EARLIER_INSTALL;
        }
        HostLog(host,
                "An earlier installation is recorded in %s: /REPLACE, it stays recorded and "
                "listed",
                record);
    }
    if (check.Verdict == DESTINATION_NO_SPACE)
        return RefusedDestination(host, &check, typed, SetupSettings.NeededMegabytes);
    if (!MakeInstallRequest(check.Folder, options->DeleteArchives, &request)) {
        HostLog(host, "The archive path is too long");
        return EXIT_FAILED;
    }
    request.Continue = continuing;
    *outcome = RunInstall(host, &request);
    return InstallStatus(host, outcome);
}

// An installation whose destination is gone: the log says so; with /U it
// is forgotten, otherwise a box says it and the person is asked. Returns 0
// when the answer keeps the record and the entry (outcome unchanged).
static int ForgetGone(const Host *host, const CommandLine *options, const UninstallRequest *request,
                      UninstallOutcome *outcome)
{
    HostLog(host, "%s", outcome->Text);
    if (!options->Uninstall) {
        host->ShowReport(host->Window, outcome->Text, CAPTION_NOTIFY, 1);
        if (!host->AskYesNo(host->Window, FORGET_QUESTION, CAPTION_NOTIFY)) {
            HostLog(host,
                    "The installation's record and its entry in the list of programs are kept");
            return 0;
        }
    }
    *outcome = ForgetInstallation(request);
    return 1;
}

// Where the store holds no record to act on: a run of the release that
// is going and has none yet (busy, not "not installed"), a dead run's
// journal that could not be made the record (its disk is full: everything
// it names is still there, and stays removable), or nothing at all. What
// is said names the switch that was refused.
static int WithoutRecord(const CommandLine *options, char *text, size_t textSize)
{
    if (RunBusy("")) {
        CopyText(text, textSize, ANOTHER_RUN_MESSAGE);
        return EXIT_BUSY;
    }
    if (StoreHoldsInstallation()) {
        FormatText(text, textSize,
                   "An interrupted installation's journal could not be made its record: "
                   "nothing was %s; make room on the drive of %s and run %s again",
                   options->Verify ? "checked" : "removed", StoreFolder,
                   options->Verify ? "/VERIFY" : "/U");
        // Nothing can be checked: no record says what was installed.
        return options->Verify ? EXIT_NO_LOG : EXIT_LEFT_BEHIND;
    }
    CopyText(text, textSize, options->Verify ? NO_LOG_VERIFY_MESSAGE : NO_LOG_MESSAGE);
    return EXIT_NO_LOG;
}

// The release's most recent installation, the one /U and /VERIFY take:
// the earlier ones stay for the next /U and their entries. Returns 1 when
// StoreFolder and LogPath name it.
static int UseLatestInstallation(const Host *host)
{
    char latest[INSTALLATION_NAME_SIZE];
    if (AmbiguousRelease() || !LatestInstallation(latest, sizeof latest) ||
        !UseInstallation(latest))
        return 0;
    HostLog(host, "Installation record: %s", LogPath);
    return 1;
}

// Where there is none: what is said, and the status.
static int LatestMissing(const Host *host, const CommandLine *options)
{
    char text[KVET_STATUS_SIZE];
    // Several installations may be the release's: none is acted on.
    if (AmbiguousRelease()) {
        HostLog(host, "%s", AmbiguousRelease());
        return EXIT_NO_LOG;
    }
    int status = WithoutRecord(options, text, sizeof text);
    HostLog(host, "%s", text);
    return status;
}

static int UninstallUnattended(const Host *host, const CommandLine *options, ReleaseStart start)
{
    if (!start(host))
        return EXIT_CRITICAL;
    if (!UseLatestInstallation(host))
        return LatestMissing(host, options);
    UninstallRequest request;
    MakeUninstallRequest(&request);
    UninstallOutcome outcome = RunUninstall(host, &request);
    if (outcome.Result == UNINSTALL_GONE)
        ForgetGone(host, options, &request, &outcome);
    HostLog(host, "%s", outcome.Text);
    return UninstallExitStatus(outcome.Result);
}

// The status of a check's outcome.
static int VerifyStatus(VerifyResult result)
{
    switch (result) {
    case VERIFY_SAME: return EXIT_DONE;
    case VERIFY_DIFFERS: return EXIT_DIFFERS;
    case VERIFY_BUSY: return EXIT_BUSY;
    case VERIFY_DAMAGED: return EXIT_DAMAGED;
    case VERIFY_FAILED: return EXIT_FAILED;
    }
    return EXIT_FAILED;
}

// /VERIFY: a line for each file that is not as installed, then the sum.
static int VerifyUnattended(const Host *host, const CommandLine *options, ReleaseStart start)
{
    if (!start(host))
        return EXIT_CRITICAL;
    if (!UseLatestInstallation(host))
        return LatestMissing(host, options);
    VerifyOutcome outcome = VerifyInstallation(LogPath);
    for (long i = 0; i < outcome.DifferingCount; i++) {
        const DifferingFile *file = &outcome.Differing[i];
        HostLog(host, "%s%c%s: %s", outcome.Destination, PATH_SEPARATOR, file->Name,
                FingerprintMatchText(file->Why));
    }
    HostLog(host, "%s", outcome.Text);
    FreeVerifyOutcome(&outcome);
    return VerifyStatus(outcome.Result);
}

int RunUnattended(const Host *host, const CommandLine *options, const char *commandLine,
                  ReleaseStart start)
{
    int status;
    if (options->Verify) {
        HostLog(host, "Start: verify (kvet.exe %s)", commandLine);
        status = VerifyUnattended(host, options, start);
        HostLog(host, "End (exit status %d): verify %s", status, ExitStatusOutcome(status));
        return status;
    }
    if (options->Uninstall) {
        HostLog(host, "Start: uninstall (kvet.exe %s)", commandLine);
        status = UninstallUnattended(host, options, start);
        HostLog(host, "End (exit status %d): uninstall %s", status, ExitStatusOutcome(status));
        return status;
    }
    InstallOutcome outcome = {};
    HostLog(host, "Start: install (kvet.exe %s)", commandLine);
    status = InstallUnattended(host, options, start, &outcome);
    HostLog(host, "End (exit status %d): install %s; %ld of %ld files extracted", status,
            ExitStatusOutcome(status), outcome.FilesInstalled, SetupSettings.ExpectedFileCount);
    return status;
}

const char *KeptCopyRefusal(const CommandLine *options)
{
    if (options->Silent || options->Verify || options->HasDestination || options->DeleteArchives ||
        options->Replace)
        return "A copy kept in the store only uninstalls: /U and /LOG= go with it";
    return NULL;
}

// The release's name and destination from the record, for the question.
static void DescribeRecord(char *name, size_t nameSize, char *destination, size_t destinationSize,
                           char *releaseFolder, size_t folderSize)
{
    Profile record;
    ProfileLoad(&record, LogPath);
    ReadRecordValue(&record, RECORD_RELEASE_NAME, name, nameSize);
    ReadRecordValue(&record, RECORD_BASE_DIR, destination, destinationSize);
    ReadRecordValue(&record, RECORD_RELEASE_FOLDER, releaseFolder, folderSize);
    ProfileFree(&record);
}

// Asks (without /U), removes, and puts
// what the end says in text. Returns the status; *cancelled tells that
// the question was answered Cancel, or that of forgetting an installation
// whose destination is gone No, and nothing more is to be reported.
static int RemoveRecorded(const Host *host, const CommandLine *options, const char *identity,
                          char *text, size_t textSize, int *cancelled)
{
    *cancelled = 0;
    char name[KVET_TEXT_SIZE], destination[KVET_TEXT_SIZE], folder[KVET_TEXT_SIZE];
    if (!FindInstallLog()) {
        // A dead run that wrote nothing: nothing is left to remove.
        if (!StoreHoldsInstallation())
            UnlistInstallation(StoreFolder);
        return WithoutRecord(options, text, textSize);
    }
    RelistInstallation(StoreFolder);
    // A damaged record is reported as it is, with no question before it:
    // nothing can be removed on its word.
    RecordDamage damage = StoredRecordDamage(LogPath);
    if (damage != RECORD_WHOLE) {
        DamagedRecordText(damage, "removed", text, textSize);
        return EXIT_DAMAGED;
    }
    DescribeRecord(name, sizeof name, destination, sizeof destination, folder, sizeof folder);
    // The person's copy in the release folder goes too, when unchanged.
    if (!folder[0] || !JoinPath(ReleaseLogPath, sizeof ReleaseLogPath, folder, LOG_FILE_NAME))
        ReleaseLogPath[0] = '\0';
    HostLog(host, "Installation record: %s", LogPath);
    FormatText(text, textSize, "Uninstall %s from %s?", name[0] ? name : identity, destination);
    if (!options->Uninstall && !host->AskOkCancel(host->Window, text, CAPTION_NOTIFY)) {
        *cancelled = 1;
        return EXIT_FAILED;
    }
    UninstallRequest request;
    MakeUninstallRequest(&request);
    UninstallOutcome outcome = RunUninstall(host, &request);
    // Kept at No, as at Cancel: nothing more to report.
    if (outcome.Result == UNINSTALL_GONE && !ForgetGone(host, options, &request, &outcome)) {
        *cancelled = 1;
        return UninstallExitStatus(outcome.Result);
    }
    CopyText(text, textSize, outcome.Text);
    return UninstallExitStatus(outcome.Result);
}

// Recovers, asks, removes and reports. Returns the status.
static int RemoveKept(const Host *host, const CommandLine *options, const char *identity)
{
    char text[KVET_STATUS_SIZE];
    char key[KVET_PATH_SIZE];
    // A dead run's record names the release as its entry does.
    if (ProgramEntryKey(StoreFolder, key, sizeof key))
        PlatformReadUserText(key, ENTRY_DISPLAY_NAME, SetupSettings.ReleaseName,
                             sizeof SetupSettings.ReleaseName);
    int recovered = RecoverJournals();
    if (recovered)
        HostLog(host, "%s", RecoveryMessage(recovered));
    int cancelled;
    int status = RemoveRecorded(host, options, identity, text, sizeof text, &cancelled);
    if (cancelled)
        return status;
    HostLog(host, "%s", text);
    host->ShowReport(host->Window, text, CAPTION_NOTIFY, status != EXIT_DONE);
    return status;
}

int RunKeptRemoval(const Host *host, const CommandLine *options, const char *identity)
{
    HostLog(host, "Start: uninstall from the programs list (%s)", StoreFolder);
    int status = RemoveKept(host, options, identity);
    HostLog(host, "End (exit status %d): uninstall %s", status, ExitStatusOutcome(status));
    return status;
}
