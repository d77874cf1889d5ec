// The tree against what describes it: the README's layout table names every
// file of the program's folders, and every name it gives exists (only the
// names in code marks are held, the words around them are free); the
// platform headers' "Implemented in" lines name the files that define each
// function; and no portable file includes the Windows header.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <ctype.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/test_support.h"

namespace {

namespace fs = std::filesystem;

// One row of the table: its folder (the first cell, `folder/`) and the
// names its text gives, each relative to the folder or to the root.
struct LayoutRow {
    std::string Folder;
    std::vector<std::string> Names;
};

std::string SourceRoot()
{
    fs::path readme(KVET_README_PATH);
    return readme.parent_path().string() + "/";
}

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each line of text with the offset where it starts.
std::vector<std::pair<size_t, std::string>> Lines(const std::string &text)
{
    std::vector<std::pair<size_t, std::string>> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(at, text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The text in code marks on a line, in order.
std::vector<std::string> CodeSpans(const std::string &line)
{
    std::vector<std::string> spans;
    size_t open = line.find('`');
    while (open != std::string::npos) {
        size_t close = line.find('`', open + 1);
        if (close == std::string::npos)
            break;
        spans.push_back(line.substr(open + 1, close - open - 1));
        open = line.find('`', close + 1);
    }
    return spans;
}

// The rows of the first table under "## Layout". A code mark starting with
// "/" is a switch (`/S`), and one ending in .exe or .dll a program the
// build makes: neither is a name of the tree.
std::vector<LayoutRow> ReadLayoutTable()
{
    std::string readme = ReadFile(KVET_README_PATH);
    std::vector<LayoutRow> rows;
    size_t at = readme.find("\n## Layout\n");
    if (at == std::string::npos)
        return rows;
    size_t end = readme.find("\n## ", at + 1);
    std::string section =
        readme.substr(at, end == std::string::npos ? std::string::npos : end - at);
    bool inTable = false;
    for (const auto &entry : Lines(section)) {
        const std::string &line = entry.second;
        if (line.compare(0, 1, "|") != 0) {
            if (inTable)
                break;
            continue;
        }
        inTable = true;
        std::vector<std::string> spans = CodeSpans(line);
        // The header and the rule name no folder.
        if (spans.empty() || spans[0].empty() || spans[0].back() != '/')
            continue;
        LayoutRow row = {spans[0], {}};
        for (size_t i = 1; i < spans.size(); i++)
            if (!spans[i].empty() && spans[i][0] != '/' && !EndsWith(spans[i], ".exe") &&
                !EndsWith(spans[i], ".dll"))
                row.Names.push_back(spans[i]);
        rows.push_back(row);
    }
    return rows;
}

// A name's path from the root: as given when it starts with the row's
// folder, under the folder otherwise.
std::string RootPath(const LayoutRow &row, const std::string &name)
{
    return name.compare(0, row.Folder.size(), row.Folder) == 0 ? name : row.Folder + name;
}

// Every file below folder (relative to the root), hidden ones left out.
std::vector<std::string> FilesBelow(const std::string &folder)
{
    std::vector<std::string> files;
    std::string root = SourceRoot();
    for (const auto &item : fs::recursive_directory_iterator(root + folder)) {
        std::string name = item.path().filename().string();
        if (item.is_regular_file() && name[0] != '.')
            files.push_back(item.path().string().substr(root.size()));
    }
    return files;
}

// Whether the table names path: by its name, or by a pattern (`*_win.cpp`).
bool Named(const std::vector<LayoutRow> &rows, const std::string &path)
{
    for (const LayoutRow &row : rows)
        for (const std::string &name : row.Names)
            if (fnmatch(RootPath(row, name).c_str(), path.c_str(), FNM_PATHNAME) == 0)
                return true;
    return false;
}

// A header and its source go together: X.h with X.cpp, or with the
// platform's pair X_win.cpp and X_posix.cpp; either, named, names both. A
// file without such a partner is named itself.
bool NamedWithItsPartner(const std::vector<LayoutRow> &rows, const std::string &path)
{
    if (Named(rows, path))
        return true;
    std::string stem = path.substr(0, path.rfind('.'));
    std::vector<std::string> partners;
    if (EndsWith(path, ".h")) {
        for (const char *source : {".cpp", "_win.cpp", "_posix.cpp"})
            partners.push_back(stem + source);
    } else {
        for (const std::string side : {"_win", "_posix"})
            if (EndsWith(stem, side))
                partners.push_back(stem.substr(0, stem.size() - side.size()) + ".h");
        partners.push_back(stem + ".h");
    }
    for (const std::string &partner : partners)
        if (fs::exists(SourceRoot() + partner) && Named(rows, partner))
            return true;
    return false;
}

TEST(Layout, EveryNameTheTableGivesIsThere)
{
    std::vector<LayoutRow> rows = ReadLayoutTable();
    ASSERT_FALSE(rows.empty()) << "no layout table in the README";
    std::string root = SourceRoot();
    for (const LayoutRow &row : rows) {
        EXPECT_TRUE(fs::is_directory(root + row.Folder)) << "no folder " << row.Folder;
        for (const std::string &name : row.Names) {
            std::string path = RootPath(row, name);
            if (name.find('*') != std::string::npos) {
                bool matched = false;
                for (const std::string &file : FilesBelow(row.Folder))
                    matched = matched || fnmatch(path.c_str(), file.c_str(), FNM_PATHNAME) == 0;
                EXPECT_TRUE(matched) << "the layout's row " << row.Folder << " names " << name
                                     << ": no file matches " << path;
            } else if (name.back() == '/') {
                EXPECT_TRUE(fs::is_directory(root + path))
                    << "the layout's row " << row.Folder << " names " << name << ": no folder "
                    << path;
            } else {
                EXPECT_TRUE(fs::is_regular_file(root + path))
                    << "the layout's row " << row.Folder << " names " << name << ": no file "
                    << path;
            }
        }
    }
}

// The program's folders whole; of tests/, the files beside its folders.
TEST(Layout, EveryFileOfTheProgramIsInTheTable)
{
    std::vector<LayoutRow> rows = ReadLayoutTable();
    ASSERT_FALSE(rows.empty()) << "no layout table in the README";
    std::vector<std::string> files;
    for (const char *folder : {"startup/", "ui/", "install/", "common/", "platform/"}) {
        std::vector<std::string> below = FilesBelow(folder);
        EXPECT_FALSE(below.empty()) << folder;
        files.insert(files.end(), below.begin(), below.end());
    }
    for (const auto &item : fs::directory_iterator(SourceRoot() + "tests"))
        if (item.is_regular_file() && item.path().filename().string()[0] != '.')
            files.push_back("tests/" + item.path().filename().string());
    for (const std::string &file : files)
        EXPECT_TRUE(NamedWithItsPartner(rows, file))
            << file << " is not named in the README's layout table";
}

// The portable files build natively too: whatever needs the Windows
// headers ends in _win or lives in tests/wine/, even behind an #if.
TEST(Layout, NoPortableFileIncludesWindowsHeader)
{
    std::vector<std::string> files;
    for (const char *folder :
         {"startup/", "ui/", "install/", "common/", "platform/", "tools/", "tests/"}) {
        std::vector<std::string> below = FilesBelow(folder);
        files.insert(files.end(), below.begin(), below.end());
    }
    size_t checked = 0;
    for (const std::string &file : files) {
        if (file.find("_win.") != std::string::npos || file.compare(0, 11, "tests/wine/") == 0 ||
            !(EndsWith(file, ".h") || EndsWith(file, ".cpp")))
            continue;
        checked++;
        std::string text = ReadFile(SourceRoot() + file);
        for (const auto &entry : Lines(text)) {
            const std::string &line = entry.second;
            size_t hash = line.find_first_not_of(" \t");
            EXPECT_FALSE(hash != std::string::npos && line.compare(hash, 1, "#") == 0 &&
                         line.find("include") != std::string::npos &&
                         line.find("<windows.h>") != std::string::npos)
                << file << " includes <windows.h>: " << line;
        }
    }
    EXPECT_GT(checked, 50u);
}

// A function's declaration in a header: its name and the files the last
// "Implemented in" line before it names.
struct Declared {
    std::string Name;
    std::vector<std::string> Files;
};

// The end of the parentheses opened at text[open], or npos.
size_t ClosingParenthesis(const std::string &text, size_t open)
{
    int depth = 0;
    for (size_t at = open; at < text.size(); at++) {
        depth += text[at] == '(' ? 1 : text[at] == ')' ? -1 : 0;
        if (depth == 0)
            return at;
    }
    return std::string::npos;
}

// The functions a header declares (an inline one it defines is not), each
// with the files its "Implemented in A, B: ..." line names.
std::vector<Declared> DeclaredFunctions(const std::string &header)
{
    std::vector<Declared> found;
    std::vector<std::string> files;
    const std::string marker = "// Implemented in ";
    for (const auto &[at, line] : Lines(header)) {
        if (line.compare(0, marker.size(), marker) == 0) {
            // The files, up to the colon or the full stop that ends them.
            files.clear();
            std::string list = line.substr(marker.size());
            size_t stop = list.find(':');
            list = list.substr(0, stop == std::string::npos ? list.find_last_of('.') : stop);
            size_t from = 0;
            while (from < list.size()) {
                size_t end = list.find(", ", from);
                files.push_back(list.substr(from, end == std::string::npos ? end : end - from));
                from = end == std::string::npos ? list.size() : end + 2;
            }
            continue;
        }
        if (line.empty() || !(isalpha((unsigned char)line[0]) || line[0] == '_') ||
            line.compare(0, 6, "struct") == 0 || line.compare(0, 4, "enum") == 0 ||
            line.compare(0, 7, "typedef") == 0)
            continue;
        size_t open = line.find('(');
        if (open == std::string::npos)
            continue;
        size_t close = ClosingParenthesis(header, at + open);
        size_t next =
            close == std::string::npos ? close : header.find_first_not_of(" \n", close + 1);
        if (next == std::string::npos || header[next] != ';')
            continue;
        size_t start = line.find_last_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", open - 1);
        found.push_back({line.substr(start + 1, open - start - 1), files});
    }
    return found;
}

// Whether source defines the function: its name at the start of a line's
// signature, the parentheses followed by a body.
bool Defines(const std::string &source, const std::string &name)
{
    for (size_t at = source.find(name + "("); at != std::string::npos;
         at = source.find(name + "(", at + 1)) {
        size_t lineStart = source.rfind('\n', at) + 1;
        bool topLevel =
            isalpha((unsigned char)source[lineStart]) &&
            (at == 0 || !(isalnum((unsigned char)source[at - 1]) || source[at - 1] == '_'));
        size_t close = ClosingParenthesis(source, at + name.size());
        size_t next =
            close == std::string::npos ? close : source.find_first_not_of(" \n", close + 1);
        if (topLevel && next != std::string::npos && source[next] == '{')
            return true;
    }
    return false;
}

// Each platform header says which files implement its functions, and each
// file it names defines them.
TEST(Layout, EachPlatformFunctionIsWhereItsHeaderSays)
{
    std::string root = SourceRoot();
    size_t checked = 0;
    for (const auto &item : fs::directory_iterator(root + "platform")) {
        std::string name = item.path().filename().string();
        if (!EndsWith(name, ".h"))
            continue;
        for (const Declared &function : DeclaredFunctions(ReadFile(item.path().string()))) {
            checked++;
            EXPECT_FALSE(function.Files.empty()) << "platform/" << name << ": " << function.Name
                                                 << " has no \"Implemented in\" line";
            for (const std::string &file : function.Files) {
                std::string path = root + "platform/" + file;
                EXPECT_TRUE(fs::is_regular_file(path) && Defines(ReadFile(path), function.Name))
                    << "platform/" << name << ": " << function.Name << " is not defined in "
                    << file;
            }
        }
    }
    EXPECT_GT(checked, 50u) << "the platform headers' declarations were not found";
}

} // namespace
