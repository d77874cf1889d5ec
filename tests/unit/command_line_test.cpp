// The switches of kvet.exe: a table of command lines and what they mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "startup/command_line.h"
#include "tests/unit/test_support.h"

namespace {

struct Case {
    const char *Line;
    // 1 when ParseCommandLine must accept the line, 0 when it must refuse it.
    int Parsed;
    const char *Flags; // S U V(erify) D(elete) R(eplace) ? and = for /D=, in this order
    const char *Destination;
    const char *LogFile;
    const char *Problem; // a part of the problem's text
};

// Letters are added in a fixed order, so comparing with Case::Flags checks both which options are
// set and which are not; Silent with Replace gives "SR", never "RS".
std::string FlagsOf(const CommandLine &o)
{
    std::string flags;
    if (o.Silent) flags += 'S';
    if (o.Uninstall) flags += 'U';
    if (o.Verify) flags += 'V';
    if (o.DeleteArchives) flags += 'D';
    if (o.Replace) flags += 'R';
    if (o.ShowUsage) flags += '?';
    if (o.HasDestination) flags += '=';
    return flags;
}

// The last four fields of each row hold even for refused lines: options are compared after every
// call, so a failing parse must still have set the switches it passed.
const Case Cases[] = {
    {"", 1, "", "", "", ""},
    {"   \t ", 1, "", "", "", ""},
    {"/S", 1, "S", "", "", ""},
    {"/s /delete /Replace", 1, "SDR", "", "", ""},
    {"/U", 1, "U", "", "", ""},
    {"/S /U", 1, "SU", "", "", ""},
    {"/?", 1, "?", "", "", ""},
    // /D= takes the rest as it stands: blanks, slashes, switch-like text.
    {"/S /D=C:\\Program Files\\Game  ", 1, "S=", "C:\\Program Files\\Game  ", "", ""},
    {"/S /d=C:\\A /U", 1, "S=", "C:\\A /U", "", ""},
    {"/D=D:\\Games", 1, "=", "D:\\Games", "", ""},
    {"/S /D=", 1, "S=", "", "", ""},
    {"/DELETE /D=C:\\x", 1, "D=", "C:\\x", "", ""},
    {"/S /LOG=C:\\kvet.log /D=C:\\x", 1, "S=", "C:\\x", "C:\\kvet.log", ""},
    {"/S /log=\"C:\\my logs\\kvet.log\" /DELETE", 1, "SD", "", "C:\\my logs\\kvet.log", ""},
    {"/U /LOG=\"u.log\"", 1, "U", "", "u.log", ""},
    {"/verify /LOG=v.log", 1, "V", "", "v.log", ""},
    // Usage errors: the switches around them are still seen.
    {"/X", 0, "", "", "", "Unknown switch: /X"},
    {"/S /SILENT", 0, "S", "", "", "Unknown switch: /SILENT"},
    {"/X /S", 0, "S", "", "", "/X"},
    {"S", 0, "", "", "", "Unknown switch: S"},
    {"-S", 0, "", "", "", "Unknown switch: -S"},
    {"/D", 0, "", "", "", "Unknown switch: /D"},
    {"\"/D=C:\\A B\"", 0, "", "", "", "Unknown switch"},
    {"/S /D=\"C:\\A B\"", 0, "S=", "", "", "no quotes"},
    {"/S /LOG=\"C:\\a /D=C:\\x", 0, "S", "", "", "not closed"},
    {"/S /LOG=\"a\"b", 0, "S", "", "", "after its closing quote"},
    {"/S /LOG=a\"b\"", 0, "S", "", "", "quote inside"},
    {"/S /LOG= /DELETE", 0, "SD", "", "", "names no file"},
    {"/S /LOG=a /LOG=b", 0, "S", "", "a", "twice"},
    {"/U /D=C:\\x", 0, "U=", "C:\\x", "", "/U uninstalls only"},
    {"/U /DELETE", 0, "UD", "", "", "/U uninstalls only"},
    {"/U /REPLACE", 0, "UR", "", "", "/U uninstalls only"},
    {"/REPLACE", 0, "R", "", "", "/REPLACE goes with /S"},
    {"/LOG=a.log", 0, "", "", "a.log", "/LOG= goes with /S, /U or /VERIFY"},
    {"/VERIFY /U", 0, "UV", "", "", "/VERIFY only checks"},
    {"/S /VERIFY", 0, "SV", "", "", "/VERIFY only checks"},
    {"/VERIFY /DELETE /D=C:\\x", 0, "VD=", "C:\\x", "", "/VERIFY only checks"},
    {"/VERIFYALL", 0, "", "", "", "Unknown switch: /VERIFYALL"},
};

TEST(CommandLine, Table)
{
    for (const Case &c : Cases) {
        CommandLine options;
        char problem[256];
        int parsed = ParseCommandLine(c.Line, &options, problem, sizeof problem);
        // Declared after the call, the trace names the line in every expectation below it.
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(parsed, c.Parsed);
        EXPECT_EQ(FlagsOf(options), c.Flags);
        EXPECT_STREQ(options.Destination, c.Destination);
        EXPECT_STREQ(options.LogFile, c.LogFile);
        // Accepted lines must leave the problem empty; refused ones must contain the row's
        // fragment, which is never empty on those rows, since find of an empty fragment always
        // succeeds.
        if (c.Parsed)
            EXPECT_STREQ(problem, "");
        else
            EXPECT_NE(std::string(problem).find(c.Problem), std::string::npos) << problem;
    }
}

TEST(CommandLine, LongValuesAreRefusedNotCut)
{
    CommandLine options;
    char problem[256];
    // KVET_TEXT_SIZE - 1 characters is the longest destination the test accepts, and it must come
    // back whole.
    std::string path(KVET_TEXT_SIZE - 1, 'a');
    ASSERT_TRUE(ParseCommandLine(("/S /D=" + path).c_str(), &options, problem, sizeof problem));
    EXPECT_EQ(options.Destination, path);
    // options still holds the accepted path from the call above, so the refusal of one more
    // character must clear Destination to "" rather than leave the old value or a shortened one.
    EXPECT_FALSE(ParseCommandLine(("/S /D=" + path + "b").c_str(), &options, problem, sizeof problem));
    EXPECT_STREQ(options.Destination, "");
    EXPECT_NE(std::string(problem).find("too long"), std::string::npos);

    std::string log(KVET_PATH_SIZE, 'l');
    // A log path as long as KVET_PATH_SIZE is refused the same way, with LogFile left empty.
    EXPECT_FALSE(ParseCommandLine(("/S /LOG=" + log).c_str(), &options, problem, sizeof problem));
    EXPECT_STREQ(options.LogFile, "");
    EXPECT_NE(std::string(problem).find("too long"), std::string::npos);

    // An unknown switch of any length is named by its start.
    std::string unknown = "/" + std::string(5000, 'x');
    EXPECT_FALSE(ParseCommandLine(unknown.c_str(), &options, problem, sizeof problem));
    EXPECT_NE(std::string(problem).find("/xxxx"), std::string::npos);
    EXPECT_NE(std::string(problem).find("..."), std::string::npos);
}

// The README's table of exit statuses, the usage and the table the program
// takes them from say the same: every status, in order, in the same words
// (the README marks names as code).
TEST(CommandLine, TheExitStatusesAreTheReadmesTable)
{
    std::string readme = ReadFile(KVET_README_PATH);
    size_t at = readme.find("| status | meaning |");
    ASSERT_NE(at, std::string::npos) << "no table of exit statuses in the README";
    std::vector<std::pair<int, std::string>> rows;
    at = readme.find('\n', readme.find('\n', at) + 1) + 1; // past the header and its rule
    // Rows are read until the first line not starting with "| ", which ends the table.
    for (; readme.compare(at, 2, "| ") == 0; at = readme.find('\n', at) + 1) {
        std::string line = readme.substr(at, readme.find('\n', at) - at);
        size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        // Meaning lies between the first " | " and the closing " |": for "| 0 | done |" bar is 3,
        // so it starts at 6 and runs 12 - 3 - 5 = 4 characters, giving "done".
        std::string meaning = line.substr(bar + 3, line.size() - bar - 5);
        meaning.erase(std::remove(meaning.begin(), meaning.end(), '`'), meaning.end());
        // The status is the text between "| " and the bar, "0" in that example.
        rows.emplace_back(std::stoi(line.substr(2, bar - 2)), meaning);
    }
    ASSERT_EQ(rows.size(), (size_t)EXIT_STATUS_COUNT);
    char usage[4096];
    ASSERT_TRUE(FormatUsage(usage, sizeof usage));
    for (int row = 0; row < EXIT_STATUS_COUNT; row++) {
        // Rows below EXIT_RUN_STATUSES are numbered by their place; every later row must carry
        // EXIT_FAULT.
        int status = row < EXIT_RUN_STATUSES ? row : EXIT_FAULT;
        EXPECT_EQ(rows[row].first, status);
        EXPECT_EQ(rows[row].second, ExitStatuses[row].Meaning) << status;
        // The leading line break makes the status match at the start of a usage line, so 1 cannot
        // match inside 11.
        std::string line = "\n" + std::to_string(status) + " " + ExitStatuses[row].Meaning;
        EXPECT_NE(std::string(usage).find(line), std::string::npos) << status;
    }
    EXPECT_STREQ(ExitStatusOutcome(EXIT_LEFT_BEHIND), "items left behind");
    EXPECT_STREQ(ExitStatusOutcome(EXIT_FAULT), "stopped on a fault");
    // EXIT_RUN_STATUSES itself, one past the statuses counted from 0, has no outcome and gives
    // "unknown".
    EXPECT_STREQ(ExitStatusOutcome(EXIT_RUN_STATUSES), "unknown");
}

} // namespace
