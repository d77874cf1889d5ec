// Benchmarks of the engine, run headless against the real unrar library:
//   kvet_bench install ARCHIVE DEST   prints the seconds of one extraction run
//                                     and the process's page faults
//   kvet_bench bare ARCHIVE DEST      the same for a bare loop of the library's
//                                     calls (open, read header, process with
//                                     the wide call, close; nothing else): the
//                                     floor the engine's own cost is measured
//                                     against
//   kvet_bench continue ARCHIVE DEST  the same for a run that continues the
//                                     interrupted installation the last
//                                     install left in DEST
//   kvet_bench verify                 prints the seconds of checking the
//                                     installation the last install made
//                                     against its record (/VERIFY's pass),
//                                     which must find every file as installed
//   kvet_bench log N DIR              prints the seconds of writing a log of N
//                                     entries and of uninstalling it (N files
//                                     in N/100 directories are made first)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <wchar.h>

#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "startup/startup.h"
#include "install/extract.h"
#include "install/install_log.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "install/verify.h"
#include "common/unrar_api.h"
#include "startup/unrar_binding.h"
#include "platform/places.h"
#include "tests/null_host.h"

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// The process's minor page faults so far. Where a fault costs tens of
// microseconds (virtual machines), new memory touched is much of the
// engine's own cost, and this count does not depend on the machine's load.
static long PageFaults(void)
{
    struct rusage usage;
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : -1;
}

static int Install(const char *archive, const char *destination, int continuing)
{
    char error[256];
    if (!BindExtractionLibrary("libunrar.so", error, sizeof error)) {
        fprintf(stderr, "%s\n", error);
        return 1;
    }
    InstallRequest request = {};
    if (!CopyText(request.ArchivePath, sizeof request.ArchivePath, archive) ||
        !CopyText(request.Destination, sizeof request.Destination, destination))
        return 1;
    request.Continue = continuing;
    Host host = NullHost();
    double start = Now();
    InstallOutcome outcome = RunInstall(&host, &request);
    double seconds = Now() - start;
    if (outcome.Result != INSTALL_DONE) {
        printf("FAILED\n");
        fprintf(stderr, "%s\n", outcome.Text);
        return 1;
    }
    printf("%.3f %ld\n", seconds, PageFaults());
    return 0;
}

static int Bare(const char *archive, const char *destination)
{
    char error[256], name[KVET_PATH_SIZE];
    wchar_t wide[KVET_PATH_SIZE];
    if (!BindExtractionLibrary("libunrar.so", error, sizeof error) ||
        !CopyText(name, sizeof name, archive) ||
        mbstowcs(wide, destination, KVET_PATH_SIZE) >= KVET_PATH_SIZE)
        return 1;
    double start = Now();
    struct RAROpenArchiveData open;
    memset(&open, 0, sizeof open);
    open.ArcName = name;
    open.OpenMode = RAR_OM_EXTRACT;
    HANDLE handle = Unrar.OpenArchive(&open);
    if (!handle || open.OpenResult != 0)
        return 1;
    struct RARHeaderDataEx header;
    memset(&header, 0, sizeof header);
    int result;
    while ((result = Unrar.ReadHeaderEx(handle, &header)) == 0) {
        if (Unrar.ProcessFileW(handle, RAR_EXTRACT, wide, NULL) != 0)
            break;
    }
    Unrar.CloseArchive(handle);
    double seconds = Now() - start;
    if (result != ERAR_END_ARCHIVE) {
        printf("FAILED\n");
        return 1;
    }
    printf("%.3f %ld\n", seconds, PageFaults());
    return 0;
}

static int Verify(void)
{
    double start = Now();
    VerifyOutcome outcome = VerifyInstallation(LogPath);
    double seconds = Now() - start;
    FreeVerifyOutcome(&outcome);
    if (outcome.Result != VERIFY_SAME || outcome.FilesChecked == 0) {
        printf("FAILED\n");
        fprintf(stderr, "%s\n", outcome.Text);
        return 1;
    }
    printf("%.3f\n", seconds);
    return 0;
}

static int LogCycle(long count, const char *dir)
{
    char base[KVET_PATH_SIZE], path[2 * KVET_PATH_SIZE], name[64];
    FormatText(base, sizeof base, "%s/dest", dir);
    mkdir(base, 0755);
    InstallRecord record;
    StartRecord(&record);
    for (long d = 0; d < (count + 99) / 100; d++) {
        FormatText(name, sizeof name, "dir%ld", d);
        FormatText(path, sizeof path, "%s/%s", base, name);
        mkdir(path, 0755);
        AddEntry(&record.Dirs, &record.DirCount, name);
    }
    for (long i = 0; i < count; i++) {
        FormatText(name, sizeof name, "dir%ld/file%ld", i / 100, i);
        FormatText(path, sizeof path, "%s/%s", base, name);
        FILE *file = fopen(path, "w");
        if (file)
            fclose(file);
        AddEntry(&record.Files, &record.FileCount, name);
        // Marked as a run marks what it wrote, so Uninstall checks each.
        PlaceMark written;
        if (PlatformExamine(path, &written) == PLACE_FILE) {
            FileMark mark = {written.Size, written.Time, 1};
            MarkFile(&record, record.FileCount - 1, &mark);
        }
    }
    double start = Now();
    WriteInstallLog(&record, base, LogPath, ReleaseLogPath);
    FreeRecord(&record);
    double written = Now();
    NullUninstall();
    double removed = Now();
    printf("%.3f %.3f\n", written - start, removed - written);
    return 0;
}

int main(int argc, char **argv)
{
    // The store of the runs measured: beside them unless one is given.
    setenv("LOCALAPPDATA", "bench-localappdata", 0);
    CopyText(SourceDir, sizeof SourceDir, ".");
    // A run's release is the archive's folder, as for the installer in it:
    // a continuing run finds the interrupted one's record there.
    const char *slash = argc == 4 ? strrchr(argv[2], '/') : NULL;
    if (slash && slash > argv[2] && (size_t)(slash - argv[2]) < sizeof SourceDir) {
        memcpy(SourceDir, argv[2], (size_t)(slash - argv[2]));
        SourceDir[slash - argv[2]] = '\0';
        CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName, slash + 1);
    }
    PrepareStore();
    if (argc == 4 && strcmp(argv[1], "install") == 0)
        return Install(argv[2], argv[3], 0);
    if (argc == 4 && strcmp(argv[1], "continue") == 0)
        return Install(argv[2], argv[3], 1);
    if (argc == 4 && strcmp(argv[1], "bare") == 0)
        return Bare(argv[2], argv[3]);
    if (argc == 2 && strcmp(argv[1], "verify") == 0)
        return Verify();
    if (argc == 4 && strcmp(argv[1], "log") == 0) {
        if (!CopyText(SourceDir, sizeof SourceDir, argv[3]) || !PrepareStore())
            return 1;
        return LogCycle(atol(argv[2]), argv[3]);
    }
    fprintf(stderr, "usage: kvet_bench install|continue|bare ARCHIVE DEST | verify | log N DIR\n");
    return 2;
}
