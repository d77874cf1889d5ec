// Loading kvet.ini: defaults, unscrambling and everything derived.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>

#include "common/formats.h"
#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "common/unrar_api.h"
#include "install/host.h"
#include "startup/settings.h"
#include "startup/startup.h"
#include "startup/unrar_binding.h"
#include "tests/unit/test_support.h"

namespace {

// Adds shift to each byte, wrapping modulo 256 through the unsigned char cast. For example shift
// 11 turns 'a' (97) into 108, which is 'l'.
std::string Scrambled(unsigned char shift, const std::string &plain)
{
    std::string out;
    for (unsigned char c : plain)
        out += (char)(unsigned char)(c + shift);
    return out;
}

// Each test gets a fresh scratch folder for kvet.ini. Sep is the platform's path separator, so
// expected paths match on any build.
class Settings : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Sep = std::string(1, PATH_SEPARATOR);

    // Load fails the test and prints the loader's message. TryLoad hands that message back for the
    // tests that expect a refusal.
    void Load(const std::string &sourceDir, const std::string *ini)
    {
        std::string error;
        ASSERT_TRUE(TryLoad(sourceDir, ini, &error)) << error;
    }

    bool TryLoad(const std::string &sourceDir, const std::string *ini, std::string *error)
    {
        // SourceDir and SettingsPath are globals that LoadSettings reads, so both are set before
        // each load. SourceDir is the release directory that file values are joined to, while the
        // ini itself lives in the scratch folder.
        EXPECT_TRUE(CopyText(SourceDir, sizeof SourceDir, sourceDir.c_str()));
        EXPECT_TRUE(JoinPath(SettingsPath, sizeof SettingsPath, Dir.Path.c_str(), SETTINGS_FILE_NAME));
        // A null ini writes no file, which is how the defaults test loads with no kvet.ini at all.
        if (ini)
            WriteFile(SettingsPath, *ini);
        // The size main_win.cpp gives.
        char text[2 * 260] = "";
        // LoadSettings returns nonzero on success and otherwise fills text with its message. text
        // starts empty, so whatever the loader leaves there becomes error.
        bool loaded = LoadSettings(text, sizeof text) != 0;
        *error = text;
        return loaded;
    }

    // The critical error that start-up shows for this kvet.ini, "" when it loads.
    std::string Refusal(const std::string &ini)
    {
        // Loads with "/rel" as the release directory, so accepted file values resolve below
        // "/rel".
        std::string error;
        if (TryLoad("/rel", &ini, &error))
            return "";
        // A refusal must carry a message, or start-up would show the user nothing.
        EXPECT_NE(error, "") << ini;
        return error;
    }
};

// The line a packager writes for a text key: the plain value scrambled.
std::string TextLine(const char *key, const std::string &plain)
{
    // Looks up the key's shift in the loader's own table, so the test scrambles with the same
    // shift the loader unscrambles with. An unknown key fails the test and yields an empty line.
    for (const SettingsTextKeyInfo &info : SettingsTextKeys)
        if (std::string(info.Key) == key)
            return std::string(key) + "=" + Scrambled(info.Shift, plain) + "\n";
    ADD_FAILURE() << "no text key " << key;
    return "";
}

TEST_F(Settings, NoFileGivesTheDefaults)
{
    // With no file, every text value is empty and both numbers are 0, yet the release notes path
    // falls back to a default name joined to SourceDir.
    Load("/rel", NULL);
    const SetupSettingsRecord &s = SetupSettings;
    EXPECT_STREQ(s.DestinationPath, "");
    EXPECT_STREQ(s.ReleaseName, "");
    EXPECT_STREQ(s.ArchiveName, "");
    EXPECT_EQ(std::string(s.NfoPath), "/rel" + Sep + "Mirvel.nfo");
    EXPECT_STREQ(s.RegistryFile, "");
    EXPECT_STREQ(s.RegistryCommand, "");
    EXPECT_STREQ(s.MusicPath, "");
    EXPECT_EQ(s.NeededMegabytes, 0);
    EXPECT_EQ(s.ExpectedFileCount, 0);
    EXPECT_STREQ(s.WindowTitle, "Corvanta [  ]");
    // What the window's status starts with once the settings loaded.
    EXPECT_STREQ(READY_MESSAGE, "Ok");
}

TEST_F(Settings, UnscramblesEveryTextKeyWithItsShift)
{
    // Each key has its own shift: 7, 11, 13, 17, 19 and 23 in the order listed. The numbers are
    // written plain, and the lines end in CRLF.
    std::string ini = "[KVET]\r\nDefaultDestination=" + Scrambled(7, "C:\\Games\\Demo") +
                      "\r\nName=" + Scrambled(11, "Demo Release") +
                      "\r\nRARFile=" + Scrambled(13, "demo.part1.rar") +
                      "\r\nNFOFile=" + Scrambled(17, "demo.nfo") +
                      "\r\nREGFile=" + Scrambled(19, "demo reg.reg") +
                      "\r\nMIDIFile=" + Scrambled(23, "tune.mid") +
                      "\r\nFreeDiskSpace=12\r\nFiles=345\r\n";
    // SourceDir holds a blank, so the registry command below must quote the file's path.
    Load("/rel dir", &ini);
    const SetupSettingsRecord &s = SetupSettings;
    EXPECT_STREQ(s.DestinationPath, "C:\\Games\\Demo");
    EXPECT_STREQ(s.ReleaseName, "Demo Release");
    EXPECT_STREQ(s.ArchiveName, "demo.part1.rar");
    EXPECT_EQ(std::string(s.NfoPath), "/rel dir" + Sep + "demo.nfo");
    EXPECT_EQ(std::string(s.MusicPath), "/rel dir" + Sep + "tune.mid");
    // The editor is named by the platform; the file's path is quoted.
    EXPECT_EQ(std::string(s.RegistryFile), "/rel dir" + Sep + "demo reg.reg");
    // The command is built from the joined RegistryFile path, not read from the ini.
    EXPECT_EQ(std::string(s.RegistryCommand), "reg import \"/rel dir" + Sep + "demo reg.reg\"");
    EXPECT_EQ(s.NeededMegabytes, 12);
    EXPECT_EQ(s.ExpectedFileCount, 345);
    // The title frames the release name; with an empty name, as in the defaults test, both blanks
    // stay.
    EXPECT_STREQ(s.WindowTitle, "Corvanta [ Demo Release ]");
}

TEST_F(Settings, EmptyKeysAndTheReleaseNotesDefault)
{
    std::string ini = "[KVET]\nName=\nNFOFile=\nREGFile=\nMIDIFile=\n";
    Load("/rel", &ini);
    // An empty NFOFile is not the default: the path ends in a lone separator.
    EXPECT_EQ(std::string(SetupSettings.NfoPath), "/rel" + Sep);
    // An empty REGFile or MIDIFile gives no command and no music path, unlike NFOFile, which is
    // joined even when empty.
    EXPECT_STREQ(SetupSettings.RegistryCommand, "");
    EXPECT_STREQ(SetupSettings.MusicPath, "");
}

TEST_F(Settings, StoredByteEqualToTheShiftEndsTheValue)
{
    // With shift 11 the stored byte 0x0b unscrambles to zero and ends the C string, so "cd" after
    // it is dropped and the name is "ab".
    std::string ini = "[KVET]\nName=" + Scrambled(11, "ab") + "\x0b" + Scrambled(11, "cd") + "\n";
    Load("/rel", &ini);
    EXPECT_STREQ(SetupSettings.ReleaseName, "ab");
    char buffer[128] = "\x0b";
    // A buffer that starts with the shift byte unscrambles to an empty value, and the returned 0
    // is its length.
    EXPECT_EQ(UnscrambleValue(11, buffer, sizeof buffer), 0u);
}

TEST_F(Settings, DriveRootSourceDirJoinsWithOneSeparator)
{
    // "C:" has no trailing separator, so one separator is put between it and the default name.
    Load("C:", NULL);
    EXPECT_EQ(std::string(SetupSettings.NfoPath), "C:" + Sep + "Mirvel.nfo");
}

TEST_F(Settings, ValuesAsLongAsTheirBuffersHoldAreReadWholeAndJoinedWhole)
{
    // 127 and 63 characters are the limits the refusal test below cites, so each value fills its
    // buffer with room left for the terminator.
    std::string ini = "[KVET]\nName=" + Scrambled(11, std::string(127, 'n')) + "\nNFOFile=" +
                      Scrambled(17, std::string(127, 'f')) +
                      // Quoted: the platform's reader would drop the last character.
                      "\nRARFile=\"" + Scrambled(13, std::string(63, 'r')) + "\"\n";
    // SourceDir is "/" plus 126 's', 127 characters in all, so NfoPath must hold 127 + 1 + 127 =
    // 255 characters uncut.
    std::string source(127, 's');
    Load("/" + source.substr(1), &ini);
    EXPECT_EQ(std::string(SetupSettings.ReleaseName), std::string(127, 'n'));
    EXPECT_EQ(std::string(SetupSettings.ArchiveName), std::string(63, 'r'));
    EXPECT_EQ(std::string(SetupSettings.NfoPath), "/" + source.substr(1) + Sep + std::string(127, 'f'));
    // The title holds the full 127-character name plus its frame, so its buffer is larger than the
    // name's.
    EXPECT_EQ(std::string(SetupSettings.WindowTitle), "Corvanta [ " + std::string(127, 'n') + " ]");
}

TEST_F(Settings, ATextValueLongerThanItsBufferIsRefusedNotCut)
{
    // Limit is the longest value the key's buffer holds: 63 for RARFile and 127 for the others.
    // Length is reported as written, even 4000.
    const struct {
        const char *Key;
        size_t Length;
        size_t Limit;
    } rows[] = {
        {"DefaultDestination", 128, 127},
        {"Name", 200, 127},
        {"RARFile", 64, 63},
        {"RARFile", 70, 63},
        {"NFOFile", 128, 127},
        {"REGFile", 4000, 127},
        {"MIDIFile", 128, 127},
    };
    for (const auto &row : rows) {
        // Each value is one character repeated and scrambled with the key's own shift, so only its
        // length can cause the refusal.
        std::string error = Refusal("[KVET]\n" + TextLine(row.Key, std::string(row.Length, 'v')));
        EXPECT_EQ(error, "The value of \"" + std::string(row.Key) + "\" in kvet.ini is " +
                             std::to_string(row.Length) + " characters long; at most " +
                             std::to_string(row.Limit) + " are allowed");
    }
    // The length is the unscrambled one: a byte that unscrambles to zero
    // ends the value.
    std::string ended = Scrambled(23, "tune.mid") + "\x17" + Scrambled(23, std::string(200, 'x'));
    // 0x17 is shift 23 stored, so unscrambling stops after "tune.mid". The 200 'x' bytes after it
    // never count toward the MIDIFile limit.
    EXPECT_EQ(Refusal("[KVET]\nMIDIFile=" + ended + "\n"), "");
    EXPECT_EQ(std::string(SetupSettings.MusicPath), "/rel" + Sep + "tune.mid");
}

TEST_F(Settings, FileValuesMustNamePlainRelativePathsInTheRelease)
{
    // Each refused value expects the reason the loader names in parentheses. The same rows are
    // tried for all four file keys.
    const struct {
        const char *Value;
        const char *Reason;
    } refused[] = {
        {"x.reg\" /s \"C:\\other.reg", "character Windows does not allow in names"},
        {"..\\x.nfo", "\"..\" in path"},
        {"sub/../../x", "\"..\" in path"},
        {"... \\x", "\"..\" in path"},
        {"C:\\boot.ini", "drive or stream name"},
        {"C:x", "drive or stream name"},
        {"x.nfo:stream", "drive or stream name"},
        {"\\x.reg", "absolute path"},
        {"/etc/passwd", "absolute path"},
        {"\\\\server\\share\\x", "absolute path"},
        {"sub\\", "empty path component"},
        {"CON", "device name Windows reserves"},
        {"sub\\nul.mid", "device name Windows reserves"},
        {"x.rar.", "trailing dot or blank, which Windows drops"},
        {"a\tb", "control character in name"},
    };
    for (const char *key : {"RARFile", "NFOFile", "REGFile", "MIDIFile"}) {
        for (const auto &row : refused) {
            EXPECT_EQ(Refusal("[KVET]\n" + TextLine(key, row.Value)),
                      "The value of \"" + std::string(key) +
                          "\" in kvet.ini must name a file inside the release directory: " +
                          row.Value + " (" + row.Reason + ")");
        }
        // Allowed are subfolders with either separator, a blank inside a name, a name that only
        // starts with "..", and an empty value.
        for (const char *allowed : {"sub\\x.dat", "sub/dir/x.dat", "x y.dat", "..x", ""})
            EXPECT_EQ(Refusal("[KVET]\n" + TextLine(key, allowed)), "") << key << "=" << allowed;
    }
    // The default release notes pass the same rule.
    EXPECT_EQ(Refusal("[KVET]\n"), "");
    // With no NFOFile key, the default name is joined to SourceDir and passes the check.
    EXPECT_EQ(std::string(SetupSettings.NfoPath), "/rel" + Sep + DEFAULT_NFO_NAME);
}

TEST_F(Settings, NumbersNegativeCountAsZeroAndOutside32BitsAreRefused)
{
    // Value is what the setting holds after loading. Negative numbers in range load as 0, hex,
    // binary and octal prefixes are read, quotes are stripped, and text after the digits is
    // ignored, as " 7 MB" gives 7.
    const struct {
        const char *Text;
        bool Refused;
        long Value;
    } rows[] = {
        {"12", false, 12},
        {"-5", false, 0},
        {"-0x10", false, 0},
        {"-2147483648", false, 0},
        {"2147483647", false, 2147483647},
        {"0x7fffffff", false, 2147483647},
        {"0b101", false, 5},
        {"0o17", false, 15},
        {"\"42\"", false, 42},
        {"  7 MB", false, 7},
        {"", false, 0},
        {"none", false, 0},
        // Read whole, not as the first 29 characters the platform reads.
        {"00000000000000000000000000000042", false, 42},
        {"2147483648", true, 0},
        {"0x80000000", true, 0},
        {"4294967296", true, 0}, // the platform's reader wraps it to 0
        {"4294967295", true, 0}, // and this to -1
        {"-2147483649", true, 0},
        {"99999999999999999999999999999999999999", true, 0},
    };
    for (const char *key : {"FreeDiskSpace", "Files"}) {
        for (const auto &row : rows) {
            std::string ini = "[KVET]\n" + std::string(key) + "=" + row.Text + "\n";
            std::string error = Refusal(ini);
            if (row.Refused) {
                EXPECT_EQ(error, "The value of \"" + std::string(key) +
                                     "\" in kvet.ini does not fit in 32 bits "
                                     "(-2147483648 to 2147483647)");
                continue;
            }
            ASSERT_EQ(error, "") << ini;
            // Files loads into ExpectedFileCount and FreeDiskSpace into NeededMegabytes.
            long loaded = std::string(key) == "Files" ? SetupSettings.ExpectedFileCount
                                                      : SetupSettings.NeededMegabytes;
            EXPECT_EQ(loaded, row.Value) << ini;
            // Where the platform reads the same text, the same number but for the sign.
            if (strlen(row.Text) < 30) {
                Profile profile;
                // The same ini text is parsed in memory by the profile reader, apart from
                // LoadSettings. Its negative results are clamped to 0 to match the loader.
                ASSERT_TRUE(ProfileParse(&profile, ini.data(), ini.size()));
                int platform = ProfileGetInt(&profile, "KVET", key, 0);
                ProfileFree(&profile);
                EXPECT_EQ(loaded, platform < 0 ? 0 : platform) << ini;
            }
        }
    }
}

TEST(Scrambling, RoundTripsEveryByte)
{
    // For each shift the text keys use, bytes 1 to 255 are scrambled in order: plain[k] holds byte
    // k + 1.
    for (unsigned char shift : {7, 11, 13, 17, 19, 23}) {
        char plain[256], stored[256];
        for (int i = 1; i < 256; i++)
            plain[i - 1] = (char)i;
        plain[255] = '\0';
        ScrambleValue(shift, plain, stored, sizeof stored);
        // Bytes that scramble to zero cannot be stored; stop before them.
        size_t storable = (size_t)(256 - shift - 1);
        stored[storable] = '\0';
        char buffer[256];
        memcpy(buffer, stored, sizeof buffer);
        // Unscrambling stops at the terminator and returns the length, which must equal storable,
        // and those bytes must match the plain ones.
        EXPECT_EQ(UnscrambleValue(shift, buffer, sizeof buffer), storable);
        EXPECT_EQ(memcmp(buffer, plain, storable), 0);
    }
}

} // namespace

namespace {

// The start of the program up to the window, and the library binding.
class Startup : public ::testing::Test {
protected:
    // Here saves the working directory so TearDown can restore it. The tests chdir because
    // PrepareStartup takes SourceDir from the current directory.
    ScratchDir Dir;
    char Here[4096];
    void SetUp() override { ASSERT_TRUE(getcwd(Here, sizeof Here)); }
    void TearDown() override { ASSERT_EQ(chdir(Here), 0); }
};

TEST_F(Startup, SourceDirIsTheCurrentDirectory)
{
    ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
    char error[512] = "";
    ASSERT_TRUE(PrepareStartup(error, sizeof error)) << error;
    // SettingsPath and ReleaseLogPath are joined to SourceDir, while LogPath is checked only for
    // its prefix under LOCALAPPDATA.
    EXPECT_EQ(std::string(SourceDir), Dir.Path);
    EXPECT_EQ(std::string(SettingsPath), Dir.Path + "/kvet.ini");
    EXPECT_EQ(std::string(ReleaseLogPath), Dir.Path + "/Install.log");
    // The record lives in the store, in the user's local data.
    EXPECT_EQ(std::string(LogPath).rfind(std::string(getenv("LOCALAPPDATA")) + "/KVET/installs/", 0), 0u);
    // The root keeps its separator rather than becoming empty.
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(PrepareStartup(error, sizeof error)) << error;
    // At the root, SourceDir is exactly "/".
    EXPECT_STREQ(SourceDir, "/");
}

TEST_F(Startup, RefusesADirectoryLongerThanSourceDirHolds)
{
    std::string deep = Dir.Path;
    // 20-character folders are nested until the path is at least 140 characters, longer than
    // SourceDir holds.
    while (deep.size() < 140)
        deep += "/" + std::string(20, 'd');
    MakeDirs(deep);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    char error[512] = "";
    // PrepareStartup refuses rather than cutting the path, and its message says the path is too
    // long.
    EXPECT_FALSE(PrepareStartup(error, sizeof error));
    EXPECT_NE(std::string(error).find("too long"), std::string::npos) << error;
}

TEST(Binding, MissingLibraryOrEntryPointIsACriticalError)
{
    char error[256] = "";
    // A library that cannot be loaded yields this fixed message text.
    EXPECT_FALSE(BindExtractionLibrary("libkvet-no-such-library.so", error, sizeof error));
    EXPECT_STREQ(error, "Cannot found Unrar.dll");
    // A library that loads but is not the unrar library.
    EXPECT_FALSE(BindExtractionLibrary("libc.so.6", error, sizeof error));
    EXPECT_NE(std::string(error).find("RAROpenArchive"), std::string::npos) << error;
    // After the failed bind the global Unrar binding keeps neither the module nor any entry point.
    EXPECT_EQ(Unrar.Module, nullptr);
    EXPECT_EQ(Unrar.OpenArchive, nullptr);
}

} // namespace
