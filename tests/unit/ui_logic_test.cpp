// The window's portable logic: free space, release-notes translation, the
// title bar's hot zones and the pacing of progress drawing.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "common/text.h"
#include "install/destination.h"
#include "install/free_space.h"
#include "platform/folders.h"
#include "ui/nfo_text.h"
#include "ui/progress_pacing.h"
#include "tests/unit/test_support.h"
#include "ui/title_zones.h"

namespace {

TEST(FreeSpace, FormsTheProductIn64Bits)
{
    EXPECT_EQ(FreeMegabytesFromGeometry(8, 512, 1000000), 4096);      // 4,096,000,000 bytes
    EXPECT_EQ(FreeMegabytesFromGeometry(64, 65536, 4000000000ul), 0x7fffffffL); // saturates
    EXPECT_EQ(FreeMegabytesFromGeometry(64, 4096, 4000000000ul), 1048576000L); // past 32 bits
    EXPECT_EQ(FreeMegabytesFromGeometry(1, 999999, 1), 0);             // rounds down
    EXPECT_EQ(FreeMegabytesFromGeometry(1, 1000000, 1), 1);
    EXPECT_EQ(ComputeFreeMegabytes("/no/such/root"), 0);
    EXPECT_GT(ComputeFreeMegabytes("/"), 0);
}

TEST(FreeSpace, FromBytes)
{
    EXPECT_EQ(FreeMegabytesFromBytes(999999), 0);
    EXPECT_EQ(FreeMegabytesFromBytes(5000000000ULL), 5000);
    EXPECT_EQ(FreeMegabytesFromBytes(~0ULL), 0x7fffffffL); // saturates
}

// The folder is full by then (NormalizeDestination), so its own start
// names the drive or share.
TEST(FreeSpace, DriveRoots)
{
    struct {
        const char *Folder, *Root;
    } cases[] = {
        {"C:\\Games", "C:\\"},
        {"D:\\", "D:\\"},
        {"\\\\server\\share\\Games\\X", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"//server/share/Games", "//server/share\\"},
        // No server or no share: nothing to measure.
        {"\\\\server", ""},
        {"\\\\server\\", ""},
        {"\\\\\\share", ""},
    };
    for (const auto &c : cases) {
        char root[DRIVE_ROOT_SIZE];
        DestinationDriveRoot(c.Folder, root);
        EXPECT_STREQ(root, c.Root) << c.Folder;
    }
    char path[16] = "C:\\";
    EXPECT_TRUE(DropTrailingBackslash(path));
    EXPECT_STREQ(path, "C:");
    EXPECT_FALSE(DropTrailingBackslash(path));
}

// The one check the window and the run without a window make: the folder
// made full, measured, and refused when protected, then when short of room.
TEST(Destination, OneCheckForEveryFrontEnd)
{
    ScratchDir dir;
    ProtectedFolder home = {};
    ASSERT_TRUE(CopyText(home.Path, sizeof home.Path, (dir / "home").c_str()));
    home.What = "the user's profile folder";
    PlatformSetProtectedFolders(&home, 1);
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(dir.Path.c_str()), 0);
    const struct {
        const char *Typed;
        long Needed;
        DestinationResult Normalized;
        DestinationVerdict Verdict;
        std::string Folder, Text;
    } rows[] = {
        {"game/", 0, DESTINATION_OK, DESTINATION_USABLE, dir / "game", "Ok"},
        {" . /", 0, DESTINATION_EMPTY, DESTINATION_NO_FOLDER, "", "Choose a destination folder"},
        {"home", 0, DESTINATION_OK, DESTINATION_PROTECTED, dir / "home",
         "Choose a folder of its own: " + (dir / "home") + " cannot be uninstalled safely"},
        {"game", 0x7fffffffL, DESTINATION_OK, DESTINATION_NO_SPACE, dir / "game",
         "Not enough space on drive /:"},
    };
    for (const auto &row : rows) {
        DestinationCheck check;
        CheckDestination(row.Typed, row.Needed, &check);
        EXPECT_EQ(check.Normalized, row.Normalized) << row.Typed;
        EXPECT_EQ(check.Verdict, row.Verdict) << row.Typed;
        EXPECT_EQ(check.Folder, row.Folder) << row.Typed;
        EXPECT_EQ(check.Text, row.Text) << row.Typed;
    }
    DestinationCheck check;
    CheckDestination(std::string(300, 'x').c_str(), 0, &check);
    EXPECT_EQ(check.Verdict, DESTINATION_NO_FOLDER);
    EXPECT_STREQ(check.Text, "The destination path is too long");
    ASSERT_EQ(chdir(here), 0);
    PlatformSetProtectedFolders(NULL, 0);
}

TEST(FreeSpace, Messages)
{
    char text[300];
    NotEnoughSpaceMessage("C:\\", text, sizeof text);
    EXPECT_STREQ(text, "Not enough space on drive C:");
    NotEnoughSpaceMessage("\\\\server\\share\\", text, sizeof text);
    EXPECT_STREQ(text, "Not enough space on \\\\server\\share\\");
}

TEST(NfoText, TranslatesSingleLinePiecesOnly)
{
    for (int c = 0; c < 256; c++) {
        unsigned char expected = (unsigned char)c;
        if (c == 179 || c == 180 || c == 195)
            expected = '|';
        if (c == 191 || c == 192 || c == 193 || c == 194 || c == 196 || c == 217 || c == 218)
            expected = '-';
        EXPECT_EQ(TranslateNfoByte((unsigned char)c), expected) << c;
    }
    std::string text = "\xda\xc4\xbf\n\xb3\xc5\xb3\n\xc9\xcd\xbb";
    TranslateNfoText(&text[0], text.size());
    EXPECT_EQ(text, "---\n|\xc5|\n\xc9\xcd\xbb");
}

// At the picture's own width (605 pixels, here from x 3 to 608 inside a
// window whose outer right edge is 611) the zones start at right - 19,
// right - 35 and right - 51. Stretched, each button keeps its share of the
// drawn bar: at 1008 pixels a button is 26.7 pixels wide.
TEST(TitleZones, FollowTheBarAsDrawn)
{
    const struct {
        long X, BarLeft, BarWidth;
        TitleZone Zone;
    } cases[] = {
        {610, 3, 605, TITLE_CLOSE},     {592, 3, 605, TITLE_CLOSE},
        {591, 3, 605, TITLE_MINIMISE},  {576, 3, 605, TITLE_MINIMISE},
        {575, 3, 605, TITLE_ABOUT},     {560, 3, 605, TITLE_ABOUT},
        {559, 3, 605, TITLE_DRAG},      {3, 3, 605, TITLE_DRAG},
        {0, 3, 605, TITLE_DRAG},
        // 1008 pixels from x 100: the picture's pixel 589 is drawn from
        // 100 + 589 * 1008 / 605 = 1081.3, pixel 573 from 1054.7, 557 from
        // 1028.02.
        {1107, 100, 1008, TITLE_CLOSE}, {1082, 100, 1008, TITLE_CLOSE},
        {1081, 100, 1008, TITLE_MINIMISE}, {1055, 100, 1008, TITLE_MINIMISE},
        {1054, 100, 1008, TITLE_ABOUT}, {1029, 100, 1008, TITLE_ABOUT},
        {1028, 100, 1008, TITLE_DRAG},  {1010, 100, 1008, TITLE_DRAG},
        {5, 0, 0, TITLE_DRAG},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TitleZoneAt(c.X, c.BarLeft, c.BarWidth), c.Zone)
            << c.X << " on a bar of " << c.BarWidth << " from " << c.BarLeft;
}

TEST(ProgressPacing, DrawsWidthChangesOncePerRefreshAndAFewTimesASecond)
{
    ProgressPacing pacing;
    ProgressPacingReset(&pacing);
    // 20,000 files in 4 s on a 300-pixel bar (one step every 0.2 ms): the
    // width changes 300 times, drawn at most once per refresh.
    int drawn = 0;
    for (long i = 1; i <= 20000; i++)
        drawn += ProgressStepShows(&pacing, i, 20000, 300, (unsigned long)(i / 5));
    EXPECT_EQ(drawn, 4000 / PROGRESS_REFRESH_MS + 1);
    // Slow steps: every change of width is drawn when it happens.
    ProgressPacingReset(&pacing);
    drawn = 0;
    for (long i = 1; i <= 10; i++)
        drawn += ProgressStepShows(&pacing, i, 10, 300, (unsigned long)(i * PROGRESS_REFRESH_MS));
    EXPECT_EQ(drawn, 10);

    struct Step {
        long Position;
        unsigned long At;
        bool Drawn;
    } steps[] = {
        {1, 1000, true},                                // the first step
        {1, 1000 + PROGRESS_REFRESH_MS, false},         // same width, within a frame
        {2, 1000 + PROGRESS_REFRESH_MS - 1, false},     // new width, within a refresh
        {2, 1000 + PROGRESS_REFRESH_MS, true},          // new width, a refresh later
        {2, 1000 + PROGRESS_REFRESH_MS + PROGRESS_FRAME_MS, true}, // same width, a frame later
    };
    ProgressPacingReset(&pacing);
    for (const auto &s : steps)
        EXPECT_EQ(ProgressStepShows(&pacing, s.Position, 10, 300, s.At) != 0, s.Drawn)
            << s.Position << " at " << s.At;
    EXPECT_EQ(ProgressPixels(5, 10, 300), 150);
    EXPECT_EQ(ProgressPixels(50, 10, 300), 300);
    EXPECT_EQ(ProgressPixels(1, 0, 300), 0);
}

TEST(ProgressPacing, TheRangeTakesTheWholeCount)
{
    // 65,536 files once gave a range of 0 through a 16-bit bound.
    const struct {
        long Expected, RangeMax;
    } rows[] = {{0, 0}, {-5, 0}, {65535, 65535}, {65536, 65536}, {70000, 70000}};
    for (const auto &row : rows)
        EXPECT_EQ(ProgressRangeMax(row.Expected), row.RangeMax) << row.Expected;
    EXPECT_EQ(ProgressPixels(35000, ProgressRangeMax(70000), 300), 150);
}


TEST(Separators, TheLastWholeCharacterDecides)
{
    // 0x95 0x5C is one character in code page 932 that ends in the byte of
    // a backslash.
    const struct {
        const char *Text;
        bool Code932, Trailing;
    } rows[] = {
        {"C:\\Games\\", false, true},
        {"C:\\Games", false, false},
        {"C:\\\x95\x5c", true, false},
        {"C:\\\x95\x5c\\", true, true},
        {"C:\\\x95\x5c", false, true}, // a single-byte page sees a backslash
        {"", false, false},
    };
    for (const auto &row : rows) {
        std::string text = row.Text;
        char *found = TrailingSeparator(&text[0], '\\', row.Code932 ? IsLeadByte932 : NULL);
        EXPECT_EQ(found != NULL, row.Trailing) << row.Text;
    }
}

TEST(Destination, IsWhatTheUserMeant)
{
    const char *current = getcwd(NULL, 0);
    const std::string here = current;
    free((void *)current);
    const struct {
        const char *Typed;
        DestinationResult Result;
        std::string Full;
    } rows[] = {
        {"/games/demo", DESTINATION_OK, "/games/demo"},
        {"/games/demo ", DESTINATION_OK, "/games/demo"},   // the library drops the blank
        {"/games. /demo.. /x", DESTINATION_OK, "/games/demo/x"},
        {"/games/demo/", DESTINATION_OK, "/games/demo"},
        {"/games/ /demo", DESTINATION_OK, "/games/demo"},
        {"/games/../demo", DESTINATION_OK, "/games/../demo"}, // dots that mean folders stay
        {"relative/dir", DESTINATION_OK, here + "/relative/dir"},
        {"C:", DESTINATION_OK, here + "/C:\\"}, // the drive's root, not its current folder
        {"", DESTINATION_EMPTY, ""},
        {"   ", DESTINATION_EMPTY, ""},
        {" / . /", DESTINATION_EMPTY, ""},
        {"/", DESTINATION_EMPTY, ""},
    };
    for (const auto &row : rows) {
        char out[260] = "unchanged";
        EXPECT_EQ(NormalizeDestination(row.Typed, out, sizeof out, NULL), row.Result)
            << "\"" << row.Typed << "\"";
        if (row.Result == DESTINATION_OK) {
            EXPECT_EQ(std::string(out), row.Full) << "\"" << row.Typed << "\"";
        }
    }
    std::string tooLong = "/" + std::string(300, 'x');
    char out[260];
    EXPECT_EQ(NormalizeDestination(tooLong.c_str(), out, sizeof out, NULL), DESTINATION_TOO_LONG);
}

} // namespace
