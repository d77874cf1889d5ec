// The packager, run as a program: a release read back the way the installer
// reads it, the values and content it must refuse, and the failures that
// must never leave a half-made release behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/formats.h"
#include "common/profile.h"
#include "common/unrar_api.h"
#include "common/version.h"
#include "startup/settings.h"
#include "tests/unit/test_support.h"

namespace {

// Incompressible but repeatable bytes, so that volume counts are stable.
std::string NoiseBytes(size_t size, unsigned seed)
{
    // Starts from a string of zero bytes and fills each one from a multiplicative step of the
    // state, so one seed always yields the same bytes and different seeds yield different streams.
    std::string data(size, '\0');
    // The seed is spread by a multiplier and offset by one, so seed 0 still gives a non-zero
    // starting state.
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; i++) {
        state = state * 1103515245u + 12345u;
        // Keeps bits 23 to 30 of the state rather than the low bits, which repeat over short
        // periods in a step of this kind.
        data[i] = (char)(state >> 23);
    }
    return data;
}

// A relative path of exactly `length` characters, two components deep.
std::string PathOfLength(size_t length)
{
    // 200 'd' characters, a slash, then the remainder as 'f', so the length must be at least 201;
    // for 260 that is 200 + 1 + 59 = 260.
    return std::string(200, 'd') + "/" + std::string(length - 201, 'f');
}

// Keeps whether the key line exists apart from its value, since an absent key and a present but
// empty one both read back as "".
struct ReadBack {
    std::string Value;
    bool Present;
};

// A text value as the installer gets it: its reader, its buffer, unscrambled.
ReadBack ReadSetting(const std::string &ini, const char *key, unsigned char shift, size_t size)
{
    Profile profile;
    // Here ini is the path of the settings file, loaded from disk as the installer would load it.
    ProfileLoad(&profile, ini.c_str());
    // Presence is looked up on its own, because ProfileGetString falls back to "" and cannot tell
    // a missing key from an empty one.
    bool present = ProfileFindKey(&profile, SETTINGS_SECTION, key) != NULL;
    std::vector<char> buffer(size, '\0');
    // The buffer size matches the installer's, so any value the reader would cut to fit is cut
    // here too.
    ProfileGetString(&profile, SETTINGS_SECTION, key, "", buffer.data(), (unsigned)size);
    ProfileFree(&profile);
    // Only the returned length is kept, so the text stops where the unscrambled value ends, not at
    // the buffer's end.
    size_t length = UnscrambleValue(shift, buffer.data(), size);
    return {std::string(buffer.data(), length), present};
}

int ReadNumber(const std::string &ini, const char *key)
{
    Profile profile;
    ProfileLoad(&profile, ini.c_str());
    // -1 comes back when the key is absent; the raw-setting test shows a value that is not a
    // number reads as 0.
    int value = ProfileGetInt(&profile, SETTINGS_SECTION, key, -1);
    ProfileFree(&profile);
    return value;
}

// Reset by ListSet before each walk and read back when it ends; the callback has no other place to
// count into.
int VolumesReached;

int CALLBACK CountVolume(char *, int mode)
{
    // For any other request, such as a volume the library cannot find, returning 0 makes the
    // library stop instead of waiting for a volume.
    if (mode != RAR_VOL_NOTIFY)
        return 0;
    VolumesReached++;
    return 1;
}

struct SetListing {
    // ListSet sorts these so that they can be compared directly with ListTree of the content
    // folder.
    std::vector<std::string> Entries; // "dir/" for directories, sorted
    int Files;
    // Starts at 1 for the volume opened first; each volume change the callback sees adds one.
    int Volumes;
    int Failure; // the first non-zero library result, 0 when none
};

// Walks the set through the unrar library as the installer does, testing
// every entry instead of writing it.
SetListing ListSet(const std::string &firstVolume)
{
    BindRealLibrary();
    // Entries empty, no files, one volume, no failure.
    SetListing listing = {{}, 0, 1, 0};
    // A writable, NUL-ended copy of the name, because ArcName is a non-const char pointer.
    std::vector<char> name(firstVolume.begin(), firstVolume.end());
    name.push_back('\0');
    RAROpenArchiveData open;
    memset(&open, 0, sizeof open);
    open.ArcName = name.data();
    open.OpenMode = RAR_OM_EXTRACT;
    HANDLE archive = Unrar.OpenArchive(&open);
    if (!archive || open.OpenResult != 0) {
        // A null handle with a zero OpenResult still counts as a failure, recorded as -1.
        listing.Failure = open.OpenResult ? (int)open.OpenResult : -1;
        return listing;
    }
    VolumesReached = 0;
    Unrar.SetChangeVolProc(archive, CountVolume);
    RARHeaderData header;
    memset(&header, 0, sizeof header);
    for (;;) {
        int result = Unrar.ReadHeader(archive, &header);
        if (result == ERAR_END_ARCHIVE)
            break;
        if (result == 0)
            result = Unrar.ProcessFile(archive, RAR_TEST, NULL, NULL);
        if (result != 0) {
            // Stops at the first bad header or entry, so the entries listed are those before it.
            listing.Failure = result;
            break;
        }
        bool directory = (header.Flags & RHDF_DIRECTORY) != 0;
        listing.Entries.push_back(std::string(header.FileName) + (directory ? "/" : ""));
        listing.Files += directory ? 0 : 1;
    }
    Unrar.CloseArchive(archive);
    // Added only after closing, once every volume change has been counted.
    listing.Volumes += VolumesReached;
    std::sort(listing.Entries.begin(), listing.Entries.end());
    return listing;
}

class KvetpackTest : public ::testing::Test {
protected:
    ScratchDir Scratch;
    // Content and Output both lie under the scratch folder; the determinism test points them at
    // other places.
    std::string Content = Scratch / "content";
    std::string Output = Scratch / "release";
    std::string Errors;

    void SetUp() override
    {
        MakeDirs(Content + "/data/maps/deep");
        MakeDirs(Content + "/empty");
        WriteFile(Content + "/readme.txt", "Read me.\r\n");
        WriteFile(Content + "/.hidden", "x");
        // Five files of 1,000,005 bytes in all: two units once rounded up,
        // one if cut or counted in binary megabytes.
        WriteFile(Content + "/data/music.bin", NoiseBytes(600000, 1));
        WriteFile(Content + "/data/maps/deep/level.bin", NoiseBytes(399990, 2));
        WriteFile(Content + "/data/maps/list.txt", "a\nb\n");
        WriteFile(Scratch / "notes.nfo", "\xc9\xcd\xbb\r\n\xc8\xcd\xbc\r\n");
        WriteFile(Scratch / "tune.mid", "MThd");
        WriteFile(Scratch / "demo.reg", "REGEDIT4\r\n");
    }

    // Runs the packager with the required options and more; returns its exit
    // status and keeps its error output.
    int Pack(const std::vector<std::string> &more, const std::string &name = "KVET Test",
             const std::string &destination = "C:\\Games\\X")
    {
        // Every argument is quoted for the shell, so names with blanks, quotes or high bytes reach
        // the packager unchanged.
        std::string command = Quote(KVETPACK_PATH) + " --quiet --content " + Quote(Content) +
                              " --name " + Quote(name) + " --destination " + Quote(destination) +
                              " --output " + Quote(Output);
        for (const std::string &argument : more)
            command += " " + Quote(argument);
        // Standard output is thrown away; error output goes to a file so that tests can look for
        // the words it must contain.
        int status = Shell(command + " >/dev/null 2>" + Quote(Scratch / "errors"));
        Errors = ReadFile(Scratch / "errors");
        return status;
    }

    // What lies at or beside the output's place: "release/" alone after a
    // success, nothing after a first release failed.
    std::vector<std::string> Leftovers()
    {
        std::vector<std::string> found;
        for (const std::string &entry : ListTree(Scratch.Path)) {
            // An entry is top level when it has no slash, or only the slash that marks a
            // directory.
            size_t slash = entry.find('/');
            bool topLevel = slash == std::string::npos || slash + 1 == entry.size();
            // Any top-level name beginning with "release" counts, so a temporary or backup folder
            // beside the output shows up as well as the output itself.
            if (topLevel && entry.compare(0, 7, "release") == 0)
                found.push_back(entry);
        }
        return found;
    }

    // A stand-in for rar: the shell body runs with rar's arguments, $ARC
    // being the archive path.
    std::string FakeRar(const std::string &name, const std::string &body)
    {
        std::string path = Scratch / name;
        // The loop stops at the first argument starting with '/', so $ARC is that argument; when
        // none has a slash in front, $ARC is the last argument.
        WriteFile(path, "#!/bin/sh\nfor a; do ARC=\"$a\"; case \"$a\" in /*) break;; esac; done\n" +
                            body + "\n");
        // The script must be executable for the packager to run it in place of rar.
        Shell("chmod +x " + Quote(path));
        return path;
    }
};

TEST_F(KvetpackTest, ReleaseReadsBackAsTheInstallerSeesIt)
{
    std::string installer = Scratch / "win";
    MakeDirs(installer);
    WriteFile(installer + "/kvet.exe", "MZ exe");
    WriteFile(installer + "/unrar.dll", "MZ dll");
    // With 400k volumes and about a megabyte of noise that will not compress, the set must span at
    // least three volumes.
    ASSERT_EQ(Pack({"--volume-size", "400k", "--nfo", Scratch / "notes.nfo", "--midi",
                    Scratch / "tune.mid", "--reg", Scratch / "demo.reg", "--installer", installer}),
              0)
        << Errors;

    std::string ini = Output + "/kvet.ini";
    EXPECT_EQ(ReadSetting(ini, "DefaultDestination", SettingsTextKeys[SETTING_DEFAULT_DESTINATION].Shift, 128).Value,
              "C:\\Games\\X");
    EXPECT_EQ(ReadSetting(ini, "Name", SettingsTextKeys[SETTING_NAME].Shift, 128).Value, "KVET Test");
    EXPECT_EQ(ReadSetting(ini, "NFOFile", SettingsTextKeys[SETTING_NFO_FILE].Shift, 128).Value, "notes.nfo");
    EXPECT_EQ(ReadSetting(ini, "MIDIFile", SettingsTextKeys[SETTING_MIDI_FILE].Shift, 128).Value, "tune.mid");
    EXPECT_EQ(ReadSetting(ini, "REGFile", SettingsTextKeys[SETTING_REG_FILE].Shift, 128).Value, "demo.reg");
    // Read with a 64-byte buffer, the installer's size for this key, and used below to open the
    // set.
    std::string first = ReadSetting(ini, "RARFile", SettingsTextKeys[SETTING_RAR_FILE].Shift, 64).Value;
    EXPECT_EQ(ReadNumber(ini, "Files"), 5);
    // 1,000,005 bytes counted in megabytes of 1,000,000 and rounded up gives 2.
    EXPECT_EQ(ReadNumber(ini, "FreeDiskSpace"), 2);
    // The stored text is not the plain text.
    EXPECT_EQ(ReadFile(ini).find("KVET Test"), std::string::npos);

    // Exactly the release's files, the optional ones unchanged.
    std::vector<std::string> files = ListTree(Output);
    std::vector<std::string> volumes;
    for (const std::string &file : files)
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".rar") == 0)
            volumes.push_back(file);
    EXPECT_GE(volumes.size(), 3u);
    // The six files besides the volumes are kvet.ini, notes.nfo, tune.mid, demo.reg, kvet.exe and
    // unrar.dll.
    EXPECT_EQ(files.size(), volumes.size() + 6);
    EXPECT_EQ(ReadFile(Output + "/notes.nfo"), ReadFile(Scratch / "notes.nfo"));
    EXPECT_EQ(ReadFile(Output + "/tune.mid"), "MThd");
    EXPECT_EQ(ReadFile(Output + "/demo.reg"), "REGEDIT4\r\n");
    EXPECT_EQ(ReadFile(Output + "/kvet.exe"), "MZ exe");
    EXPECT_EQ(ReadFile(Output + "/unrar.dll"), "MZ dll");

    ASSERT_FALSE(first.empty());
    SetListing listing = ListSet(Output + "/" + first);
    EXPECT_EQ(listing.Failure, 0);
    // The set must hold exactly the content tree, empty and hidden entries included, in the same
    // "dir/" form.
    EXPECT_EQ(listing.Entries, ListTree(Content));
    EXPECT_EQ(listing.Files, 5);
    // Every volume in the folder was reached by the walk that began at the first one.
    EXPECT_EQ(listing.Volumes, (int)volumes.size());
    EXPECT_TRUE(Leftovers() == std::vector<std::string>{"release/"});
}

TEST_F(KvetpackTest, OptionalValuesAreAbsentAndBoundaryValuesPass)
{
    // Each value sits just inside what the file can carry: 127 characters;
    // a blank that is not one once shifted; a quote at one end only. And an
    // entry name as long as the installer takes.
    std::string longName(127, 'n');
    // Put two components deep by PathOfLength, so the directory part must be made before the file.
    std::string longPath = PathOfLength(LONGEST_ENTRY_NAME);
    MakeDirs(Content + "/" + longPath.substr(0, longPath.find('/')));
    WriteFile(Content + "/" + longPath, "x");
    // Shifted by 7, the leading blank 0x20 is stored as 0x27, a single quote, and a quote at one
    // end only is not unquoted by the reader.
    ASSERT_EQ(Pack({"--archive", "plain"}, longName, " C:\\X"), 0) << Errors;
    std::string ini = Output + "/kvet.ini";
    EXPECT_EQ(ReadSetting(ini, "Name", SettingsTextKeys[SETTING_NAME].Shift, 128).Value, longName);
    EXPECT_EQ(ReadSetting(ini, "DefaultDestination", SettingsTextKeys[SETTING_DEFAULT_DESTINATION].Shift, 128).Value,
              " C:\\X");
    // The archive option gives the base name; with no volume size there is one plain .rar.
    EXPECT_EQ(ReadSetting(ini, "RARFile", SettingsTextKeys[SETTING_RAR_FILE].Shift, 64).Value, "plain.rar");
    for (const char *key : {"NFOFile", "REGFile", "MIDIFile"})
        EXPECT_FALSE(ReadSetting(ini, key, 0, 128).Present) << key;
    SetListing listing = ListSet(Output + "/plain.rar");
    EXPECT_EQ(listing.Volumes, 1);
    EXPECT_EQ(listing.Entries, ListTree(Content));
}

TEST_F(KvetpackTest, RawSettingsReplaceTheCheckedValuesUnchecked)
{
    // A "Name" the checked writer refuses (stored ending in a tab), a file
    // key with no file behind it, a number that is no number; the key
    // names in any case, as the reader matches them.
    ASSERT_EQ(Pack({"--raw-setting", "name=KVET\xfe", "--raw-setting", "NFOFile=..\\x.nfo",
                    "--raw-setting=files=many", "--archive", "raw"}),
              0)
        << Errors;
    std::string ini = Output + "/kvet.ini";
    std::string text = ReadFile(ini);
    const unsigned char shift = SettingsTextKeys[SETTING_NAME].Shift;
    std::string stored;
    // Each byte plus 11, wrapped by the unsigned char cast: 0xfe + 11 = 0x109, stored as 0x09, a
    // tab.
    for (unsigned char c : std::string("KVET\xfe"))
        stored += (char)(unsigned char)(c + shift);
    // The raw key was given as "name" but is written in the reader's own spelling, between CRLF
    // line ends.
    EXPECT_NE(text.find("\r\nName=" + stored + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nFiles=many\r\n"), std::string::npos) << text;
    // Each replaces the checked value: one line per key.
    for (const char *key : {"\nName=", "\nFiles=", "\nNFOFile="})
        EXPECT_EQ(text.find(key), text.rfind(key)) << key;
    // The reader strips the stored trailing tab, leaving the four letters before it.
    EXPECT_EQ(ReadSetting(ini, "Name", shift, 128).Value, "KVET");
    EXPECT_EQ(ReadSetting(ini, "NFOFile", SettingsTextKeys[SETTING_NFO_FILE].Shift, 128).Value,
              "..\\x.nfo");
    EXPECT_EQ(ReadNumber(ini, "Files"), 0);

    // The rest is the release as ever.
    EXPECT_EQ(ReadSetting(ini, "DefaultDestination",
                          SettingsTextKeys[SETTING_DEFAULT_DESTINATION].Shift, 128).Value,
              "C:\\Games\\X");
    EXPECT_EQ(ReadSetting(ini, "RARFile", SettingsTextKeys[SETTING_RAR_FILE].Shift, 64).Value,
              "raw.rar");
    EXPECT_EQ(ReadNumber(ini, "FreeDiskSpace"), 2);
    EXPECT_EQ(ListSet(Output + "/raw.rar").Entries, ListTree(Content));
    // A raw file key is written as given; no file is looked for or copied for it.
    EXPECT_FALSE(Exists(Output + "/x.nfo"));
}

TEST_F(KvetpackTest, RawSettingsNeedAKnownKeyOnce)
{
    const struct {
        std::vector<std::string> More;
        const char *Named;
    } cases[] = {
        {{"--raw-setting", "Title=x"}, "Title=x"},
        {{"--raw-setting", "Name"}, "KEY=VALUE"},
        {{"--raw-setting", "Name=a", "--raw-setting", "NAME=b"}, "twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Named);
        // Status 2 for each: an unknown key, a setting without '=', and one key given twice in
        // different case.
        EXPECT_EQ(Pack(c.More), 2);
        EXPECT_NE(Errors.find(c.Named), std::string::npos) << Errors;
        // The refusal comes before anything is made at or beside the output.
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(KvetpackTest, RefusesValuesTheSettingsFileCannotCarry)
{
    struct Case {
        const char *Label;
        std::string Name, Destination;
        std::vector<std::string> More;
        const char *Named; // what the message must name
    };
    std::string nfo = Scratch / "notes.nfo";
    const Case cases[] = {
        // Name shifts by 11, DefaultDestination by 7.
        {"stored line feed", "A\xff" "B", "C:\\X", {}, "\"Name\""},
        {"stored carriage return", "KVET", "C:\\\x06X", {}, "\"DefaultDestination\""},
        {"stored zero byte", "KVET", "C:\\\xf9", {}, "\"DefaultDestination\""},
        {"stored blank at the start", "\x15KVET", "C:\\X", {}, "\"Name\""},
        {"stored tab at the end", "KVET\xfe", "C:\\X", {}, "\"Name\""},
        {"stored double quotes around", "\x17KVET\x17", "C:\\X", {}, "\"Name\""},
        {"stored single quotes around", "KVET", " C:\\X ", {}, "\"DefaultDestination\""},
        {"name longer than its buffer", std::string(128, 'n'), "C:\\X", {}, "\"Name\""},
        {"empty name", "", "C:\\X", {}, "\"Name\""},
        {"archive name longer than 63", "KVET", "C:\\X", {"--archive", std::string(60, 'a')},
         "\"RARFile\""},
        {"missing release notes", "KVET", "C:\\X", {"--nfo", Scratch / "none.nfo"}, "none.nfo"},
        {"missing music", "KVET", "C:\\X", {"--nfo", nfo, "--midi", Scratch / "no.mid"}, "no.mid"},
        {"missing registry file", "KVET", "C:\\X", {"--reg", Scratch / "no.reg"}, "no.reg"},
        {"release file named like the settings", "KVET", "C:\\X", {"--nfo", Scratch / "kvet.ini"},
         "kvet.ini"},
        {"installer folder without the installer", "KVET", "C:\\X", {"--installer", Scratch.Path},
         "kvet.exe"},
    };
    // Gives the case that passes Scratch / "kvet.ini" as the release notes a real file to point
    // at.
    WriteFile(Scratch / "kvet.ini", "not the settings");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_NE(Pack(c.More, c.Name, c.Destination), 0);
        EXPECT_NE(Errors.find(c.Named), std::string::npos) << Errors;
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(KvetpackTest, RefusesContentTheInstallerCannotRecreate)
{
    struct Case {
        const char *Label;
        std::string Setup; // shell commands run inside the content folder
        std::string Named;
    };
    std::string tooLong = PathOfLength(LONGEST_ENTRY_NAME + 1);
    const Case cases[] = {
        {"symbolic link", "ln -s readme.txt link.txt", "link.txt"},
        {"names equal but for case", "echo x > README.TXT", "README.TXT"},
        {"character Windows forbids", "echo x > 'data/a?b'", "a?b"},
        {"name outside ASCII", "echo x > \"$(printf 'caf\\303\\251')\"", "caf"},
        {"trailing dot", "echo x > data/maps/end.", "end."},
        {"reserved device name", "echo x > data/aux.txt", "aux.txt"},
        {"nothing to install", "rm -rf ./* ./.hidden", "empty"},
        {"path longer than the installer takes",
         "mkdir " + tooLong.substr(0, tooLong.find('/')) + " && echo x > " + tooLong,
         std::to_string(LONGEST_ENTRY_NAME + 1) + " characters, and the installer reads at most " +
             std::to_string(LONGEST_ENTRY_NAME)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        // Builds the standard content again, since the previous case deleted the whole folder at
        // its end.
        SetUp();
        ASSERT_EQ(Shell("cd " + Quote(Content) + " && " + c.Setup), 0);
        EXPECT_NE(Pack({}), 0);
        EXPECT_NE(Errors.find(c.Named), std::string::npos) << Errors;
        EXPECT_TRUE(Leftovers().empty());
        Shell("rm -rf " + Quote(Content));
    }
}

TEST_F(KvetpackTest, FailuresLeaveNoHalfMadeRelease)
{
    struct Case {
        const char *Label;
        std::string Rar;
        const char *Named;
    };
    const Case cases[] = {
        {"rar fails after writing a volume", FakeRar("fails", "echo partial > \"$ARC\"; exit 3"),
         "exit status 3"},
        {"rar missing", Scratch / "no-such-rar", "cannot run"},
        {"a volume damaged after packing",
         FakeRar("damages", "rar \"$@\" || exit; last=$(ls \"${ARC%/*}\"/*.rar | tail -n 1)\n"
                 "printf 'garbage-garbage!' | dd of=\"$last\" bs=1 seek=20000 conv=notrunc "
                 "2>/dev/null"),
         "check failed"},
        {"a volume lost after packing",
         FakeRar("loses", "rar \"$@\" || exit; rm \"${ARC%/*}\"/*part2.rar"), "part2.rar"},
        {"rar leaves a stray file",
         FakeRar("strays", "rar \"$@\" || exit; echo x > \"${ARC%/*}/stray\""), "stray"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_NE(Pack({"--volume-size", "400k", "--rar", c.Rar}), 0);
        EXPECT_NE(Errors.find(c.Named), std::string::npos) << Errors;
        // Whichever way rar fails, neither the output nor any temporary folder beside it may
        // remain.
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(KvetpackTest, ExistingReleaseIsReplacedOnlyByACompleteOne)
{
    ASSERT_EQ(Pack({}, "First"), 0) << Errors;
    std::string firstSettings = ReadFile(Output + "/kvet.ini");

    // A second run without --force is refused while a release is there, and the message names the
    // option.
    EXPECT_NE(Pack({}, "Second"), 0);
    EXPECT_NE(Errors.find("--force"), std::string::npos) << Errors;
    EXPECT_NE(Pack({"--force", "--rar", FakeRar("fails", "exit 1")}, "Second"), 0);
    // The failed forced run left the first release exactly as it was.
    EXPECT_EQ(ReadFile(Output + "/kvet.ini"), firstSettings);
    EXPECT_TRUE(Leftovers() == std::vector<std::string>{"release/"});

    ASSERT_EQ(Pack({"--force"}, "Second"), 0) << Errors;
    EXPECT_EQ(ReadSetting(Output + "/kvet.ini", "Name", SettingsTextKeys[SETTING_NAME].Shift, 128).Value, "Second");
    // The first release's archive is gone, so replacing does not merge the old folder with the new
    // one.
    EXPECT_FALSE(Exists(Output + "/First.rar"));
    EXPECT_TRUE(Leftovers() == std::vector<std::string>{"release/"});
}

TEST_F(KvetpackTest, DocumentShowsTheHelpWordForWord)
{
    ASSERT_EQ(Shell(Quote(KVETPACK_PATH) + " --help >" + Quote(Scratch / "help")), 0);
    std::string help = ReadFile(Scratch / "help");
    ASSERT_NE(help.find("--raw-setting"), std::string::npos);

    // The first code block after the "## Usage" heading.
    std::string doc = ReadFile(KVETPACK_DOC_PATH);
    size_t usage = doc.find("\n## Usage\n");
    ASSERT_NE(usage, std::string::npos);
    // The search starts after the heading, so a fence earlier in the document is never taken.
    size_t open = doc.find("\n```\n", usage);
    ASSERT_NE(open, std::string::npos);
    // Skips the five characters newline, three backticks, newline.
    size_t start = open + 5;
    // Searching from open + 1 passes over the opening fence itself, so the next fence found is the
    // closing one.
    size_t close = doc.find("\n```\n", open + 1);
    ASSERT_NE(close, std::string::npos);
    // close + 1 keeps the newline before the closing fence, matching the help output's final
    // newline.
    EXPECT_EQ(doc.substr(start, close + 1 - start), help);
}

// Two copies of one content, their files made in opposite orders and given
// the same times, packed at different moments: the same releases, byte for
// byte. The copies lie on tmpfs where there is one, which lists a folder
// newest first, so that the two list their folders in different orders.
TEST_F(KvetpackTest, SameContentGivesTheSameRelease)
{
    // The old TMPDIR is kept so that it can be put back, or unset if it was not set.
    std::string tmpdir = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    if (Exists("/dev/shm/."))
        setenv("TMPDIR", "/dev/shm", 1);
    // Made while TMPDIR may point at /dev/shm; the variable is restored right after.
    ScratchDir copies;
    if (tmpdir.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", tmpdir.c_str(), 1);

    const std::vector<std::pair<std::string, std::string>> entries = {
        {"empty/", ""},          {"data/", ""},
        {"data/a.bin", NoiseBytes(150000, 3)},
        {"data/b.txt", std::string(120000, 'b')},
        {"data/c.txt", "c\r\n"}, {"readme.txt", "Read me.\r\n"},
        {".hidden", "x"},
    };
    for (const char *copy : {"one", "two"}) {
        std::string root = copies / copy;
        MakeDirs(root);
        bool reversed = std::string(copy) == "two";
        for (size_t i = 0; i < entries.size(); i++) {
            // The second copy makes its entries last to first.
            const auto &entry = entries[reversed ? entries.size() - 1 - i : i];
            if (entry.first.back() == '/')
                MakeDirs(root + "/" + entry.first);
            else {
                // In reversed order a file can come before the data/ entry, so its folder is made
                // first each time.
                MakeDirs(root + "/data");
                WriteFile(root + "/" + entry.first, entry.second);
            }
        }
        // Gives every file and folder in the copy the same timestamp, so that times cannot tell
        // the two releases apart.
        ASSERT_EQ(Shell("find " + Quote(root) + " -exec touch -d @1600000000 {} +"), 0);
        Content = root;
        Output = Scratch / (std::string("release-") + copy);
        // Each copy is packed into its own output folder beside the other, with the same name,
        // options and release notes.
        ASSERT_EQ(Pack({"--volume-size", "100k", "--nfo", Scratch / "notes.nfo"}), 0) << Errors;
    }

    std::vector<std::string> files = ListTree(Scratch / "release-one");
    ASSERT_EQ(files, ListTree(Scratch / "release-two"));
    // Checks the set really spans volumes, so volume order and splitting are compared too.
    ASSERT_TRUE(std::count(files.begin(), files.end(), "KVET_Test.part2.rar"));
    for (const std::string &file : files)
        EXPECT_TRUE(ReadFile(Scratch / "release-one/" + file) ==
                    ReadFile(Scratch / "release-two/" + file))
            << file << " differs";
}

// One version for the packager, the installer's version information (the
// same header) and the README.
TEST_F(KvetpackTest, VersionIsTheReadmes)
{
    ASSERT_EQ(Shell(Quote(KVETPACK_PATH) + " --version >" + Quote(Scratch / "version")), 0);
    // The version text is the same macro the installer's version information is built from.
    EXPECT_EQ(ReadFile(Scratch / "version"), "kvetpack " KVET_VERSION_TEXT "\n");

    const std::string sentence = "This is KVET version ";
    std::string readme = ReadFile(KVET_README_PATH);
    size_t at = readme.find(sentence);
    ASSERT_NE(at, std::string::npos) << "no \"" << sentence << "\" in the README";
    at += sentence.size();
    // The version is read up to the next blank, comma or line end, or to the end of the README
    // when none follows.
    std::string version = readme.substr(at, readme.find_first_of(" ,\n", at) - at);
    // The sentence must end right after the version, so the full stop is part of what is taken.
    EXPECT_EQ(version, KVET_VERSION_TEXT ".");
}

} // namespace
