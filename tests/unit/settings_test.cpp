// Loading kvet.ini: defaults, unscrambling and everything derived.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "common/unrar_api.h"
#include "startup/settings.h"
#include "startup/startup.h"
#include "startup/unrar_binding.h"
#include "tests/unit/test_support.h"

namespace {

std::string Scrambled(unsigned char shift, const std::string &plain)
{
    std::string out;
    for (unsigned char c : plain)
        out += (char)(unsigned char)(c + shift);
    return out;
}

class Settings : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Sep = std::string(1, PATH_SEPARATOR);

    void Load(const std::string &sourceDir, const std::string *ini)
    {
        ASSERT_TRUE(CopyText(SourceDir, sizeof SourceDir, sourceDir.c_str()));
        ASSERT_TRUE(JoinPath(SettingsPath, sizeof SettingsPath, Dir.Path.c_str(), SETTINGS_FILE_NAME));
        if (ini)
            WriteFile(SettingsPath, *ini);
        char error[256] = "";
        ASSERT_TRUE(LoadSettings(error, sizeof error)) << error;
    }
};

TEST_F(Settings, NoFileGivesTheDefaults)
{
    Load("/rel", NULL);
    const SetupSettingsRecord &s = SetupSettings;
    EXPECT_STREQ(s.DestinationPath, "");
    EXPECT_STREQ(s.ReleaseName, "");
    EXPECT_STREQ(s.ArchiveName, "");
    EXPECT_EQ(std::string(s.NfoPath), "/rel" + Sep + "Mirvel.nfo");
    EXPECT_STREQ(s.RegistryCommand, "");
    EXPECT_STREQ(s.MusicPath, "");
    EXPECT_EQ(s.NeededMegabytes, 0);
    EXPECT_EQ(s.ExpectedFileCount, 0);
    EXPECT_STREQ(s.WindowTitle, "Corvanta [  ]");
    EXPECT_STREQ(StatusText, "Ok");
}

TEST_F(Settings, UnscramblesEveryTextKeyWithItsShift)
{
    std::string ini = "[KVET]\r\nDefaultDestination=" + Scrambled(7, "C:\\Games\\Demo") +
                      "\r\nName=" + Scrambled(11, "Demo Release") +
                      "\r\nRARFile=" + Scrambled(13, "demo.part1.rar") +
                      "\r\nNFOFile=" + Scrambled(17, "demo.nfo") +
                      "\r\nREGFile=" + Scrambled(19, "demo reg.reg") +
                      "\r\nMIDIFile=" + Scrambled(23, "tune.mid") +
                      "\r\nFreeDiskSpace=12\r\nFiles=345\r\n";
    Load("/rel dir", &ini);
    const SetupSettingsRecord &s = SetupSettings;
    EXPECT_STREQ(s.DestinationPath, "C:\\Games\\Demo");
    EXPECT_STREQ(s.ReleaseName, "Demo Release");
    EXPECT_STREQ(s.ArchiveName, "demo.part1.rar");
    EXPECT_EQ(std::string(s.NfoPath), "/rel dir" + Sep + "demo.nfo");
    EXPECT_EQ(std::string(s.MusicPath), "/rel dir" + Sep + "tune.mid");
    // The editor is named by the platform; the file's path is quoted.
    EXPECT_EQ(std::string(s.RegistryCommand), "regedit \"/rel dir" + Sep + "demo reg.reg\"");
    EXPECT_EQ(s.NeededMegabytes, 12);
    EXPECT_EQ(s.ExpectedFileCount, 345);
    EXPECT_STREQ(s.WindowTitle, "Corvanta [ Demo Release ]");
}

TEST_F(Settings, EmptyKeysAndTheReleaseNotesDefault)
{
    std::string ini = "[KVET]\nName=\nNFOFile=\nREGFile=\nMIDIFile=\n";
    Load("/rel", &ini);
    // An empty NFOFile is not the default: the path ends in a lone separator.
    EXPECT_EQ(std::string(SetupSettings.NfoPath), "/rel" + Sep);
    EXPECT_STREQ(SetupSettings.RegistryCommand, "");
    EXPECT_STREQ(SetupSettings.MusicPath, "");
}

TEST_F(Settings, StoredByteEqualToTheShiftEndsTheValue)
{
    std::string ini = "[KVET]\nName=" + Scrambled(11, "ab") + "\x0b" + Scrambled(11, "cd") + "\n";
    Load("/rel", &ini);
    EXPECT_STREQ(SetupSettings.ReleaseName, "ab");
    char buffer[128] = "\x0b";
    EXPECT_EQ(UnscrambleValue(11, buffer, sizeof buffer), 0u);
}

TEST_F(Settings, DriveRootSourceDirJoinsWithOneSeparator)
{
    Load("C:", NULL);
    EXPECT_EQ(std::string(SetupSettings.NfoPath), "C:" + Sep + "Mirvel.nfo");
}

TEST_F(Settings, LongValuesAreCutToTheirBuffersButJoinedPathsHeldWhole)
{
    std::string longName(200, 'n');
    std::string ini = "[KVET]\nName=" + Scrambled(11, longName) + "\nNFOFile=" +
                      Scrambled(17, std::string(127, 'f')) + "\nRARFile=" +
                      Scrambled(13, std::string(80, 'r')) + "\n";
    std::string source(127, 's');
    Load("/" + source.substr(1), &ini);
    EXPECT_EQ(std::string(SetupSettings.ReleaseName), std::string(127, 'n'));
    EXPECT_EQ(std::string(SetupSettings.ArchiveName), std::string(63, 'r'));
    EXPECT_EQ(std::string(SetupSettings.NfoPath), "/" + source.substr(1) + Sep + std::string(127, 'f'));
    EXPECT_EQ(std::string(SetupSettings.WindowTitle), "Corvanta [ " + std::string(127, 'n') + " ]");
}

TEST(Scrambling, RoundTripsEveryByte)
{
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
        EXPECT_EQ(UnscrambleValue(shift, buffer, sizeof buffer), storable);
        EXPECT_EQ(memcmp(buffer, plain, storable), 0);
    }
}

} // namespace

namespace {

// The start of the program up to the window, and the library binding.
class Startup : public ::testing::Test {
protected:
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
    EXPECT_EQ(std::string(SourceDir), Dir.Path);
    EXPECT_EQ(std::string(SettingsPath), Dir.Path + "/kvet.ini");
    EXPECT_EQ(std::string(LogPath), Dir.Path + "/Install.log");
    // The root keeps its separator rather than becoming empty.
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(PrepareStartup(error, sizeof error)) << error;
    EXPECT_STREQ(SourceDir, "/");
}

TEST_F(Startup, RefusesADirectoryLongerThanSourceDirHolds)
{
    std::string deep = Dir.Path;
    while (deep.size() < 140)
        deep += "/" + std::string(20, 'd');
    MakeDirs(deep);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    char error[512] = "";
    EXPECT_FALSE(PrepareStartup(error, sizeof error));
    EXPECT_NE(std::string(error).find("too long"), std::string::npos) << error;
}

TEST(Binding, MissingLibraryOrEntryPointIsACriticalError)
{
    char error[256] = "";
    EXPECT_FALSE(BindExtractionLibrary("libkvet-no-such-library.so", error, sizeof error));
    EXPECT_STREQ(error, "Cannot found Unrar.dll");
    // A library that loads but is not the unrar library.
    EXPECT_FALSE(BindExtractionLibrary("libc.so.6", error, sizeof error));
    EXPECT_NE(std::string(error).find("RAROpenArchive"), std::string::npos) << error;
    EXPECT_EQ(Unrar.Module, nullptr);
    EXPECT_EQ(Unrar.OpenArchive, nullptr);
}

} // namespace
