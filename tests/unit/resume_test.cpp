// An interrupted installation continued: a run stopped at a seeded random
// point (killed between files or in the middle of one at a volume change,
// cancelled at the volume prompt, failed at a file it could not create),
// then continued, leaves the same tree and the same record as a run never
// interrupted, with and without the processed volumes deleted; Uninstall
// then puts the destination back exactly. And the front ends' choice: /S
// continues, /REPLACE starts afresh.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "common/state.h"
#include "install/extract.h"
#include "install/journal.h"
#include "install/resume.h"
#include "install/uninstall.h"
#include "platform/platform.h"
#include "startup/unattended.h"
#include "tests/null_host.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"

namespace {

// A generator of its own, so that a seed means the same case in every build.
struct Random {
    uint64_t State;
    unsigned Below(unsigned n)
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return (unsigned)((State >> 33) % n);
    }
};

// Everything below root: each path with its kind, and a file's bytes and
// time. The aside folder's random name is left out of its contents' paths.
std::map<std::string, std::string> Tree(const std::string &root)
{
    std::map<std::string, std::string> tree;
    for (const std::string &path : ListTree(root)) {
        std::string key = path;
        if (key.compare(0, 14, "KVET-replaced-") == 0)
            key = "ASIDE" + key.substr(key.find_first_of("/") == std::string::npos
                                           ? key.size()
                                           : key.find('/'));
        struct stat info;
        if (path.back() == '/' || lstat((root + "/" + path).c_str(), &info) != 0) {
            tree[key] = "folder";
            continue;
        }
        tree[key] = ReadFile(root + "/" + path) + " @" + std::to_string((long long)info.st_mtime);
    }
    return tree;
}

std::string Show(const std::map<std::string, std::string> &tree)
{
    std::string text;
    for (const auto &item : tree)
        text += "  " + item.first + (item.second == "folder" ? "/" : " " +
                                     std::to_string(item.second.size()) + " bytes") + "\n";
    return text;
}

// The record's parts a run decides, as the store holds them: the files,
// their marks, the folders, the originals moved aside (by number and name),
// the folders made. Its run's ids, check and aside folder's random name
// are no part of it.
std::string RecordParts(const std::string &record)
{
    std::string parts, section;
    size_t at = 0;
    while (at < record.size()) {
        size_t end = record.find("\r\n", at);
        std::string line = record.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? record.size() : end + 2;
        if (!line.empty() && line[0] == '[')
            section = line;
        else if (section == "[Files]" || section == "[Marks]" || section == "[Dirs]" ||
                 section == "[Made]" || section == "[Interrupted]" ||
                 (section == "[Replaced]" && line.compare(0, 7, "Folder=") != 0))
            parts += section + " " + line + "\n";
    }
    return parts;
}

enum Stop { KILL_BETWEEN_FILES, KILL_AT_VOLUME_CHANGE, CANCEL_AT_PROMPT, FAIL_TO_CREATE, STOP_KINDS };
const char *StopNames[] = {"killed between files", "killed in a file at a volume change",
                           "cancelled at the volume prompt", "failed at a file it cannot create"};

class Resume : public ReleaseTest {
protected:
    std::vector<std::string> Files; // the set's files in its order
    int Volumes = 0;

    // A set of 6 to 13 files in the destination's root and two folders,
    // some larger than a volume, in volumes of 10 KB; the destination
    // already holds files of the same names as some at its root.
    void MakeSet(Random *random)
    {
        unsigned count = 6 + random->Below(8);
        std::string list;
        for (unsigned i = 0; i < count; i++) {
            std::string folder = i < count / 3 ? "" : i < 2 * count / 3 ? "d1/" : "d2/deep/";
            std::string name = folder + "f" + std::to_string(i);
            size_t size = random->Below(4) == 0 || i == count / 2 ? 12000 + random->Below(20000) : 1 + random->Below(5000);
            AddContent(name, Noise(size, random->Below(1u << 30)));
            Files.push_back(name);
            list += " " + name;
            if (folder.empty() && random->Below(2))
                WriteFile(Destination + "/" + name, "the user's own " + name);
        }
        Pack("set.rar", "-v10k", list);
        while (Exists(Volume(Volumes + 1)))
            Volumes++;
        SetupSettings.ExpectedFileCount = (long)count;
        ASSERT_TRUE(CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName,
                             FirstVolume().c_str()));
        UseRelease(Release);
    }

    // rar writes every volume's number with as many digits as the set
    // needs, found once the set is made: a name must not change when the
    // first volume is deleted.
    size_t Digits = 0;
    std::string Volume(int n)
    {
        if (Digits == 0) {
            Digits = 1;
            while (Digits < 4 && !Exists(Release + "/set.part" + std::string(Digits - 1, '0') + "1.rar"))
                Digits++;
        }
        std::string number = std::to_string(n);
        if (number.size() < Digits)
            number = std::string(Digits - number.size(), '0') + number;
        return Release + "/set.part" + number + ".rar";
    }

    std::string FirstVolume() { return Volume(1).substr(Release.size() + 1); }

    InstallOutcome Continue()
    {
        InstallRequest request;
        EXPECT_TRUE(MakeInstallRequest(Destination.c_str(), Recorder.DeleteArchives, &request));
        EXPECT_TRUE(JoinPath(request.ArchivePath, sizeof request.ArchivePath, Release.c_str(),
                             FirstVolume().c_str()));
        request.Continue = 1;
        Host host = RecorderHost();
        return RunInstall(&host, &request);
    }

    // Stops a run as stop says, at the after'th file (or at the prompt for
    // the hidden volume). Returns what the run's result was, or -1 for a
    // kill.
    int StopRun(Stop stop, unsigned after, int hidden);

    void RunCase(uint64_t seed, bool deleteVolumes);
};

int Resume::StopRun(Stop stop, unsigned after, int hidden)
{
    std::string away = Dir / "away.rar";
    if (hidden) {
        EXPECT_EQ(rename(Volume(hidden).c_str(), away.c_str()), 0);
    }
    unsigned written = 0;
    Recorder.OnStatus = [&](const std::string &text) {
        if (text.compare(0, 16, "Processing file:") != 0 || ++written != after)
            return;
        if (stop == KILL_BETWEEN_FILES)
            kill(getpid(), SIGKILL);
        if (stop == FAIL_TO_CREATE && after < Files.size())
            MakeDirs(Destination + "/" + Files[after]);
    };
    Recorder.OnBox = [&](const RecordedBox &) {
        if (stop == KILL_AT_VOLUME_CHANGE)
            kill(getpid(), SIGKILL);
    };
    Recorder.Cancel = stop == CANCEL_AT_PROMPT;
    int result;
    if (stop == KILL_BETWEEN_FILES || stop == KILL_AT_VOLUME_CHANGE) {
        fflush(NULL);
        pid_t child = fork();
        if (child == 0) {
            Install(FirstVolume());
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        result = WIFSIGNALED(status) ? -1 : 100;
        // The journal's flusher (a process of the run's own here) ends
        // once it finds its run gone; until then the journal is held.
        std::string journal = std::string(StoreFolder) + "/Install.journal";
        char *data;
        size_t size;
        for (int tries = 0; tries < 500; tries++) {
            PlatformIdleRead read = PlatformReadIdleFile(journal.c_str(), &data, &size);
            free(data);
            if (read != IDLE_READ_HELD)
                break;
            usleep(10000);
        }
    } else {
        result = Install(FirstVolume()).Result;
    }
    if (hidden && Exists(away)) {
        EXPECT_EQ(rename(away.c_str(), Volume(hidden).c_str()), 0);
    }
    if (stop == FAIL_TO_CREATE && after < Files.size())
        rmdir((Destination + "/" + Files[after]).c_str());
    Recorder.OnStatus = nullptr;
    Recorder.OnBox = nullptr;
    Recorder.Cancel = false;
    return result;
}

void Resume::RunCase(uint64_t seed, bool deleteVolumes)
{
    Random random = {(seed * 2 + deleteVolumes) * 0x9e3779b97f4a7c15ull + 7};
    std::string name = "case" + std::to_string(seed) + (deleteVolumes ? "d" : "");
    Release = Dir / name + "/release";
    Content = Dir / name + "/content";
    Destination = Dir / name + "/dest";
    MakeDirs(Release);
    MakeDirs(Content);
    MakeDirs(Destination);
    // A store of the case's own: nothing an earlier case left is in it.
    MakeDirs(Dir / name + "/appdata");
    setenv("LOCALAPPDATA", (Dir / name + "/appdata").c_str(), 1);
    Files.clear();
    Volumes = 0;
    Digits = 0;
    ASSERT_NO_FATAL_FAILURE(MakeSet(&random));
    ASSERT_GE(Volumes, 2);

    Stop stop = (Stop)random.Below(STOP_KINDS);
    unsigned after = 1 + random.Below((unsigned)Files.size() - 1);
    int hidden = 0;
    if (stop == KILL_AT_VOLUME_CHANGE || stop == CANCEL_AT_PROMPT)
        hidden = 2 + (int)random.Below((unsigned)Volumes - 1);
    // A failure needs a file whose folder the run made just before it.
    if (stop == FAIL_TO_CREATE) {
        after = 0;
        for (size_t i = 1; i < Files.size() && !after; i++) {
            size_t slash = Files[i].rfind('/');
            if (slash != std::string::npos && Files[i - 1].compare(0, slash + 1, Files[i], 0, slash + 1) == 0 &&
                random.Below(2))
                after = (unsigned)i;
        }
        if (!after)
            after = (unsigned)Files.size() - 1;
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + " (run alone with KVET_RESUME_SEED=" +
                 std::to_string(seed) + (deleteVolumes ? " KVET_RESUME_DELETE=1)" : ")") +
                 ": " + StopNames[stop] + " after " + std::to_string(after) + " of " +
                 std::to_string(Files.size()) + " files" +
                 (hidden ? ", volume " + std::to_string(hidden) + " of " + std::to_string(Volumes) +
                               " away"
                         : ""));

    // The run never interrupted, then undone: what the destination was.
    auto before = Tree(Destination);
    ResetRecorder();
    InstallOutcome whole = Install(FirstVolume());
    ASSERT_EQ(whole.Result, INSTALL_DONE) << whole.Text;
    auto installed = Tree(Destination);
    std::string recorded = RecordParts(ReadFile(LogPath));
    ASSERT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    ASSERT_EQ(Tree(Destination), before);

    ResetRecorder();
    Recorder.DeleteArchives = deleteVolumes;
    int stopped = StopRun(stop, after, hidden);
    EXPECT_NE(stopped, (int)INSTALL_DONE);
    EXPECT_NE(stopped, 100) << "the run was never stopped";
    // As a start finds it: a killed run's journal made the record.
    RecoverJournals();
    long completed = -1;
    ASSERT_TRUE(InterruptedInstallation(Destination.c_str(), &completed));
    EXPECT_LT(completed, (long)Files.size());

    ResetRecorder();
    Recorder.DeleteArchives = deleteVolumes;
    InstallOutcome continued = Continue();
    ASSERT_EQ(continued.Result, INSTALL_DONE) << continued.Text;
    EXPECT_EQ(continued.FilesInstalled, (long)Files.size());
    // No disk asked for, the deleted ones included; the bar starts where
    // the run stopped.
    EXPECT_TRUE(Recorder.Boxes.empty()) << Recorder.Boxes[0].Text;
    if (completed > 0) {
        ASSERT_FALSE(Recorder.ProgressSteps.empty());
        EXPECT_EQ(Recorder.ProgressSteps[0], completed);
    }
    EXPECT_EQ(Tree(Destination), installed) << "installed whole:\n"
                                            << Show(installed) << "continued:\n"
                                            << Show(Tree(Destination));
    EXPECT_EQ(RecordParts(ReadFile(LogPath)), recorded);
    EXPECT_FALSE(InterruptedInstallation(Destination.c_str(), &completed));
    for (int n = 1; deleteVolumes && n <= Volumes; n++)
        EXPECT_FALSE(Exists(Volume(n))) << Volume(n);

    EXPECT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_EQ(Tree(Destination), before);
}

TEST_F(Resume, AContinuedRunEndsAsOneNeverInterrupted)
{
    if (const char *one = getenv("KVET_RESUME_SEED")) {
        RunCase(strtoull(one, NULL, 10), getenv("KVET_RESUME_DELETE") != NULL);
        return;
    }
    // KVET_PROPERTY_CASES=N tries more.
    const char *cases = getenv("KVET_PROPERTY_CASES");
    uint64_t count = cases ? strtoull(cases, NULL, 10) : 16;
    for (uint64_t seed = 1; seed <= count; seed++) {
        RunCase(seed, false);
        RunCase(seed, true);
    }
}

} // namespace
