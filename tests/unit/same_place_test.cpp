// Whether two paths are the same place, or one inside another: decided by
// what the file system knows a folder by, so that a link to a folder, or a
// path through one, is that folder; and the destination's lock that every
// spelling of a place takes.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>

#include "common/state.h"
#include "common/text.h"
#include "install/same_place.h"
#include "install/store.h"
#include "tests/unit/release_fixture.h"
#include "tests/unit/test_support.h"

namespace {

// A scratch tree: real/ with real/sub/ in it, a link to real/ beside it, a
// second folder other/, and a link to real/sub/ inside other/.
class SamePlaceTest : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Real, Link, Other;

    void SetUp() override
    {
        Real = Dir / "real";
        Link = Dir / "link";
        Other = Dir / "other";
        MakeDirs(Real + "/sub");
        MakeDirs(Other);
        ASSERT_EQ(symlink(Real.c_str(), Link.c_str()), 0);
        ASSERT_EQ(symlink((Real + "/sub").c_str(), (Other + "/to-sub").c_str()), 0);
    }
};

struct PairCase {
    const char *A, *B;
    int Same, AInsideB;
};

TEST_F(SamePlaceTest, SpellingsThroughLinksAreTheSamePlace)
{
    // Paths relative to the scratch folder.
    static const PairCase cases[] = {
        {"link", "real", 1, 0},
        {"link/", "real/sub/..", 1, 0},
        {"link/sub", "real/sub", 1, 0},
        {"other/to-sub", "real/sub", 1, 0},
        // Not made yet: the same names below the same folder.
        {"link/new", "real/new", 1, 0},
        {"other/to-sub/new/deeper", "real/sub/new/deeper", 1, 0},
        {"link/sub", "real", 0, 1},
        {"link/sub/new", "real", 0, 1},
        {"link/new/deeper", "real/new", 0, 1},
        {"other/to-sub/new/deeper", "link/sub/new", 0, 1},
        // Another folder, and one that only shares the start of a name.
        {"other", "real", 0, 0},
        {"other/new", "link", 0, 0},
        {"real/subway", "link/sub", 0, 0},
        {"link/new", "real/newer", 0, 0},
        // The other way round is never inside.
        {"real", "link/sub", 0, 0},
        {"real/new", "link/new/deeper", 0, 0},
    };
    for (const PairCase &c : cases) {
        std::string a = Dir / c.A, b = Dir / c.B;
        EXPECT_EQ(PathsAreSamePlace(a.c_str(), b.c_str()), c.Same) << c.A << " / " << c.B;
        EXPECT_EQ(PathsAreSamePlace(b.c_str(), a.c_str()), c.Same) << c.B << " / " << c.A;
        EXPECT_EQ(PathIsInside(a.c_str(), b.c_str()), c.AInsideB) << c.A << " in " << c.B;

        PlaceKey first, second;
        unsigned char one[DIGEST_SIZE], two[DIGEST_SIZE];
        ASSERT_TRUE(MakePlaceKey(a.c_str(), &first));
        ASSERT_TRUE(MakePlaceKey(b.c_str(), &second));
        ASSERT_TRUE(PlaceDigest(&first, one));
        ASSERT_TRUE(PlaceDigest(&second, two));
        EXPECT_EQ(memcmp(one, two, sizeof one) == 0, c.Same == 1) << c.A << " / " << c.B;
    }
}

// A file inside a folder reached through a link is inside the folder, and
// is the file itself through either spelling.
TEST_F(SamePlaceTest, AFileIsFoundThroughEitherSpelling)
{
    WriteFile(Real + "/sub/file.txt", "x");
    EXPECT_TRUE(PathIsInside((Link + "/sub/file.txt").c_str(), Real.c_str()));
    EXPECT_TRUE(PathIsInside((Other + "/to-sub/file.txt").c_str(), (Link + "/sub").c_str()));
    EXPECT_TRUE(PathsAreSamePlace((Other + "/to-sub/file.txt").c_str(),
                                  (Real + "/sub/file.txt").c_str()));
    EXPECT_FALSE(PathIsInside((Real + "/sub/file.txt").c_str(), (Other + "/to-sub/file.txt").c_str()));
}

// Where no folder on the way can be found (a drive natively), the text
// decides as before: made full, case folded, "." and ".." resolved.
TEST_F(SamePlaceTest, WithoutAFolderTheTextDecides)
{
    EXPECT_TRUE(PathsAreSamePlace("C:\\Games\\X", "c:\\games\\y\\..\\x\\."));
    EXPECT_TRUE(PathIsInside("C:\\Games\\X\\y", "c:\\GAMES"));
    EXPECT_FALSE(PathIsInside("C:\\Games2", "C:\\Games"));
    EXPECT_FALSE(PathsAreSamePlace("C:\\Games", "D:\\Games"));
}

// The digests a place had before its folders were made: the one taken
// then is among those of any spelling now, up to a link and no further.
TEST_F(SamePlaceTest, ThePlaceBeforeItsFoldersWereMadeIsKnown)
{
    PlaceKey before, after;
    unsigned char then[DIGEST_SIZE], now[PLACE_LEVELS][DIGEST_SIZE];
    ASSERT_TRUE(MakePlaceKey((Real + "/new/deeper").c_str(), &before));
    ASSERT_TRUE(PlaceDigest(&before, then));
    MakeDirs(Real + "/new/deeper");
    ASSERT_TRUE(MakePlaceKey((Link + "/new/deeper").c_str(), &after));
    size_t count = PlaceDigestsOfMissing(&after, now, PLACE_LEVELS);
    // deeper itself, from new/, from real/; the link ends the walk.
    ASSERT_EQ(count, 3u);
    EXPECT_NE(memcmp(now[0], then, sizeof then), 0);
    EXPECT_NE(memcmp(now[1], then, sizeof then), 0);
    EXPECT_EQ(memcmp(now[2], then, sizeof then), 0);

    // A place that is a link has no other.
    ASSERT_TRUE(MakePlaceKey((Other + "/to-sub").c_str(), &after));
    EXPECT_EQ(PlaceDigestsOfMissing(&after, now, PLACE_LEVELS), 1u);
    EXPECT_EQ(PlaceDigestsOfMissing(&after, now, 0), 0u);
}

// The destination's lock, as another release's run holds it.
class DestinationLock : public ReleaseTest {
protected:
    std::string Home;

    void SetUp() override
    {
        ReleaseTest::SetUp();
        Home = StoreFolder;
    }

    // Takes the lock for destination as a run of another release would.
    void *HoldAsOther(const std::string &destination)
    {
        int held = 0;
        EXPECT_TRUE(CopyText(StoreFolder, sizeof StoreFolder, (Dir / "other-release").c_str()));
        MakeDirs(StoreFolder);
        void *locks = LockRun(destination.c_str(), &held);
        EXPECT_TRUE(CopyText(StoreFolder, sizeof StoreFolder, Home.c_str()));
        EXPECT_TRUE(locks) << destination;
        return locks;
    }
};

TEST_F(DestinationLock, EverySpellingOfTheDestinationTakesItsLock)
{
    std::string link = Dir / "to-dest";
    ASSERT_EQ(symlink(Destination.c_str(), link.c_str()), 0);
    // Through a link to the destination, and the other way round.
    void *other = HoldAsOther(link);
    EXPECT_TRUE(RunBusy(Destination.c_str()));
    UnlockRun(other);
    EXPECT_FALSE(RunBusy(Destination.c_str()));
    other = HoldAsOther(Destination + "/sub/..");
    EXPECT_TRUE(RunBusy(link.c_str()));
    UnlockRun(other);

    // A folder not made yet, through the link and below the destination.
    other = HoldAsOther(link + "/new");
    EXPECT_TRUE(RunBusy((Destination + "/new").c_str()));
    EXPECT_FALSE(RunBusy((Destination + "/newer").c_str()));
    EXPECT_FALSE(RunBusy(Destination.c_str()));
    // The run that took the lock then makes its folders: a run that comes
    // later finds them made and still meets the lock.
    MakeDirs(Destination + "/new");
    EXPECT_TRUE(RunBusy((Destination + "/new").c_str()));
    EXPECT_TRUE(RunBusy((link + "/new/").c_str()));
    UnlockRun(other);
    EXPECT_FALSE(RunBusy((link + "/new").c_str()));

    // Two levels made after the lock was taken.
    other = HoldAsOther(Destination + "/a/b");
    MakeDirs(Destination + "/a/b");
    EXPECT_TRUE(RunBusy((link + "/a/b").c_str()));
    EXPECT_FALSE(RunBusy((link + "/a").c_str()));
    UnlockRun(other);
}

} // namespace
