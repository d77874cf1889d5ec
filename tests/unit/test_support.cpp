// Helpers shared by the native tests; see test_support.h.
#include "tests/unit/test_support.h"

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "common/unrar_api.h"
#include "install/trust.h"
#include "startup/unrar_binding.h"

// Gives the native tests throwaway directories plus small file, tree and shell helpers. A
// ScratchDir makes a unique folder under TMPDIR (or P_tmpdir) and points LOCALAPPDATA inside it,
// so the fallback log place lives and dies with that folder; its destructor removes the whole tree
// through RemoveTree. WriteTrustedLog stores a log's record through RecordLogBytes before writing
// the bytes, and BindRealLibrary binds libunrar only while Unrar.Module is unset.
ScratchDir::ScratchDir()
{
    std::string base = P_tmpdir;
    if (const char *tmp = getenv("TMPDIR"))
        base = tmp;
    std::string pattern = base + "/kvet-test-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    Path = buffer.data();
    // The fallback place of installation logs, per test, never the home.
    setenv("LOCALAPPDATA", (Path + "/localappdata").c_str(), 1);
}

ScratchDir::~ScratchDir()
{
    RemoveTree(Path);
}

// Folders made read-only by a test are opened for writing first, so that
// what they hold can go.
static int OpenForRemoval(const char *path, const struct stat *info, int kind, struct FTW *)
{
    if (kind == FTW_D && !(info->st_mode & S_IWUSR))
        chmod(path, info->st_mode | S_IRWXU);
    return 0;
}

static int RemoveOne(const char *path, const struct stat *, int kind, struct FTW *)
{
    // FTW_DP marks a folder reported after its contents; anything else, links included, is
    // unlinked, and failures are ignored so the walk goes on.
    if (kind == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

void RemoveTree(const std::string &path)
{
    // The first, top-down pass gives read-only folders owner permissions, so the second,
    // depth-first pass can empty each folder before its rmdir; FTW_PHYS keeps links from being
    // followed.
    nftw(path.c_str(), OpenForRemoval, 32, FTW_PHYS);
    nftw(path.c_str(), RemoveOne, 32, FTW_PHYS | FTW_DEPTH);
}

void WriteFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

bool Exists(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

void MakeDirs(const std::string &path)
{
    // Every folder on the way, as mkdir -p makes them, without a process.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (!folder.empty() && mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make " + folder);
        if (at == std::string::npos)
            break;
    }
}

int Shell(const std::string &command)
{
    int status = system(command.c_str());
    // -1 whenever the command did not exit normally, as when a signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string &text)
{
    // Single quotes stop all shell expansion; an inner quote closes, is escaped, and reopens, so
    // it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<std::string> ListTree(const std::string &root)
{
    std::vector<std::string> entries;
    std::function<void(const std::string &)> walk = [&](const std::string &relative) {
        std::string dir = relative.empty() ? root : root + "/" + relative;
        DIR *handle = opendir(dir.c_str());
        if (!handle)
            return;
        while (struct dirent *entry = readdir(handle)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::string path = relative.empty() ? name : relative + "/" + name;
            struct stat info;
            // lstat, so a link to a folder is listed as a plain entry and never descended into.
            lstat((root + "/" + path).c_str(), &info);
            if (S_ISDIR(info.st_mode)) {
                entries.push_back(path + "/");
                walk(path);
            } else {
                entries.push_back(path);
            }
        }
        closedir(handle);
    };
    walk("");
    // Sorting makes the result independent of readdir order, so tests compare it with fixed
    // vectors.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void WriteTrustedLog(const std::string &path, const std::string &text)
{
    // Whatever was there is replaced, trusted or not.
    remove(path.c_str());
    // The record is stored before the bytes, so a refused record throws with nothing written at
    // path.
    if (!RecordLogBytes(path.c_str(), text.data(), text.size()))
        throw std::runtime_error("no record for " + path);
    WriteFile(path, text);
}

void BindRealLibrary()
{
    // Tests of the binding itself may have released it meanwhile.
    if (Unrar.Module)
        return;
    char error[256];
    if (!BindExtractionLibrary("libunrar.so", error, sizeof error))
        throw std::runtime_error(error);
}
