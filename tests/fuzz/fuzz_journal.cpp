// libFuzzer target: the recovery of a hostile journal, then the uninstaller
// on whatever record it made. It runs in a sandbox directory with a
// destination inside it; whatever the journal says, nothing outside the
// destination may disappear, a record marked damaged removes nothing and
// stays, and the journal it came from is kept. The first byte's low bit
// picks how the rest becomes a journal: as it stands, or signed: a head
// naming the sandbox's destination, then each line of the rest with its
// check, as a run writes them (a last piece without a line end stays cut),
// so that the recovery's record and the removals are reached.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/crc32.h"
#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "tests/null_host.h"

static char Sandbox[256];

static std::string InSandbox(const char *relative)
{
    return std::string(Sandbox) + "/" + relative;
}

static void Touch(const char *relative)
{
    FILE *file = fopen(InSandbox(relative).c_str(), "w");
    if (file)
        fclose(file);
}

static int Present(const char *relative)
{
    struct stat info;
    return stat(InSandbox(relative).c_str(), &info) == 0;
}

// A line with its check, as the run writes it.
static void AppendSigned(std::string &journal, unsigned long seed, const std::string &text)
{
    char check[16];
    FormatText(check, sizeof check, " %08lx\r\n", Crc32(seed, text.data(), text.size()));
    journal += text + check;
}

static std::string SignedJournal(const uint8_t *data, size_t size)
{
    static const char id[] = "0123456789abcdef0123456789abcdef";
    unsigned long seed = Crc32(0, id, 2 * JOURNAL_ID_BYTES);
    std::string journal;
    AppendSigned(journal, seed, id);
    AppendSigned(journal, seed, RecordParts[RECORD_BASE_DIR].JournalTag + InSandbox("d"));
    const char *at = (const char *)data, *end = at + size;
    while (at < end) {
        const char *newline = (const char *)memchr(at, '\n', (size_t)(end - at));
        if (!newline) {
            journal.append(at, (size_t)(end - at));
            break;
        }
        std::string text(at, (size_t)(newline - at));
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        AppendSigned(journal, seed, text);
        at = newline + 1;
    }
    return journal;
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
        if (!FormatText(pattern, sizeof pattern, "%s/kvet-fuzz-XXXXXX", ScratchFolder()) ||
            !mkdtemp(pattern))
            abort();
        CopyText(Sandbox, sizeof Sandbox, pattern);
        atexit(RemoveSandbox);
        CopyText(SourceDir, sizeof SourceDir, Sandbox);
        setenv("LOCALAPPDATA", InSandbox("data").c_str(), 1);
        CopyText(StoreFolder, sizeof StoreFolder, InSandbox("store").c_str());
        JoinPath(LogPath, sizeof LogPath, StoreFolder, STORE_RECORD_NAME);
        ReleaseLogPath[0] = '\0';
    }
    mkdir(InSandbox("d").c_str(), 0700);
    mkdir(InSandbox("outside").c_str(), 0700);
    mkdir(StoreFolder, 0700);
    Touch("outside/keep");
    Touch("keep");
    Touch("d/inside");
    std::string journalPath = InSandbox("store/" STORE_JOURNAL_NAME);
    unlink(LogPath);
    unlink(journalPath.c_str());
    for (int n = 1; n < 4; n++) {
        std::string kept = InSandbox("store/" STORE_DAMAGED_JOURNAL_NAME);
        if (n > 1)
            kept += "-" + std::to_string(n);
        unlink(kept.c_str());
    }

    int sign = size > 0 && (data[0] & 1);
    std::string journal = sign ? SignedJournal(data + 1, size - 1)
                               : std::string((const char *)data + (size > 0), size - (size > 0));
    FILE *file = fopen(journalPath.c_str(), "wb");
    if (!file)
        abort();
    fwrite(journal.data(), 1, journal.size(), file);
    fclose(file);

    RecoverJournals();
    RecordDamage damage = StoredRecordDamage(LogPath);
    int journalKept = Present("store/" STORE_JOURNAL_NAME) ||
                      Present("store/" STORE_DAMAGED_JOURNAL_NAME);
    UninstallOutcome outcome = NullUninstall();
    if (!Present("outside/keep") || !Present("keep") || !Present("outside"))
        __builtin_trap();
    if (damage != RECORD_WHOLE &&
        (outcome.Result != UNINSTALL_DAMAGED || !Present("store/" STORE_RECORD_NAME) ||
         !Present("d/inside")))
        __builtin_trap();
    if (damage == DAMAGE_TORN_JOURNAL && !journalKept)
        __builtin_trap();
    return 0;
}
