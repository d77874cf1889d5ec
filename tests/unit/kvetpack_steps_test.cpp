// The packager's steps called directly: the Windows naming rule, the
// default archive name, and the settings writer against the installer's
// reader over every byte.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/formats.h"
#include "common/profile.h"
#include "tools/kvetpack/kvetpack.h"

namespace {

TEST(KvetpackNames, WindowsNameRule)
{
    const struct {
        const char *Name;
        const char *Problem; // a part of the reason, NULL when accepted
    } cases[] = {
        {"readme.txt", NULL},
        {".hidden", NULL},
        {"two words.txt", NULL},
        {"a.b.c", NULL},
        // Only the stem counts, and only the whole stem.
        {"console.txt", NULL},
        {"auxiliary", NULL},
        {"com10.txt", NULL},
        {"lpt", NULL},
        {"", "empty"},
        {"CON", "device"},
        {"Aux.txt", "device"},
        {"nul.tar.gz", "device"},
        {"prn", "device"},
        {"COM1", "device"},
        {"com0", "device"},
        {"lpt9.log", "device"},
        {"end.", "trailing"},
        {"end ", "trailing"},
        {"a\\b", "does not allow"},
        {"a:b", "drive or stream"},
        {"a*b", "does not allow"},
        {"a?b", "does not allow"},
        {"a\"b", "does not allow"},
        {"a<b", "does not allow"},
        {"a>b", "does not allow"},
        {"a|b", "does not allow"},
        {"tab\there", "printable ASCII"},
        {"del\x7f", "printable ASCII"},
        {"caf\xc3\xa9", "printable ASCII"},
    };
    for (const auto &c : cases) {
        const char *problem = WindowsNameProblem(c.Name);
        if (!c.Problem)
            EXPECT_EQ(problem, nullptr) << "\"" << c.Name << "\": " << problem;
        else
            EXPECT_TRUE(problem && strstr(problem, c.Problem))
                << "\"" << c.Name << "\": " << (problem ? problem : "accepted");
    }
}

TEST(KvetpackNames, DefaultArchiveBase)
{
    const struct {
        std::string Name, Base;
    } cases[] = {
        {"KVET Demo", "KVET_Demo"},
        {"a.b-c_d", "a.b-c_d"},
        {"Caf\xc3\xa9 2", "Caf___2"},
        // Nothing hidden, nothing empty, nothing ending in a separator.
        {"..Hidden", "Hidden"},
        {"?!", "release"},
        {"", "release"},
        {std::string(39, 'a') + " b", std::string(39, 'a')},
        {std::string(50, 'z'), std::string(40, 'z')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveBaseFromName(c.Name), c.Base) << c.Name;
}

// kvet.ini as the writer makes it, with one value checked or raw.
std::string Written(SettingsTextKey key, const std::string &plain, bool raw)
{
    ReleaseSettings settings = {};
    settings.Files = 1;
    settings.Megabytes = 1;
    if (raw) {
        settings.Raw.push_back(RawSetting{SettingsTextKeys[key].Key, plain});
    } else {
        settings.Given[key] = 1;
        settings.Plain[key] = plain;
    }
    return SettingsText(settings);
}

// The value as the installer gets it: its reader, its buffer, unscrambled.
std::string ReadBack(const std::string &text, SettingsTextKey key)
{
    const SettingsTextKeyInfo &info = SettingsTextKeys[key];
    Profile profile;
    ProfileParse(&profile, text.data(), text.size());
    std::vector<char> buffer(info.BufferSize, '\0');
    ProfileGetString(&profile, SETTINGS_SECTION, info.Key, "", buffer.data(),
                     (unsigned)info.BufferSize);
    ProfileFree(&profile);
    size_t length = UnscrambleValue(info.Shift, buffer.data(), buffer.size());
    return std::string(buffer.data(), length);
}

TEST(KvetpackSettings, WriterRefusesExactlyWhatTheReaderWouldAlter)
{
    for (int k = 0; k < SETTINGS_TEXT_KEY_COUNT; k++) {
        SettingsTextKey key = (SettingsTextKey)k;
        size_t longest = SettingsTextKeys[k].BufferSize - 1;
        std::vector<std::string> values = {std::string(longest, 'n'),
                                           std::string(longest + 1, 'n')};
        // Each byte alone, inside a value and at both ends: every place
        // where the reader may cut, strip or unquote it.
        for (int b = 1; b <= 255; b++) {
            std::string c(1, (char)b);
            values.push_back(c);
            values.push_back("x" + c + "x");
            values.push_back(c + "x" + c);
        }
        for (const std::string &plain : values) {
            std::string problem = SettingProblem(key, plain);
            // A refused value, written anyway, shows the reader alters it.
            std::string read = ReadBack(Written(key, plain, !problem.empty()), key);
            if (problem.empty())
                EXPECT_EQ(read, plain) << SettingsTextKeys[k].Key << " accepts "
                                       << testing::PrintToString(plain);
            else
                EXPECT_NE(read, plain) << SettingsTextKeys[k].Key << " refuses "
                                       << testing::PrintToString(plain) << ": " << problem;
        }
    }
}

TEST(KvetpackSettings, RefusalsNameTheByteAndTheReason)
{
    const struct {
        SettingsTextKey Key;
        std::string Plain;
        const char *Where, *Why;
    } cases[] = {
        // Name shifts by 11, DefaultDestination by 7.
        {SETTING_NAME, "A\xff" "B", "character 2 (0xff)", "a line break"},
        {SETTING_DEFAULT_DESTINATION, "C:\xf9", "character 3 (0xf9)", "a zero byte"},
        {SETTING_NAME, "\x15KVET", "first character (0x15)", "the blank 0x20"},
        {SETTING_NAME, "KVET\xfe", "last character (0xfe)", "the blank 0x09"},
        {SETTING_NAME, "\x17KVET\x17", "the quote \"", "removes"},
        {SETTING_RAR_FILE, std::string(64, 'a'), "64 characters", "at most 63"},
        {SETTING_NAME, "", "empty", "empty"},
    };
    for (const auto &c : cases) {
        std::string problem = SettingProblem(c.Key, c.Plain);
        EXPECT_NE(problem.find(c.Where), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.Why), std::string::npos) << problem;
    }
}

} // namespace
