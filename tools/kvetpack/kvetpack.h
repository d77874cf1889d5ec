// What the packager's files share: its options, what it learns about the
// content and the archive set, the values of kvet.ini, and each step.
// Internal to kvetpack and its unit tests.
#ifndef KVETPACK_KVETPACK_H
#define KVETPACK_KVETPACK_H

#include <string>
#include <vector>

#include "common/formats.h"
#include "common/text.h"

// A value written into kvet.ini as given, unchecked: for tests of how the
// installer copes with hostile settings.
struct RawSetting {
    std::string Key; // spelled as formats.h spells it
    std::string Value;
};

struct PackOptions {
    std::string Content, Name, Destination, Output;
    std::string Nfo, Midi, Reg, Installer;
    std::string ArchiveBase;
    std::string RarProgram;
    unsigned long long VolumeSize; // 0: one volume of any size
    int Force, Quiet;
    std::vector<RawSetting> RawSettings;
};

struct ContentEntry {
    std::string Name; // relative, "/" between components
    int Directory;
    unsigned long long Size;
};

struct ArchiveSummary {
    std::vector<std::string> Volumes; // file names, first volume first
    long Files, Directories;
    unsigned long long Bytes;
};

// Everything kvet.ini will hold.
struct ReleaseSettings {
    int Given[SETTINGS_TEXT_KEY_COUNT];
    std::string Plain[SETTINGS_TEXT_KEY_COUNT];
    long Files, Megabytes;
    // Each replaces the checked value of its key.
    std::vector<RawSetting> Raw;
};

// Messages (support.cpp).
std::string Format(const char *format, ...) KVET_PRINTF(1, 2);
// Prints the reason on stderr and returns 0, for `return Refuse(...)`.
int Refuse(const char *format, ...) KVET_PRINTF(1, 2);
void Note(const char *format, ...) KVET_PRINTF(1, 2);

// Names and paths (support.cpp).
int EqualsIgnoringCase(const std::string &a, const std::string &b);
std::string LowerCase(std::string text);
std::string BaseName(const std::string &path);
int IsDirectory(const std::string &path);
int PathExists(const std::string &path);
// The absolute path with no links, or "" (errno set).
std::string RealPath(const std::string &path);
// The names in a folder but "." and "..", sorted.
int ListFolder(const std::string &folder, std::vector<std::string> *names);

// The content folder (content.cpp).
// Why Windows (or the installer's ANSI view of names) would not give a file
// this name: NULL when it would.
const char *WindowsNameProblem(const std::string &name);
// The default archive base, made from the release name.
std::string ArchiveBaseFromName(const std::string &name);
// Every file and folder below root (relative names, sorted); refuses what
// the installer could not recreate as it stands.
int WalkContent(const std::string &root, std::vector<ContentEntry> *entries);

// rar and its volumes (rar.cpp).
// Archives the content's entries, named one a line in the scratch file
// listPath (removed again), in their order.
int RunRar(const PackOptions &options, const std::string &contentDir,
           const std::vector<ContentEntry> &content, const std::string &archivePath,
           const std::string &listPath);
// The volumes rar wrote into the folder, first volume first; needs the
// library bound.
int FindVolumes(const std::string &folder, const std::string &base,
                std::vector<std::string> *volumes);

// The set checked through the unrar library (check.cpp).
int BindUnrarLibrary(void);
// Tests every entry as the installer walks the set and compares the entries
// with the content; fills the summary's counts.
int CheckArchive(const std::string &folder, const std::vector<ContentEntry> &content,
                 ArchiveSummary *summary);

// kvet.ini (settings.cpp).
// Why the reader would not get this value of that key back as given: "" when
// it would.
std::string SettingProblem(SettingsTextKey key, const std::string &plain);
// The table's spelling of a key --raw-setting may name, or NULL.
const char *RawSettingKey(const std::string &name);
std::string SettingsText(const ReleaseSettings &settings);
// Reads the file back with the installer's reader and buffers; raw values
// are not checked.
int CheckSettings(const std::string &path, const ReleaseSettings &settings);

// The release folder (release.cpp).
// Everything that needs no writing: the options, the content, the values.
int CheckInputs(const PackOptions &options, ReleaseSettings *settings, std::string *contentDir,
                std::vector<ContentEntry> *content, std::string *output);
// Builds and checks the release in the fresh folder `partial`.
int BuildRelease(const PackOptions &options, ReleaseSettings *settings,
                 const std::string &contentDir, const std::vector<ContentEntry> &content,
                 const std::string &partial, ArchiveSummary *summary);
// Moves the finished release to its place; an old one goes only once the
// new one is there.
int MoveIntoPlace(const std::string &partial, const std::string &output, int force);
void RemoveTree(const std::string &path);

#endif
