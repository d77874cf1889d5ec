// Helpers shared by the native tests: scratch directories, files, and
// archives made by the real rar command.
#ifndef KVET_TEST_SUPPORT_H
#define KVET_TEST_SUPPORT_H

#include <string>
#include <vector>

// A fresh directory under the build's scratch area, removed on destruction.
struct ScratchDir {
    std::string Path;
    ScratchDir();
    ~ScratchDir();
    std::string operator/(const std::string &name) const { return Path + "/" + name; }
};

void WriteFile(const std::string &path, const std::string &data);
std::string ReadFile(const std::string &path);
bool Exists(const std::string &path);
void MakeDirs(const std::string &path);
// Removes path and everything below it (rm -rf, read-only folders too),
// without a process; links are removed, never followed.
void RemoveTree(const std::string &path);
// Runs a shell command; returns its exit status.
int Shell(const std::string &command);
std::string Quote(const std::string &text);
// Every file and directory below root, relative, sorted ("dir/" for dirs).
std::vector<std::string> ListTree(const std::string &root);

// Writes text at path as a log this computer wrote: its record stored first,
// as the installer's own writer does. Throws when the record is refused.
void WriteTrustedLog(const std::string &path, const std::string &text);

// The lead bytes of code page 932, where a character may end in 0x5C, for
// the tests of walking text by whole characters.
inline int IsLeadByte932(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

// Binds the real unrar library once for the whole test program.
void BindRealLibrary();

#endif
