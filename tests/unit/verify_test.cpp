// Every installed file known by its content: the fingerprint a run records
// for each file (its size, its time and the checksum the archive stores,
// CRC-32 or BLAKE2sp, also for a file split across volumes), and /VERIFY,
// which checks an installation against it and changes nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "common/blake2sp.h"
#include "common/crc32.h"
#include "common/profile.h"
#include "common/state.h"
#include "install/fingerprint.h"
#include "install/install_log.h"
#include "install/journal.h"
#include "install/programs_list.h"
#include "install/verify.h"
#include "platform/platform.h"
#include "startup/command_line.h"
#include "startup/unattended.h"
#include "tests/unit/release_fixture.h"

namespace {

// The recorded marks of the store's record, by file name.
std::map<std::string, FileMark> RecordedMarks()
{
    std::map<std::string, FileMark> marks;
    Profile log;
    InstallRecord record;
    StartRecord(&record);
    EXPECT_TRUE(ProfileLoad(&log, LogPath));
    EXPECT_TRUE(ReadRecordFiles(&log, &record));
    for (long i = 0; i < record.FileCount; i++) {
        FileMark mark = {};
        FileMarkOf(&record, i, &mark);
        marks[EntryName(&record.Files, i)] = mark;
    }
    FreeRecord(&record);
    ProfileFree(&log);
    return marks;
}

std::string Hex(const unsigned char *bytes, size_t size)
{
    std::string hex(2 * size, '\0');
    FormatHex(bytes, size, &hex[0]);
    return hex;
}

// The checksum of data of kind, computed here.
std::string SumOf(ContentSumKind kind, const std::string &data)
{
    unsigned char sum[CONTENT_SUM_MOST_BYTES];
    if (kind == SUM_CRC32) {
        unsigned long crc = Crc32(0, data.data(), data.size());
        for (int i = 0; i < 4; i++)
            sum[i] = (unsigned char)(crc >> (24 - 8 * i));
    } else {
        Blake2sp state;
        StartBlake2sp(&state);
        AddToBlake2sp(&state, data.data(), data.size());
        EndBlake2sp(&state, sum);
    }
    return Hex(sum, ContentSums[kind].Bytes);
}

struct Packing {
    const char *Switches;
    const char *FirstVolume;
    ContentSumKind Kind;
};

void PrintTo(const Packing &p, std::ostream *out)
{
    *out << "rar " << p.Switches;
}

class Fingerprint : public ReleaseTest, public ::testing::WithParamInterface<Packing> {};

// The demo release (a.bin, and sub/b.bin, which the volumes of 40k split)
// installed: each file's mark carries its size, the time it was written
// with and the checksum of its content, the split one's too (the header
// before it holds only its first part's).
TEST_P(Fingerprint, RecordsTheArchivesChecksumOfEveryFile)
{
    const Packing &p = GetParam();
    MakeDemoRelease("set.rar", p.Switches, p.FirstVolume);
    UseRelease(Release);
    ASSERT_EQ(Install(p.FirstVolume).Result, INSTALL_DONE);
    std::map<std::string, FileMark> marks = RecordedMarks();
    ASSERT_EQ(marks.size(), 2u);
    for (const char *name : {"a.bin", "sub/b.bin"}) {
        SCOPED_TRACE(name);
        const FileMark &mark = marks[name];
        std::string data = ReadFile(Destination + "/" + name);
        PlaceMark found;
        ASSERT_EQ(PlatformExamine((Destination + "/" + name).c_str(), &found), PLACE_FILE);
        ASSERT_TRUE(mark.Known);
        EXPECT_EQ(mark.Size, data.size());
        EXPECT_EQ(mark.Time, found.Time);
        ASSERT_EQ(mark.SumKind, p.Kind);
        EXPECT_EQ(Hex(mark.Sum, ContentSums[p.Kind].Bytes), SumOf(p.Kind, data));
        // The helper both Uninstall and /VERIFY take says it matches.
        EXPECT_EQ(MatchFingerprint((Destination + "/" + name).c_str(), &mark, LOOK_BY_CONTENT),
                  PRINT_MATCHES);
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, Fingerprint,
                         ::testing::Values(Packing{"", "set.rar", SUM_CRC32},
                                           Packing{"-htb", "set.rar", SUM_BLAKE2SP},
                                           Packing{"-v40k", "set.part1.rar", SUM_CRC32},
                                           Packing{"-v40k -htb", "set.part1.rar", SUM_BLAKE2SP}));

// Sets a file's times back to what they were, to the nanosecond.
void SetTimes(const std::string &path, const struct stat &was)
{
    struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// What a /VERIFY row does to the installation before the check.
struct Damage {
    const char *Name;
    const char *Switches;                         // rar's, beside -v40k
    std::function<void(const std::string &)> Act; // given the destination
    int Status;
    const char *Line; // a line the log holds; {dest} is the destination
};

void PrintTo(const Damage &d, std::ostream *out)
{
    *out << d.Name;
}

class Verify : public ReleaseTest, public ::testing::WithParamInterface<Damage> {
protected:
    // Names, kinds, sizes and times of everything below root, and the
    // files' bytes when asked (the store's kept copy of the program is
    // large).
    static std::string Tree(const std::string &root, bool bytes = true)
    {
        std::string tree;
        for (const std::string &name : ListTree(root)) {
            struct stat info;
            lstat((root + "/" + name).c_str(), &info);
            tree += name + " " + std::to_string(info.st_size) + " " +
                    std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
            if (bytes && S_ISREG(info.st_mode))
                tree += " " + ReadFile(root + "/" + name);
            tree += "\n";
        }
        return tree;
    }
};

int ReleaseReady(const Host *host)
{
    LogReleaseStarted(host, RecoverJournals());
    return 1;
}

// A file written again with its own bytes, as a copy brought back from
// elsewhere: a day later than it was.
void CopyBack(const std::string &path)
{
    struct stat was;
    ASSERT_EQ(stat(path.c_str(), &was), 0);
    WriteFile(path, ReadFile(path));
    was.st_mtim.tv_sec += 86400;
    SetTimes(path, was);
}

// The byte at 50000 of the split file changed, its size and time kept.
void ChangeAByte(const std::string &destination)
{
    std::string path = destination + "/sub/b.bin";
    struct stat was;
    ASSERT_EQ(stat(path.c_str(), &was), 0);
    std::string data = ReadFile(path);
    data[50000] = (char)(data[50000] ^ 1);
    WriteFile(path, data);
    SetTimes(path, was);
}

// The record as an earlier version wrote it: marks without checksums.
void DropChecksums(const std::string &destination)
{
    Profile log;
    InstallRecord record;
    StartRecord(&record);
    ASSERT_TRUE(ProfileLoad(&log, LogPath));
    ASSERT_TRUE(ReadRecordFiles(&log, &record));
    ProfileFree(&log);
    for (long i = 0; i < record.MarkCount; i++)
        record.Marks[i].SumKind = SUM_NONE;
    ASSERT_TRUE(WriteInstallLog(&record, destination.c_str(), LogPath, ""));
    FreeRecord(&record);
}

TEST_P(Verify, SaysWhatDiffersAndChangesNothing)
{
    const Damage &d = GetParam();
    MakeDemoRelease("set.rar", std::string("-v40k ") + d.Switches, "set.part1.rar");
    UseRelease(Release);
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    ASSERT_NO_FATAL_FAILURE(d.Act(Destination));
    std::string tree = Tree(Destination), record = ReadFile(LogPath), store = Tree(StoreFolder, false);
    char key[KVET_PATH_SIZE];
    ASSERT_TRUE(ProgramEntryKey(StoreFolder, key, sizeof key));

    ResetRecorder();
    CommandLine options;
    char problem[256];
    ASSERT_TRUE(ParseCommandLine("/VERIFY", &options, problem, sizeof problem));
    Host host = RecorderHost();
    int status = RunUnattended(&host, &options, "/VERIFY", ReleaseReady);

    std::string lines, line = d.Line;
    for (const std::string &logged : Recorder.LogLines)
        lines += "  " + logged + "\n";
    line.replace(line.find("{dest}"), 6, Destination);
    EXPECT_EQ(status, d.Status) << lines;
    EXPECT_NE(lines.find("  " + line + "\n"), std::string::npos) << "no line " << line << " in\n"
                                                                 << lines;
    EXPECT_EQ(Recorder.LogLines.back(),
              "End (exit status " + std::to_string(d.Status) + "): verify " +
                  ExitStatusOutcome(d.Status));
    // Nothing is changed: the destination, the record, the store (its
    // locks' files included) and the entry.
    EXPECT_EQ(Tree(Destination), tree);
    EXPECT_EQ(ReadFile(LogPath), record);
    EXPECT_EQ(Tree(StoreFolder, false), store);
    EXPECT_TRUE(PlatformUserKeyExists(key));
}

const Damage Damages[] = {
    {"Intact", "", [](const std::string &) {}, EXIT_DONE,
     "All 2 files in {dest} are as installed"},
    {"AFileDeleted", "", [](const std::string &dest) { RemoveTree(dest + "/a.bin"); },
     EXIT_DIFFERS, "{dest}/a.bin: missing"},
    {"AByteChangedWithTheSizeAndTimeKept", "", ChangeAByte, EXIT_DIFFERS,
     "{dest}/sub/b.bin: changed in content"},
    {"AByteChangedUnderBlake2sp", "-htb", ChangeAByte, EXIT_DIFFERS,
     "{dest}/sub/b.bin: changed in content"},
    {"AFolderInAFilesPlace", "",
     [](const std::string &dest) {
         RemoveTree(dest + "/a.bin");
         MakeDirs(dest + "/a.bin");
     },
     EXIT_DIFFERS, "{dest}/a.bin: a folder stands in its place"},
    {"ALinkInAFilesPlace", "",
     [](const std::string &dest) {
         RemoveTree(dest + "/a.bin");
         ASSERT_EQ(symlink("sub/b.bin", (dest + "/a.bin").c_str()), 0);
     },
     EXIT_DIFFERS, "{dest}/a.bin: a link stands in its place"},
    {"AFileGrown", "",
     [](const std::string &dest) { WriteFile(dest + "/a.bin", ReadFile(dest + "/a.bin") + "x"); },
     EXIT_DIFFERS, "{dest}/a.bin: changed in size"},
    // Copied back from elsewhere: its bytes, a new time. The checksum
    // says it is the installed file.
    {"AFileCopiedBack", "",
     [](const std::string &dest) { CopyBack(dest + "/a.bin"); }, EXIT_DONE, "All 2 files in {dest} are as installed"},
    // An earlier version's record: without a checksum the size and time
    // decide, and a changed byte under them cannot be seen.
    {"AnEarlierRecordJudgesByTime", "",
     [](const std::string &dest) {
         DropChecksums(dest);
         ChangeAByte(dest);
     },
     EXIT_DONE, "All 2 files in {dest} are as installed"},
    {"AnEarlierRecordSeesTheTime", "",
     [](const std::string &dest) {
         DropChecksums(dest);
         CopyBack(dest + "/a.bin");
     },
     EXIT_DIFFERS,
     "{dest}/a.bin: changed (its time differs, and no checksum is recorded to read it by)"},
};

INSTANTIATE_TEST_SUITE_P(Damages, Verify, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<Damage> &info) {
                             return std::string(info.param.Name);
                         });

// The list the check returns, for whatever puts things right: each file
// that differs by its name and why, in the record's order, and the
// summary counting them.
TEST_F(ReleaseTest, VerifyListsEachDifferingFileWithWhy)
{
    MakeDemoRelease("set.rar", "-v40k", "set.part1.rar");
    UseRelease(Release);
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_DONE);
    RemoveTree(Destination + "/a.bin");
    ChangeAByte(Destination);
    VerifyOutcome outcome = VerifyInstallation(LogPath);
    EXPECT_EQ(outcome.Result, VERIFY_DIFFERS);
    EXPECT_EQ(outcome.FilesChecked, 2);
    ASSERT_EQ(outcome.DifferingCount, 2);
    EXPECT_STREQ(outcome.Differing[0].Name, "a.bin");
    EXPECT_EQ(outcome.Differing[0].Why, PRINT_MISSING);
    EXPECT_STREQ(outcome.Differing[1].Name, "sub/b.bin");
    EXPECT_EQ(outcome.Differing[1].Why, PRINT_CONTENT_DIFFERS);
    EXPECT_EQ(std::string(outcome.Text), "2 of 2 files in " + Destination +
                                             " differ from what was installed");
    FreeVerifyOutcome(&outcome);
}

} // namespace
