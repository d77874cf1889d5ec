// Install, then Uninstall, leaves the destination as it was: random trees
// already at the destination (links among them) against random sets whose
// names collide with them (the same file, a file where the set has a folder
// and the reverse), with and without changes made in between; then a run
// that stops half way and links planted after installation, which the
// random cases do not reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "install/extract.h"
#include "install/uninstall.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"
#include "tests/null_host.h"

namespace {

// What a path holds, as a snapshot sees it.
struct Item {
    char Kind;         // 'f' file, 'd' folder, 'l' link
    std::string Bytes; // a file's bytes, a link's target
    struct timespec Time;
    mode_t Mode;
    bool CheckTime;    // a file's time and mode must match too
};
typedef std::map<std::string, Item> Snapshot;

// Everything below root, by relative path; links are not followed.
Snapshot Take(const std::string &root)
{
    Snapshot shot;
    for (std::string path : ListTree(root)) {
        bool folder = path.back() == '/';
        if (folder)
            path.pop_back();
        std::string full = root + "/" + path;
        struct stat info;
        if (lstat(full.c_str(), &info) != 0)
            continue;
        Item item = {folder ? 'd' : 'f', "", info.st_mtim, (mode_t)(info.st_mode & 07777), true};
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            ssize_t length = readlink(full.c_str(), target, sizeof target);
            item.Kind = 'l';
            item.Bytes.assign(target, length > 0 ? (size_t)length : 0);
        } else if (!folder) {
            item.Bytes = ReadFile(full);
        }
        shot[path] = item;
    }
    return shot;
}

std::string Show(const Item &item)
{
    switch (item.Kind) {
    case 'd': return "folder";
    case 'l': return "link to " + item.Bytes;
    default:
        return "file of " + std::to_string(item.Bytes.size()) + " bytes, time " +
               std::to_string((long long)item.Time.tv_sec) + "." +
               std::to_string(item.Time.tv_nsec) + ", mode " + std::to_string(item.Mode);
    }
}

// The differences of actual from expected, one line each; empty when none.
// Folder times are never compared: a folder's time is its contents'.
std::string Differences(const Snapshot &expected, const Snapshot &actual)
{
    std::string lines;
    for (const auto &want : expected) {
        auto got = actual.find(want.first);
        if (got == actual.end()) {
            lines += "  missing " + want.first + " (" + Show(want.second) + ")\n";
            continue;
        }
        const Item &a = want.second, &b = got->second;
        bool same = a.Kind == b.Kind && a.Bytes == b.Bytes;
        if (same && a.Kind == 'f' && a.CheckTime)
            same = a.Time.tv_sec == b.Time.tv_sec && a.Time.tv_nsec == b.Time.tv_nsec &&
                   a.Mode == b.Mode;
        if (!same)
            lines += "  changed " + want.first + ": " + Show(a) + " became " + Show(b) + "\n";
    }
    for (const auto &got : actual) {
        if (!expected.count(got.first))
            lines += "  extra " + got.first + " (" + Show(got.second) + ")\n";
    }
    return lines;
}

void SetTime(const std::string &path, time_t seconds, long nanoseconds)
{
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A generator of its own, so that a seed means the same case in every build.
struct Random {
    uint64_t State;
    unsigned Below(unsigned n)
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return (unsigned)((State >> 33) % n);
    }
    bool Chance(unsigned percent) { return Below(100) < percent; }
};

// A tree's shape: relative path to what is there ('f' file, 'd' folder,
// 'l' link). Parents come before their contents in the map's order.
typedef std::map<std::string, char> Shape;

// Puts kind at path when that fits with what the shape holds (every parent
// a folder, a file or link only where nothing is); false otherwise.
bool Place(Shape *shape, const std::string &path, char kind)
{
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        auto parent = shape->find(path.substr(0, slash));
        if (parent != shape->end() && parent->second != 'd')
            return false;
    }
    auto here = shape->find(path);
    if (here != shape->end())
        return kind == 'd' && here->second == 'd';
    if (kind != 'd') {
        auto below = shape->lower_bound(path + "/");
        if (below != shape->end() && below->first.compare(0, path.size() + 1, path + "/") == 0)
            return false;
    }
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        (*shape)[path.substr(0, slash)] = 'd';
    (*shape)[path] = kind;
    return true;
}

// A few names over a small alphabet, so that trees meet often.
std::string RandomPath(Random *random, unsigned maxDepth)
{
    std::string path;
    unsigned depth = 1 + random->Below(maxDepth);
    for (unsigned i = 0; i < depth; i++)
        path += std::string(i ? "/" : "") + "abc"[random->Below(3)];
    return path;
}

std::string Describe(const Shape &shape)
{
    std::string text;
    for (const auto &item : shape)
        text += " " + item.first + (item.second == 'd' ? "/" : item.second == 'l' ? "@" : "");
    return text.empty() ? " (nothing)" : text;
}

// Every file (with its bytes), folder and link of shape, below root; links
// point at elsewhere's folder d or file f. File times are set afterwards,
// when no file is written any more.
void Write(Random *random, const Shape &shape, const std::string &root, bool originals,
           const std::string &elsewhere, std::map<std::string, std::string> *bytes)
{
    static const mode_t modes[] = {0644, 0600, 0444, 0755};
    for (const auto &item : shape) {
        std::string path = root + "/" + item.first;
        if (item.second == 'd') {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
            continue;
        }
        if (item.second == 'l') {
            std::string target = elsewhere + (random->Chance(50) ? "/d" : "/f");
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
            continue;
        }
        std::string data;
        if (!random->Chance(15)) {
            size_t size = 1 + random->Below(400);
            data = Noise(size, random->Below(1u << 30));
        }
        WriteFile(path, data);
        (*bytes)[item.first] = data;
        if (originals) {
            ASSERT_EQ(chmod(path.c_str(), modes[random->Below(4)]), 0);
        }
    }
    for (const auto &item : shape) {
        // The originals' times carry fractions of a second; the set's do not,
        // whatever precision the archive keeps.
        if (item.second != 'f')
            continue;
        time_t seconds = 1000000000 + random->Below(600000000);
        SetTime(root + "/" + item.first, seconds, originals ? (long)random->Below(10000000) * 100 : 0);
    }
}

// Where the destination lies in each case's snapshot.
const std::string DestinationBelowTop = "parent/dest/";

// Whether the installed file at name stands where something was (or in a
// folder the set put where a file was).
bool TookAPlace(const Snapshot &before, const std::string &name)
{
    std::string place = DestinationBelowTop + name;
    for (size_t end = place.find('/', DestinationBelowTop.size()); end != std::string::npos;
         end = place.find('/', end + 1)) {
        auto was = before.find(place.substr(0, end));
        if (was != before.end() && was->second.Kind != 'd')
            return true;
    }
    return before.count(place) > 0;
}

bool IsBelowOrAt(const std::string &path, const std::string &place)
{
    return path == place || path.compare(0, place.size() + 1, place + "/") == 0;
}

// What was there is back; each changed file (name to its bytes) stays,
// with the original of its place (and of each folder above it the set put
// where a file was) beside it.
Snapshot Expected(const Snapshot &before, const std::map<std::string, std::string> &changed)
{
    Snapshot expected = before;
    for (const auto &file : changed) {
        std::string place = DestinationBelowTop + file.first;
        for (size_t slash = place.find('/'); slash != std::string::npos;
             slash = place.find('/', slash + 1)) {
            std::string folder = place.substr(0, slash);
            auto was = before.find(folder);
            if (was != before.end() && was->second.Kind != 'd')
                expected[folder + ".kvet-original"] = was->second;
            expected[folder] = Item{'d', "", {0, 0}, 0, false};
        }
        for (const auto &item : before) {
            if (!IsBelowOrAt(item.first, place))
                continue;
            expected.erase(item.first);
            expected[place + ".kvet-original" + item.first.substr(place.size())] = item.second;
        }
        expected[place] = Item{'f', file.second, {0, 0}, 0, false};
    }
    return expected;
}

class ExactUninstall : public ReleaseTest {
protected:
    // A case of its own below Dir: its release, content, and a folder
    // holding the destination's parent, which it returns.
    std::string UseCase(const std::string &name)
    {
        std::string top = Dir / name + "/top";
        Release = Dir / name + "/release";
        Content = Dir / name + "/content";
        Destination = top + "/parent/dest";
        // Without a shell per folder: forks are dear under the sanitizers.
        for (const std::string &dir : {Dir / name, Release, Content, top})
            EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
        return top;
    }

    // One random case; its description goes into every failure.
    void RunCase(uint64_t seed);
    // One random stack of two or three installations, uninstalled in every
    // order.
    void RunStackCase(uint64_t seed);
};

void ExactUninstall::RunCase(uint64_t seed)
{
    Random random = {seed * 0x9e3779b97f4a7c15ull + 1};
    std::string top = UseCase("case" + std::to_string(seed));

    // The tree already there, and where the destination stands.
    Shape tree;
    for (unsigned n = random.Below(9); n > 0; n--) {
        std::string path = RandomPath(&random, 3);
        unsigned kind = random.Below(10);
        Place(&tree, path, kind < 3 ? 'd' : kind < 5 ? 'l' : 'f');
    }
    enum { THERE, PARENT_ONLY, NEITHER } where = THERE;
    unsigned roll = random.Below(6);
    if (roll >= 4)
        where = roll == 4 ? PARENT_ONLY : NEITHER;
    const char *whereText[] = {"the destination holds the tree",
                               "only the destination's parent exists",
                               "neither the destination nor its parent exists"};
    if (where != THERE)
        tree.clear();

    // The set: often the tree's own names, as the same kind or the other.
    Shape set;
    for (unsigned n = 1 + random.Below(6); n > 0; n--) {
        char kind = random.Chance(20) ? 'd' : 'f';
        std::string path = RandomPath(&random, 3);
        if (!tree.empty() && random.Chance(70)) {
            // At one of the tree's places: a file, a file inside it, or an
            // empty folder.
            auto pick = tree.begin();
            std::advance(pick, random.Below((unsigned)tree.size()));
            path = pick->first;
            unsigned how = random.Below(3);
            if (how == 1)
                path += std::string("/") + "abc"[random.Below(3)];
            kind = how == 2 ? 'd' : 'f';
        }
        Place(&set, path, kind);
    }
    // At least one file, so that there is something to change.
    bool file = false;
    for (const auto &item : set)
        file |= item.second == 'f';
    for (int tries = 0; !file && tries < 100; tries++)
        file = Place(&set, RandomPath(&random, 3), 'f');
    if (!file)
        Place(&set, "z", 'f');

    std::string description = "seed " + std::to_string(seed) +
                              " (run alone with KVET_PROPERTY_SEED=" + std::to_string(seed) +
                              "): " + whereText[where] + "\n  tree:" + Describe(tree) +
                              "\n  set:" + Describe(set);
    SCOPED_TRACE(description);

    std::map<std::string, std::string> originals, files;
    if (where != NEITHER) {
        ASSERT_EQ(mkdir((top + "/parent").c_str(), 0755), 0);
    }
    if (where == THERE) {
        ASSERT_EQ(mkdir(Destination.c_str(), 0755), 0);
    }
    if (where == PARENT_ONLY)
        WriteFile(top + "/parent/sibling", "beside the destination");
    // What the tree's links point at: the same names as the set's.
    std::string elsewhere = top + "/elsewhere";
    for (const std::string &dir : {elsewhere, elsewhere + "/d"})
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (const char *name : {"d/a", "d/b", "d/c", "f"})
        WriteFile(elsewhere + "/" + name, std::string("elsewhere's ") + name);
    Write(&random, tree, Destination, true, elsewhere, &originals);
    Write(&random, set, Content, false, "", &files);
    if (HasFatalFailure())
        return;
    Pack("set.rar");
    UseRelease(Release);
    ResetRecorder();
    Snapshot before = Take(top);

    InstallOutcome installed = Install("set.rar");
    EXPECT_EQ(installed.Result, INSTALL_DONE) << installed.Text;
    std::map<std::string, std::string> changed;
    if (installed.Result == INSTALL_DONE) {
        for (const auto &item : set) {
            struct stat info;
            std::string path = Destination + "/" + item.first;
            bool there = lstat(path.c_str(), &info) == 0 &&
                         (item.second == 'd' ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode));
            EXPECT_TRUE(there) << item.first << " is not in place after installation";
            if (there && item.second == 'f') {
                EXPECT_EQ(ReadFile(path), files[item.first]) << item.first;
            }
        }
        // In half the cases the person changes some of the installed files,
        // most often those that took an original's place: the bytes
        // (another size), the time, or both (the same size).
        if (random.Chance(50)) {
            for (const auto &file : files) {
                bool last = changed.empty() && file.first == files.rbegin()->first;
                if (!random.Chance(TookAPlace(before, file.first) ? 70 : 30) && !last)
                    continue;
                std::string path = Destination + "/" + file.first;
                std::string data = file.second;
                unsigned how = random.Below(3);
                if (how == 0)
                    data += Noise(1 + random.Below(30), seed);
                if (how == 2)
                    for (char &c : data)
                        c ^= 0x5a;
                if (how != 1)
                    WriteFile(path, data);
                if (how != 0) {
                    struct stat info;
                    ASSERT_EQ(stat(path.c_str(), &info), 0);
                    SetTime(path, info.st_mtim.tv_sec + 86400 * (1 + random.Below(900)), 0);
                }
                changed[file.first] = data;
            }
        }
    }
    std::string changedText;
    for (const auto &file : changed)
        changedText += " " + file.first;
    SCOPED_TRACE("changed:" + (changedText.empty() ? std::string(" nothing") : changedText));

    UninstallOutcome outcome = NullUninstall();

    Snapshot expected = Expected(before, changed);
    Snapshot after = Take(top);
    EXPECT_EQ(Differences(expected, after), "") << "after Uninstall: " << outcome.Text;
    for (const auto &item : after)
        EXPECT_EQ(item.first.find("KVET-replaced-"), std::string::npos) << item.first;

    if (changed.empty()) {
        EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << outcome.Text;
    } else {
        EXPECT_NE(outcome.Result, UNINSTALL_LEFT_BEHIND) << outcome.Text;
        std::string text = outcome.Text;
        std::string head = "Uninstalled; " + std::to_string(changed.size()) +
                           " changed files were kept, the first: " + Destination + "/";
        EXPECT_TRUE(text.compare(0, head.size(), head) == 0 &&
                    changed.count(text.substr(head.size())))
            << text;
    }

    // Nothing is left to uninstall: another run touches nothing.
    NullUninstall();
    for (auto &item : after)
        item.second.CheckTime = true;
    EXPECT_EQ(Differences(after, Take(top)), "") << "after a second Uninstall";
}

TEST_F(ExactUninstall, InstallThenUninstallLeavesTheDestinationAsItWas)
{
    if (const char *one = getenv("KVET_PROPERTY_SEED")) {
        RunCase(strtoull(one, NULL, 10));
        return;
    }
    // KVET_PROPERTY_CASES=N tries more.
    const char *cases = getenv("KVET_PROPERTY_CASES");
    uint64_t count = cases ? strtoull(cases, NULL, 10) : 40;
    for (uint64_t seed = 1; seed <= count; seed++)
        RunCase(seed);
}

// A run cancelled at the prompt for a missing last volume, inside a folder
// it made (and, in the second row, inside a destination it made with its
// parent): Uninstall brings back the original it had moved aside and
// removes every folder it had made.
TEST_F(ExactUninstall, ARunStoppedInsideANewFolderIsUndone)
{
    struct {
        const char *Name;
        bool DestinationThere;
    } rows[] = {{"destination with files", true}, {"destination made by the run", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        std::string top = UseCase(row.DestinationThere ? "stopped-1" : "stopped-2");
        if (row.DestinationThere) {
            MakeDirs(Destination + "/old");
            WriteFile(Destination + "/a", "the original a");
            WriteFile(Destination + "/old/keep", "kept");
            SetTime(Destination + "/a", 1200000000, 123456700);
        }
        AddContent("a", "the installed a");
        AddContent("new/sub/big", Noise(50000, 7));
        Pack("set.rar", "-v20k", "a new/sub/big");
        ASSERT_TRUE(Exists(Release + "/set.part3.rar"));
        ASSERT_EQ(unlink((Release + "/set.part3.rar").c_str()), 0);
        UseRelease(Release);
        ResetRecorder();
        Recorder.Cancel = true;
        Snapshot before = Take(top);

        InstallOutcome installed = Install("set.part1.rar");
        EXPECT_EQ(installed.Result, INSTALL_CANCELLED) << installed.Text;
        EXPECT_EQ(Recorder.Boxes.size(), 1u);
        EXPECT_EQ(ReadFile(Destination + "/a"), "the installed a");

        UninstallOutcome outcome = NullUninstall();
        EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << outcome.Text;
        EXPECT_EQ(Differences(before, Take(top)), "");
    }
}

// Links put in place of what was installed, pointing outside at copies of
// it (the same names, bytes and times): Uninstall removes a file link as a
// link, never enters a folder link, and says what it left.
TEST_F(ExactUninstall, LinksPlantedAfterInstallationAreNotFollowed)
{
    WriteFile(Destination + "/keep", "the user's");
    AddContent("lib/x", "x");
    AddContent("lib/y", Noise(300, 1));
    AddContent("lib/deep/z", "z");
    AddContent("f", "f");
    AddContent("g", "g");
    Pack("set.rar");
    UseRelease(Release);
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);

    std::string outside = Dir / "outside";
    MakeDirs(outside);
    ASSERT_EQ(Shell("cp -a " + Quote(Destination + "/lib") + " " + Quote(Destination + "/f") + " " +
                    Quote(outside)),
              0);
    ASSERT_EQ(Shell("rm -r " + Quote(Destination + "/lib") + " " + Quote(Destination + "/f")), 0);
    ASSERT_EQ(symlink((outside + "/lib").c_str(), (Destination + "/lib").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/f").c_str(), (Destination + "/f").c_str()), 0);
    Snapshot outsideBefore = Take(outside);

    UninstallOutcome outcome = NullUninstall();
    EXPECT_EQ(Differences(outsideBefore, Take(outside)), "");
    EXPECT_EQ(outcome.Result, UNINSTALL_LEFT_BEHIND) << outcome.Text;
    EXPECT_GE(outcome.ItemsLeft, 1);
    std::string head = "Uninstalled, but " + std::to_string(outcome.ItemsLeft) +
                       " items could not be removed; the first: ";
    EXPECT_EQ(std::string(outcome.Text).compare(0, head.size(), head), 0) << outcome.Text;
    // The folder link stays, the file link went as a link, g as a file.
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"keep", "lib"}));
    struct stat info;
    ASSERT_EQ(lstat((Destination + "/lib").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// The folders an original lay in, deleted by the user after the
// installation (one of them the folder the original was, one above a file):
// Uninstall makes them again and puts the originals back, and a second
// Uninstall finds nothing left. Where an original cannot go back yet (a
// file of the user's stands where its folder was), it stays aside on the
// record and goes back at the next Uninstall.
TEST_F(ExactUninstall, OriginalsGoBackIntoFoldersTheUserDeleted)
{
    MakeDirs(Destination + "/docs/deep");
    WriteFile(Destination + "/docs/deep/readme.txt", "the user's readme");
    WriteFile(Destination + "/docs/guide.txt", "the user's guide");
    AddContent("docs/deep/readme.txt", "the installed readme");
    AddContent("docs/guide.txt", "the installed guide");
    Pack("set.rar");
    UseRelease(Release);
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    ASSERT_EQ(ReadFile(Destination + "/docs/guide.txt"), "the installed guide");
    RemoveTree(Destination + "/docs");

    UninstallOutcome outcome = NullUninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << outcome.Text;
    EXPECT_EQ(ReadFile(Destination + "/docs/deep/readme.txt"), "the user's readme");
    EXPECT_EQ(ReadFile(Destination + "/docs/guide.txt"), "the user's guide");
    EXPECT_EQ(ListTree(Destination), (std::vector<std::string>{"docs/", "docs/deep/",
                                                               "docs/deep/readme.txt",
                                                               "docs/guide.txt"}));
    EXPECT_FALSE(Exists(LogPath));

    // The same, but a file the user put where a folder was stops one
    // original until it is gone.
    RemoveTree(Destination);
    MakeDirs(Destination + "/docs/deep");
    WriteFile(Destination + "/docs/deep/readme.txt", "the user's readme");
    WriteFile(Destination + "/docs/guide.txt", "the user's guide");
    UseRelease(Release);
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    RemoveTree(Destination + "/docs");
    MakeDirs(Destination + "/docs");
    WriteFile(Destination + "/docs/deep", "a file of the user's where the folder was");
    outcome = NullUninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_LEFT_BEHIND) << outcome.Text;
    EXPECT_EQ(ReadFile(Destination + "/docs/guide.txt"), "the user's guide");
    ASSERT_EQ(unlink((Destination + "/docs/deep").c_str()), 0);
    outcome = NullUninstall();
    EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << outcome.Text;
    EXPECT_EQ(ReadFile(Destination + "/docs/deep/readme.txt"), "the user's readme");
}

// Every order of count installations, as index lists.
std::vector<std::vector<int>> Orders(int count)
{
    std::vector<int> order;
    for (int i = 0; i < count; i++)
        order.push_back(i);
    std::vector<std::vector<int>> all;
    do
        all.push_back(order);
    while (std::next_permutation(order.begin(), order.end()));
    return all;
}

void ExactUninstall::RunStackCase(uint64_t seed)
{
    Random random = {seed * 0xd1342543de82ef95ull + 7};
    std::string base = Dir / ("stack" + std::to_string(seed));
    std::string top = base + "/top", saved = base + "/saved";
    Destination = top + "/parent/dest";
    for (const std::string &dir : {base, top, top + "/parent"})
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;

    // The user's tree, or no destination at all: the first installation
    // makes it.
    Shape tree;
    bool there = random.Chance(70);
    for (unsigned n = there ? random.Below(8) : 0; n > 0; n--) {
        unsigned kind = random.Below(10);
        Place(&tree, RandomPath(&random, 3), kind < 3 ? 'd' : kind < 4 ? 'l' : 'f');
    }
    // The names the installations draw from: a file or a folder for all
    // of them, often the tree's own names.
    Shape names;
    for (unsigned n = 3 + random.Below(6); n > 0; n--) {
        std::string path = RandomPath(&random, 3);
        if (!tree.empty() && random.Chance(50)) {
            auto pick = tree.begin();
            std::advance(pick, random.Below((unsigned)tree.size()));
            path = pick->first + (random.Chance(30) ? std::string("/") + "abc"[random.Below(3)] : "");
        }
        Place(&names, path, random.Chance(15) ? 'd' : 'f');
    }
    int count = 2 + (int)random.Below(2);
    std::vector<Shape> sets(count);
    std::string description = "seed " + std::to_string(seed) +
                              " (run alone with KVET_STACK_SEED=" + std::to_string(seed) +
                              "): " + (there ? "tree:" + Describe(tree) : "no destination");
    std::vector<std::map<std::string, std::string>> bytes(count);
    std::vector<std::string> releases(count);
    for (int k = 0; k < count; k++) {
        for (const auto &name : names) {
            if (random.Chance(55))
                Place(&sets[k], name.first, name.second);
        }
        // A file of its own at least: an installation of folders alone
        // could find its destination gone once the others went.
        bool file = false;
        for (const auto &item : sets[k])
            file |= item.second == 'f';
        if (!file)
            Place(&sets[k], "z" + std::to_string(k), 'f');
        description += "\n  installation " + std::to_string(k) + ":" + Describe(sets[k]);
    }
    SCOPED_TRACE(description);

    if (there) {
        ASSERT_EQ(mkdir(Destination.c_str(), 0755), 0);
    }
    std::string elsewhere = base + "/elsewhere";
    for (const std::string &dir : {elsewhere, elsewhere + "/d"})
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (const char *name : {"d/a", "d/b", "d/c", "f"})
        WriteFile(elsewhere + "/" + name, std::string("elsewhere's ") + name);
    std::map<std::string, std::string> originals;
    Write(&random, tree, Destination, true, elsewhere, &originals);
    // Each installation's archive: its own bytes, or at times the same file
    // (bytes and time) as an earlier installation's.
    for (int k = 0; k < count; k++) {
        releases[k] = base + "/release" + std::to_string(k);
        Release = releases[k];
        Content = base + "/content" + std::to_string(k);
        ASSERT_EQ(mkdir(Release.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(Content.c_str(), 0755), 0);
        Write(&random, sets[k], Content, false, "", &bytes[k]);
        for (const auto &file : bytes[k]) {
            for (int earlier = 0; earlier < k; earlier++) {
                if (bytes[earlier].count(file.first) && random.Chance(25)) {
                    ASSERT_EQ(Shell("cp -p " + Quote(base + "/content" + std::to_string(earlier) +
                                                    "/" + file.first) +
                                    " " + Quote(Content + "/" + file.first)),
                              0);
                    bytes[k][file.first] = bytes[earlier][file.first];
                    break;
                }
            }
        }
        if (HasFatalFailure())
            return;
        WriteFile(Release + "/kvet.ini",
                  "[KVET]\r\nName=stack " + std::to_string(seed) + " " + std::to_string(k) + "\r\n");
        Pack("set.rar");
    }
    ASSERT_TRUE(CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName, "set.rar"));
    ASSERT_EQ(Shell("cp -a " + Quote(top) + " " + Quote(saved)), 0);
    Snapshot before = Take(top);

    // After all of them are installed the person changes some of the files
    // in the destination, the same ones in every order.
    std::vector<std::pair<std::string, unsigned>> changes;
    if (random.Chance(50)) {
        std::set<std::string> installed;
        for (const auto &set : bytes)
            for (const auto &file : set)
                installed.insert(file.first);
        for (const std::string &name : installed) {
            if (random.Chance(40))
                changes.push_back({name, random.Below(3)});
        }
    }

    for (const std::vector<int> &order : Orders(count)) {
        std::string orderText;
        for (int k : order)
            orderText += " " + std::to_string(k);
        SCOPED_TRACE("uninstalled in the order" + orderText);
        RemoveTree(top);
        ASSERT_EQ(Shell("cp -a " + Quote(saved) + " " + Quote(top)), 0);
        for (int k = 0; k < count; k++) {
            Release = releases[k];
            UseRelease(Release);
            ResetRecorder();
            InstallOutcome installed = Install("set.rar");
            ASSERT_EQ(installed.Result, INSTALL_DONE) << "installation " << k << ": " << installed.Text;
        }
        std::map<std::string, std::string> changed;
        for (const auto &change : changes) {
            std::string path = Destination + "/" + change.first;
            struct stat info;
            if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            std::string data = ReadFile(path);
            if (change.second == 0)
                data += "changed";
            if (change.second == 2)
                for (char &c : data)
                    c ^= 0x5a;
            if (change.second != 1)
                WriteFile(path, data);
            if (change.second != 0) {
                ASSERT_EQ(stat(path.c_str(), &info), 0);
                SetTime(path, info.st_mtim.tv_sec + 86400 * 3, 0);
            }
            changed[change.first] = data;
        }
        for (int k : order) {
            UseRelease(releases[k]);
            UninstallOutcome outcome = NullUninstall();
            EXPECT_EQ(outcome.Result, UNINSTALL_DONE) << "installation " << k << ": " << outcome.Text;
            EXPECT_FALSE(Exists(LogPath)) << "installation " << k << " is still recorded";
        }
        Snapshot after = Take(top);
        EXPECT_EQ(Differences(Expected(before, changed), after), "");
        if (HasFailure())
            return;
    }
}

// Stacked installations (an add-on, a patch over a base, into its folder)
// come off in any order: each takes back its own, and the destination ends
// as it was before all of them, but for what the person changed.
TEST_F(ExactUninstall, StackedInstallationsComeOffInAnyOrder)
{
    if (const char *one = getenv("KVET_STACK_SEED")) {
        RunStackCase(strtoull(one, NULL, 10));
        return;
    }
    // KVET_STACK_CASES=N tries more.
    const char *cases = getenv("KVET_STACK_CASES");
    uint64_t count = cases ? strtoull(cases, NULL, 10) : 6;
    for (uint64_t seed = 1; seed <= count && !HasFailure(); seed++)
        RunStackCase(seed);
}

} // namespace
