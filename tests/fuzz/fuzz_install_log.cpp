// libFuzzer target: the uninstaller over a hostile Install.log. It runs in
// a sandbox directory with a destination inside it; whatever the log says,
// nothing outside the destination may disappear. The first byte's low bit
// picks how the record is written: as an earlier version's, without a
// check (a form the reader must refuse or act on safely), or through the
// store's own writer with its check, so that the removals are reached
// whatever the bytes are; and a record found damaged removes nothing.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/state.h"
#include "common/text.h"
#include "install/install_log.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "tests/null_host.h"

static char Sandbox[256];

static void Touch(const char *relative)
{
    char path[512];
    FormatText(path, sizeof path, "%s/%s", Sandbox, relative);
    FILE *file = fopen(path, "w");
    if (file)
        fclose(file);
}

static int Present(const char *relative)
{
    char path[512];
    struct stat info;
    FormatText(path, sizeof path, "%s/%s", Sandbox, relative);
    return stat(path, &info) == 0;
}

// A folder in memory where the system has one: the record's writes are
// flushed to the disk, which would take most of each run's time. The
// sandbox goes when the fuzzer ends.
static const char *ScratchFolder(void)
{
    struct stat info;
    return stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : P_tmpdir;
}

static int RemoveOne(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

static void RemoveSandbox(void)
{
    nftw(Sandbox, RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!Sandbox[0]) {
        char pattern[256];
        if (!FormatText(pattern, sizeof pattern, "%s/kvet-fuzz-XXXXXX", ScratchFolder()) || !mkdtemp(pattern))
            abort();
        CopyText(Sandbox, sizeof Sandbox, pattern);
        atexit(RemoveSandbox);
    }
    char dir[512];
    FormatText(dir, sizeof dir, "%s/d", Sandbox);
    mkdir(dir, 0700);
    FormatText(dir, sizeof dir, "%s/outside", Sandbox);
    mkdir(dir, 0700);
    Touch("outside/keep");
    Touch("keep");
    Touch("d/inside");

    // Log names are relative to BaseDir "d"; give the fuzzer that prefix
    // for free so it spends its effort on the names. The log is the store's
    // record, which the uninstaller acts on.
    CopyText(SourceDir, sizeof SourceDir, Sandbox);
    FormatText(dir, sizeof dir, "%s/data", Sandbox);
    setenv("LOCALAPPDATA", dir, 1);
    FormatText(StoreFolder, sizeof StoreFolder, "%s/store", Sandbox);
    mkdir(StoreFolder, 0700);
    JoinPath(LogPath, sizeof LogPath, StoreFolder, LOG_FILE_NAME);
    ReleaseLogPath[0] = '\0';
    char header[512];
    FormatText(header, sizeof header, "[BaseDir]\r\n0=%s/d\r\n", Sandbox);
    int checked = size > 0 && (data[0] & 1);
    if (size > 0) {
        data++;
        size--;
    }
    size_t headerSize = strlen(header);
    char *text = (char *)malloc(headerSize + size + 1);
    if (!text)
        abort();
    memcpy(text, header, headerSize);
    if (size)
        memcpy(text + headerSize, data, size);
    unlink(LogPath);
    if (checked) {
        if (!WriteRecord(LogPath, text, headerSize + size, headerSize + size))
            abort();
    } else {
        FILE *log = fopen(LogPath, "wb");
        if (!log)
            abort();
        fwrite(text, 1, headerSize + size, log);
        fclose(log);
    }
    free(text);

    RecordDamage damage = StoredRecordDamage(LogPath);
    UninstallOutcome outcome = NullUninstall();
    if (!Present("outside/keep") || !Present("keep") || !Present("outside"))
        __builtin_trap();
    // A damaged record is reported, kept, and acted on in no way.
    if (damage != RECORD_WHOLE &&
        (outcome.Result != UNINSTALL_DAMAGED || !Present("store/" LOG_FILE_NAME) ||
         !Present("d/inside")))
        __builtin_trap();
    return 0;
}
