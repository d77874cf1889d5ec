// The profile reader against hand-checked rows. The same rows, and more,
// are compared with the platform's own reader under Wine (profile_diff).
#include <gtest/gtest.h>

#include <string>

#include "common/profile.h"

namespace {

// One row of the string table: the file text, the section, key and default asked for, the buffer
// size handed to the reader, and the text expected back. Name labels a failing row.
struct StringCase {
    const char *Name;
    std::string File;
    const char *Section;
    const char *Key;
    const char *Default;
    // Size is the whole buffer, terminator included. In the "value cut to buffer" row, a Size of 4
    // turns abcdef into abc.
    unsigned Size;
    std::string Expected;
};

// Get parses file into a fresh Profile, reads one string, frees the profile and returns the text
// up to the first zero byte.
std::string Get(const std::string &file, const char *section, const char *key, const char *def,
                unsigned size)
{
    Profile profile;
    ProfileParse(&profile, file.data(), file.size());
    // The buffer is prefilled with 0x7f so that bytes the reader never wrote stay visible. It
    // holds at least one byte so that &buffer[0] is valid when size is zero.
    std::string buffer(size ? size : 1, '\x7f');
    unsigned n = ProfileGetString(&profile, section, key, def, &buffer[0], size);
    ProfileFree(&profile);
    // With a zero size the count and the buffer are not compared, and an empty string comes back.
    if (size == 0)
        return "";
    // The count returned must match the length actually written, for example 3 for abc.
    EXPECT_EQ(n, strlen(buffer.c_str()));
    return buffer.c_str();
}

TEST(Profile, ReadsStringsAsThePlatformDoes)
{
    // Each row holds one rule; the rows are independent. For example, in the row where the first
    // section alone is searched, Name sits only in the second [KVET], so the default d comes back.
    const StringCase cases[] = {
        {"plain", "[KVET]\r\nName=abc\r\n", "KVET", "Name", "", 128, "abc"},
        {"case-insensitive names", "[kvet]\nNAME=abc\n", "KVET", "name", "", 128, "abc"},
        {"blanks around names and values", "  [KVET]  \n\t Name \t=  a b  \n", "KVET", "Name", "", 128, "a b"},
        {"quotes removed", "[KVET]\nName=\"a b\"\n", "KVET", "Name", "", 128, "a b"},
        {"single quotes removed", "[KVET]\nName='x'\n", "KVET", "Name", "", 128, "x"},
        {"unmatched quote kept", "[KVET]\nName=\"ab\n", "KVET", "Name", "", 128, "\"ab"},
        {"lone quote kept", "[KVET]\nName=\"\n", "KVET", "Name", "", 128, "\""},
        {"mixed quotes kept", "[KVET]\nName=\"ab'\n", "KVET", "Name", "", 128, "\"ab'"},
        {"comment line never matches", "[KVET]\n;Name=x\n", "KVET", "Name", "d", 128, "d"},
        {"key without = gives default", "[KVET]\nName\n", "KVET", "Name", "d", 128, "d"},
        {"empty value is not the default", "[KVET]\nName=\n", "KVET", "Name", "d", 128, ""},
        {"first key wins", "[KVET]\nName=1\nName=2\n", "KVET", "Name", "", 128, "1"},
        {"only the first section is searched", "[KVET]\nA=1\n[KVET]\nName=2\n", "KVET", "Name", "d", 128, "d"},
        {"other section", "[Other]\nName=1\n[KVET]\nName=2\n", "KVET", "Name", "", 128, "2"},
        {"value cut to buffer", "[KVET]\nName=abcdef\n", "KVET", "Name", "", 4, "abc"},
        {"cut on a closing quote drops one more", "[KVET]\nName=\"abc\"\n", "KVET", "Name", "", 4, "ab"},
        {"equals and brackets inside value", "[KVET]\nName=a=b[c];d\n", "KVET", "Name", "", 128, "a=b[c];d"},
        {"high bytes pass", "[KVET]\nName=\xe9\xff\x80\n", "KVET", "Name", "", 128, "\xe9\xff\x80"},
        {"no-break space is no blank", "[KVET]\nName=\xa0x\xa0\n", "KVET", "Name", "", 128, "\xa0x\xa0"},
        {"end-of-file mark is a blank", "[KVET]\nName=x\x1a\n", "KVET", "Name", "", 128, "x"},
        {"lone CR ends a line", "[KVET]\rName=x\n", "KVET", "Name", "d", 128, "x"},
        {"section without ] is a key", "[KVET\nName=x\n", "KVET", "Name", "d", 128, "d"},
        {"text after ] ignored", "[KVET] junk\nName=x\n", "KVET", "Name", "", 128, "x"},
        {"default trailing blanks dropped", "", "KVET", "Name", "ab  ", 128, "ab"},
        {"zero byte ends a value", std::string("[KVET]\nName=ab\0cd\n", 18), "KVET", "Name", "", 128, "ab"},
        {"missing section", "[A]\nName=1\n", "KVET", "Name", "def", 128, "def"},
    };
    // The row's Name is printed with a failing comparison to tell rows apart.
    for (const StringCase &c : cases)
        EXPECT_EQ(Get(c.File, c.Section, c.Key, c.Default, c.Size), c.Expected) << c.Name;
}

TEST(Profile, ReadsIntegersAsThePlatformDoes)
{
    // Each Value is written as Files= under [KVET] and read with default 9. The empty value gives
    // 9, 4294967295 wraps to -1, and 99999999999 wraps to 99999999999 minus 23 times 2^32, which
    // is 1215752191.
    struct {
        const char *Value;
        int Expected;
    } cases[] = {
        {"42", 42},    {"-7", -7},   {"+5", 5},         {"12abc", 12}, {"abc", 0},
        {"0x1F", 31},  {"0b101", 5}, {"0o17", 15},      {"", 9},       {"4294967295", -1},
        {"\"17\"", 17}, {" 8 ", 8},  {"99999999999", 1215752191},
    };
    for (const auto &c : cases) {
        std::string file = std::string("[KVET]\nFiles=") + c.Value + "\n";
        Profile profile;
        ProfileParse(&profile, file.data(), file.size());
        EXPECT_EQ(ProfileGetInt(&profile, "KVET", "Files", 9), c.Expected) << c.Value;
        // A missing key gives the default for every value tried.
        EXPECT_EQ(ProfileGetInt(&profile, "KVET", "Absent", 9), 9);
        ProfileFree(&profile);
    }
}

// ProfileWholeValue takes no buffer size, so the 600-byte value comes back in full, unlike the cut
// in Get's rows.
TEST(Profile, WholeValueIsNeverCut)
{
    std::string name(600, 'n');
    std::string file = "[Files]\n0=" + name + "\n1=\" lead\"\n";
    Profile profile;
    ProfileParse(&profile, file.data(), file.size());
    size_t length;
    const char *value = ProfileWholeValue(ProfileFindKey(&profile, "Files", "0"), &length);
    EXPECT_EQ(std::string(value, length), name);
    value = ProfileWholeValue(ProfileFindKey(&profile, "Files", "1"), &length);
    // The quotes are dropped, but the blank inside them is kept.
    EXPECT_EQ(std::string(value, length), " lead");
    ProfileFree(&profile);
}

} // namespace
