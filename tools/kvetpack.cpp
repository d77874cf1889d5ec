// kvetpack: the release packager. It archives a folder of content into a
// RAR volume set with the rar command, writes kvet.ini with the release's
// text values scrambled the way the installer unscrambles them, copies the
// optional release files (and the installer itself) beside them, and checks
// the whole release through the unrar library and the installer's own
// profile reader before it moves it into place. A native host tool: it is
// never shipped and never runs beside the installer.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "common/unrar_api.h"
#include "install/entries.h"
#include "platform/platform.h"
#include "common/formats.h"
#include "startup/unrar_binding.h"

// These expand to string literals, so the help text can join them by literal concatenation.
#define INSTALLER_PROGRAM INSTALLER_PROGRAM_NAME
#define INSTALLER_LIBRARY UNRAR_LIBRARY_NAME
#define INSTALL_LOG_NAME LOG_FILE_NAME

// The six scrambled values, in the order kvet.ini holds them.
enum ValueIndex {
    VALUE_DESTINATION,
    VALUE_NAME,
    VALUE_RAR,
    VALUE_NFO,
    VALUE_REG,
    VALUE_MIDI,
    // The count of scrambled values. main fills values[] from SettingsTextKeys by these indexes,
    // so that table must list the keys in this same order.
    VALUE_COUNT
};

// One text value of kvet.ini. Shift is added to each byte modulo 256 when the value is stored.
// Given says whether the key is written at all. Plain holds the bytes as the user should see them.
struct StoredValue {
    const char *Key;
    unsigned char Shift;
    size_t BufferSize; // the installer's buffer, terminator included
    int Given;
    std::string Plain;
};

// The command line as parsed. Empty strings stand for options not given, except RarProgram, which
// ParseOptions presets to "rar".
struct PackOptions {
    std::string Content, Name, Destination, Output;
    std::string Nfo, Midi, Reg, Installer;
    std::string ArchiveBase;
    std::string RarProgram;
    unsigned long long VolumeSize; // 0: one volume of any size
    int Force, Quiet;
};

// Folders carry a Size of 0; CheckArchive compares the size only for files.
struct ContentEntry {
    std::string Name; // relative, "/" between components
    int Directory;
    unsigned long long Size;
};

// Filled in two steps: FindVolumes supplies Volumes, and CheckArchive counts Files, Directories
// and Bytes (the sum of unpacked file sizes).
struct ArchiveSummary {
    std::vector<std::string> Volumes; // file names, first volume first
    long Files, Directories;
    unsigned long long Bytes;
};

// What the volume callback learns while the set is walked.
struct VolumeWalk {
    // Names reported through UCM_CHANGEVOLUME. The first volume is opened directly and does not
    // appear here.
    std::vector<std::string> Opened; // full paths, in the order reached
    // Non-empty once the library has asked for a volume it could not find; the error messages of
    // CheckArchive name it.
    std::string Missing;
};

// Printed to stderr after a usage error, and to stdout together with HELP for --help.
static const char USAGE[] =
    "Usage: kvetpack --content DIR --name NAME --destination PATH --output OUTDIR\n"
    "                [--volume-size SIZE] [--nfo FILE] [--midi FILE] [--reg FILE]\n"
    "                [--installer DIR] [--archive BASE] [--rar PROGRAM] [--force] [--quiet]\n";

static const char HELP[] =
    "Builds a complete KVET release directory from a folder of content.\n"
    "\n"
    "Required:\n"
    "  --content DIR        folder whose files and subfolders are installed; its\n"
    "                       contents (not the folder itself) become the top of the\n"
    "                       destination. Only plain files and folders with ASCII\n"
    "                       names that Windows accepts are packed; symbolic links,\n"
    "                       devices and names that differ only in case are refused.\n"
    "  --name NAME          release name shown in the installer's window title, its\n"
    "                       release field and its success box (\"Name\").\n"
    "  --destination PATH   default installation directory the user may edit, as a\n"
    "                       Windows path, e.g. 'C:\\Games\\X' (\"DefaultDestination\").\n"
    "  --output OUTDIR      release directory to create. It must not exist yet,\n"
    "                       unless --force is given; its parent must exist.\n"
    "\n"
    "Optional:\n"
    "  --volume-size SIZE   split the archive into volumes of at most SIZE bytes, to\n"
    "                       fit disks; a suffix k (x1024) or m (x1048576) may follow,\n"
    "                       e.g. 200k or 1400k. Without it the archive is one file.\n"
    "  --nfo FILE           release notes (code page 437 text) shown by \"Read NFO\"\n"
    "                       (\"NFOFile\"). Without it the installer looks for\n"
    "                       \"" DEFAULT_NFO_NAME "\" and shows nothing when it is absent.\n"
    "  --midi FILE          Standard MIDI File played in a loop (\"MIDIFile\").\n"
    "  --reg FILE           registry file handed to the Registry Editor after a\n"
    "                       successful installation (\"REGFile\").\n"
    "  --installer DIR      folder holding the Windows build's " INSTALLER_PROGRAM " and\n"
    "                       " INSTALLER_LIBRARY "; both are copied into the release.\n"
    "  --archive BASE       base name of the archive volumes (default: the release\n"
    "                       name with every character other than letters, digits,\n"
    "                       '-', '_' and '.' turned into '_').\n"
    "  --rar PROGRAM        the rar command to run (default: rar, found on PATH).\n"
    "  --force              replace an existing OUTDIR, once the new release is\n"
    "                       complete and checked.\n"
    "  --quiet              no progress output from rar.\n"
    "  --help               this text.\n"
    "\n"
    "Output: OUTDIR holds the archive volumes (BASE.rar, or BASE.part1.rar,\n"
    "BASE.part2.rar, ... when split), kvet.ini, a copy of each optional file under\n"
    "its own file name, and " INSTALLER_PROGRAM " and " INSTALLER_LIBRARY " with --installer.\n"
    "kvet.ini has one section [" SETTINGS_SECTION "] with the text values \"DefaultDestination\",\n"
    "\"Name\", \"RARFile\" (the first volume), \"NFOFile\", \"REGFile\" and \"MIDIFile\"\n"
    "(only those given; file names relative to OUTDIR), and two plain numbers:\n"
    "\"Files\", the number of files the installer extracts (the range of its\n"
    "progress bar), and \"FreeDiskSpace\", the unpacked size in units of\n"
    "1,000,000 bytes, rounded up.\n"
    "\n"
    "Scrambling: each text value is stored with every byte raised by its key's\n"
    "shift, modulo 256: DefaultDestination 7, Name 11, RARFile 13, NFOFile 17,\n"
    "REGFile 19, MIDIFile 23. Values are taken as the bytes given; the installer\n"
    "shows them in the ANSI code page of the Windows it runs on. A value whose\n"
    "stored form the installer would read back differently is refused: one that\n"
    "would be stored with a line break or a zero byte, begin or end with a blank,\n"
    "or stand between a pair of matching quotes, and one longer than the\n"
    "installer's buffer (127 characters; RARFile 63).\n"
    "\n"
    "Checks: before it reports success, kvetpack tests every entry of the volume\n"
    "set through the unrar library (CRCs, that every volume is reached, that the\n"
    "entries are exactly the content folder's) and reads kvet.ini back as the\n"
    "installer does. The release is built in OUTDIR.partial-XXXXXX beside OUTDIR\n"
    "and renamed into place only when complete; on any failure nothing is left.\n"
    "Exit status: 0 on success, 1 when packing failed, 2 for bad usage.\n";

// An allocating formatter, so that messages need no fixed buffers.
static std::string Format(const char *format, ...) KVET_PRINTF(1, 2);
// The first vsnprintf only measures the text. The second formats it from a va_copy, because args
// cannot be reused after the first call has consumed it. A 5-character result gets a 6-byte
// buffer, of which the string keeps 5. An empty text, or a formatting error (a negative length),
// gives "".
static std::string Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(NULL, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer((size_t)length + 1);
        vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), (size_t)length);
    }
    va_end(again);
    return text;
}

// Prints the reason on stderr and returns 0, for `return Refuse(...)`.
static int Refuse(const char *format, ...) KVET_PRINTF(1, 2);
// Writes "kvetpack: " and the message as one line on stderr.
static int Refuse(const char *format, ...)
{
    va_list args;
    fputs("kvetpack: ", stderr);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return 0;
}

// Sizes are compared first, so a prefix such as "kvet" does not match "kvet.ini".
static int EqualsIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Only ASCII A-Z are lowered; bytes of 0x80 and above are left as they are, which matches the
// ASCII-only names the walk accepts.
static std::string LowerCase(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

// Whatever follows the last '/', or the whole path when there is none. "a/b/" gives "", which
// CheckInputs relies on after stripping trailing slashes.
static std::string BaseName(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// stat follows symbolic links, so a link to a folder counts as a folder here, while PathExists
// below uses lstat and so also sees a dangling link.
static int IsDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static int PathExists(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Returns "" on failure with errno left as realpath set it, which CheckInputs prints.
static std::string RealPath(const std::string &path)
{
    char *resolved = realpath(path.c_str(), NULL);
    if (!resolved)
        return "";
    std::string text = resolved;
    free(resolved);
    return text;
}

// ---------------------------------------------------------------------------
// Values and names

// Why the installer would not read the value back as given: "" when it
// reads it faithfully. The checks follow the profile reader, which ends a
// line at a line break, a value at a zero byte, drops blanks around a value
// and removes one pair of matching quotes.
static std::string ValueProblem(const StoredValue &value)
{
    // Each test reflects one way the installer's reader would hand back something other than
    // Plain.
    const std::string &plain = value.Plain;
    size_t length = plain.size();
    if (length == 0)
        return "it is empty";
    // BufferSize counts the terminator, so a buffer of 64 admits at most 63 bytes.
    if (length > value.BufferSize - 1)
        return Format("it is %zu characters long and the installer reads at most %zu", length,
                      value.BufferSize - 1);
    std::string stored(length, '\0');
    for (size_t i = 0; i < length; i++) {
        unsigned char byte = (unsigned char)plain[i];
        // The sum wraps modulo 256. With a shift of 7, byte 0xf9 becomes 0x100 and is stored as
        // 0x00, which the test below refuses.
        unsigned char scrambled = (unsigned char)(byte + value.Shift);
        if (scrambled == 0)
            return Format("character %zu (0x%02x) would be stored as a zero byte, which ends the "
                          "value",
                          i + 1, byte);
        // With a shift of 13, byte 0xfd (253) becomes 266, stored as 266 - 256 = 10, a line feed.
        if (scrambled == '\n' || scrambled == '\r')
            return Format("character %zu (0x%02x) would be stored as a line break, which ends the "
                          "line",
                          i + 1, byte);
        stored[i] = (char)scrambled;
    }
    // The blank and quote tests look at the stored bytes, since those are what the reader sees
    // before it unscrambles anything.
    unsigned char first = (unsigned char)stored[0];
    unsigned char last = (unsigned char)stored[length - 1];
    if (ProfileIsBlank(first))
        return Format("its first character (0x%02x) would be stored as the blank 0x%02x, which the "
                      "settings reader drops",
                      (unsigned char)plain[0], first);
    if (ProfileIsBlank(last))
        return Format("its last character (0x%02x) would be stored as the blank 0x%02x, which the "
                      "settings reader drops",
                      (unsigned char)plain[length - 1], last);
    // A single quote character alone is not a pair, so a stored value must be at least 2 bytes
    // long to be refused here.
    if (length >= 2 && (first == '"' || first == '\'') && last == first)
        return Format("its stored form would begin and end with the quote %c, a pair the settings "
                      "reader removes",
                      first);
    return "";
}

// Used only for a note: such values are still stored.
static int HasNonAscii(const std::string &text)
{
    for (char c : text)
        if ((unsigned char)c >= 0x80)
            return 1;
    return 0;
}

// Why Windows (or the installer's ANSI view of names) would not give a file
// this name: NULL when it would.
static const char *ComponentProblem(const std::string &name)
{
    static const char *const devices[] = {"con", "prn", "aux", "nul"};
    if (name.empty())
        return "empty name";
    for (char c : name) {
        unsigned char byte = (unsigned char)c;
        // Control bytes, DEL and every byte of 0x80 and above are refused, so accepted names are
        // pure printable ASCII.
        if (byte < 0x20 || byte >= 0x7f)
            return "a character outside printable ASCII, which the installer's ANSI code page "
                   "may not hold";
        if (strchr("\\:*?\"<>|", c))
            return "a character Windows does not allow in file names";
    }
    if (name.back() == '.' || name.back() == ' ')
        return "a trailing dot or blank, which Windows drops";
    // The stem runs up to the first dot, so "CON.txt" and "con" are both reserved; "con_" is not.
    std::string stem = LowerCase(name.substr(0, name.find('.')));
    for (const char *device : devices)
        if (stem == device)
            return "a device name Windows reserves";
    // COM1 to COM9 and LPT1 to LPT9 are reserved, while "com0" and "com10" pass.
    if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
        stem[3] >= '1' && stem[3] <= '9')
        return "a device name Windows reserves";
    return NULL;
}

// The default archive base: the release name with anything but a safe file
// name character turned into '_'.
static std::string ArchiveBaseFromName(const std::string &name)
{
    // "My Game! v2" becomes "My_Game__v2". Leading dots and underscores are then cut, the result
    // is cut to 40 bytes, and trailing dots and underscores are removed. A name left with nothing,
    // such as "!!!", gives "release".
    std::string base;
    for (char c : name) {
        int safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_' || c == '.';
        base += safe ? c : '_';
    }
    size_t start = base.find_first_not_of("._");
    base = start == std::string::npos ? "" : base.substr(start);
    // Room for ".part1.rar" and more within the 63 characters of "RARFile".
    if (base.size() > 40)
        base.resize(40);
    while (!base.empty() && (base.back() == '.' || base.back() == '_'))
        base.pop_back();
    return base.empty() ? "release" : base;
}

// ---------------------------------------------------------------------------
// Options

static int ParseVolumeSize(const std::string &text, unsigned long long *size)
{
    // The leading digit test keeps strtoull from taking blanks, a sign or "0x". The suffix is
    // case-free: "200k" gives 204800, "1400k" gives 1433600, and "b" or no suffix means bytes.
    // Zero is refused, and so is a product that would exceed ULLONG_MAX, tested before the
    // multiplication.
    char *end = NULL;
    errno = 0;
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return 0;
    unsigned long long number = strtoull(text.c_str(), &end, 10);
    if (errno || end == text.c_str())
        return 0;
    unsigned long long unit = 1;
    std::string suffix = LowerCase(end);
    if (suffix == "k")
        unit = 1024;
    else if (suffix == "m")
        unit = 1024 * 1024;
    else if (suffix != "" && suffix != "b")
        return 0;
    if (number == 0 || number > ULLONG_MAX / unit)
        return 0;
    *size = number * unit;
    return 1;
}

// Returns 1 to go on, 0 after a usage error, -1 after --help.
static int ParseOptions(int argc, char **argv, PackOptions *options)
{
    // Collected here and converted after the loop, so VolumeSize stays 0 unless the option is
    // given.
    std::string volumeSize;
    // The first four are required.
    struct TextOption {
        const char *Name;
        std::string *Target;
        int Seen;
    } texts[] = {
        {"--content", &options->Content, 0},     {"--name", &options->Name, 0},
        {"--destination", &options->Destination, 0}, {"--output", &options->Output, 0},
        {"--nfo", &options->Nfo, 0},             {"--midi", &options->Midi, 0},
        {"--reg", &options->Reg, 0},             {"--installer", &options->Installer, 0},
        {"--archive", &options->ArchiveBase, 0}, {"--rar", &options->RarProgram, 0},
        {"--volume-size", &volumeSize, 0},
    };

    // Defaults are set before the loop so that given options overwrite them.
    options->RarProgram = "rar";
    options->VolumeSize = 0;
    options->Force = 0;
    options->Quiet = 0;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            fputs(USAGE, stdout);
            fputs("\n", stdout);
            fputs(HELP, stdout);
            return -1;
        }
        if (argument == "--force") {
            options->Force = 1;
            continue;
        }
        if (argument == "--quiet") {
            options->Quiet = 1;
            continue;
        }
        // "--name=value" is split at its first '=', so the value may itself hold '='. Any other
        // form takes the next argument as the value, even one beginning with "--".
        std::string name = argument, value;
        int hasValue = 0;
        size_t equals = argument.find('=');
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = 1;
        }
        TextOption *option = NULL;
        for (TextOption &candidate : texts)
            if (name == candidate.Name)
                option = &candidate;
        if (!option)
            return Refuse("unknown option %s (see --help)", argument.c_str());
        if (!hasValue) {
            if (i + 1 >= argc)
                return Refuse("%s needs a value", name.c_str());
            value = argv[++i];
        }
        // A repeated option is refused even when both values are equal.
        if (option->Seen)
            return Refuse("%s given twice", name.c_str());
        option->Seen = 1;
        *option->Target = value;
    }
    for (int i = 0; i < 4; i++)
        if (!texts[i].Seen)
            return Refuse("%s is required (see --help)", texts[i].Name);
    // Only tested when the option was given; VolumeSize otherwise stays 0, one volume.
    if (!volumeSize.empty() && !ParseVolumeSize(volumeSize, &options->VolumeSize))
        return Refuse("--volume-size %s is not a size in bytes (a number, optionally followed by "
                      "k or m)",
                      volumeSize.c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// The content folder

// Collects every file and folder below root (relative names, sorted), and
// refuses what the installer could not recreate as it stands.
static int WalkContent(const std::string &root, const std::string &relative,
                       std::vector<ContentEntry> *entries)
{
    // Depth first: a folder's entry precedes its contents, and names within a folder come in byte
    // order. Returns 0 on the first refusal, with entries holding whatever was collected before
    // it.
    std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR *handle = opendir(folder.c_str());
    if (!handle)
        return Refuse("cannot read the folder %s: %s", folder.c_str(), strerror(errno));
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(handle)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(handle);
    std::sort(names.begin(), names.end());

    // Lowercased name to the first spelling seen, within this folder only. Sorting puts "A" before
    // "a", so a clash names the uppercase one as the earlier file.
    std::map<std::string, std::string> folded;
    for (const std::string &name : names) {
        std::string path = relative.empty() ? name : relative + "/" + name;
        std::string full = root + "/" + path;
        const char *problem = ComponentProblem(name);
        if (problem)
            return Refuse("cannot pack %s: its name has %s", full.c_str(), problem);
        std::string key = LowerCase(name);
        if (folded.count(key))
            return Refuse("cannot pack %s: Windows does not tell it from %s/%s", full.c_str(),
                          folder.c_str(), folded[key].c_str());
        folded[key] = name;
        // The length is that of the whole relative path with its "/" separators, the name as it
        // will stand in the archive.
        if (path.size() > LONGEST_ENTRY_NAME)
            return Refuse("cannot pack %s: its name in the archive would have %zu characters, and "
                          "the installer reads at most %d",
                          full.c_str(), path.size(), LONGEST_ENTRY_NAME);
        if ((problem = EntryNameProblem(path.c_str())) != NULL)
            return Refuse("cannot pack %s: %s", full.c_str(), problem);

        // lstat, so a symbolic link is not followed and falls into the refusing branch below.
        struct stat info;
        if (lstat(full.c_str(), &info) != 0)
            return Refuse("cannot read %s: %s", full.c_str(), strerror(errno));
        if (S_ISDIR(info.st_mode)) {
            entries->push_back(ContentEntry{path, 1, 0});
            if (!WalkContent(root, path, entries))
                return 0;
        } else if (S_ISREG(info.st_mode)) {
            if (!PlatformFileReadable(full.c_str()))
                return Refuse("cannot read %s: %s", full.c_str(), strerror(errno));
            entries->push_back(ContentEntry{path, 0, (unsigned long long)info.st_size});
        } else {
            return Refuse("cannot pack %s: only plain files and folders can be installed (a "
                          "symbolic link, device or pipe is not)",
                          full.c_str());
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Files and folders of the release

static int RemoveOne(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

static void RemoveTree(const std::string &path)
{
    // Errors are not reported: this only clears a partial or an old release.
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// Writes FROM's bytes to FOLDER/NAME, then reads the copy back and compares it byte for byte.
// Returns 0 with a message on any failure.
static int CopyInto(const std::string &from, const std::string &folder, const std::string &name)
{
    char *data, *copy;
    size_t size, copySize;
    std::string to = folder + "/" + name;
    if (!PlatformReadWholeFile(from.c_str(), &data, &size))
        return Refuse("cannot read %s", from.c_str());
    if (!PlatformWriteWholeFile(to.c_str(), data, size)) {
        free(data);
        return Refuse("cannot write %s", to.c_str());
    }
    // Read back, so that a short write on a full disk is not a release.
    if (!PlatformReadWholeFile(to.c_str(), &copy, &copySize)) {
        free(data);
        return Refuse("cannot read back %s", to.c_str());
    }
    int same = size == copySize && memcmp(data, copy, size) == 0;
    free(data);
    free(copy);
    if (!same)
        return Refuse("the copy %s differs from %s", to.c_str(), from.c_str());
    return 1;
}

// A readable plain file, given by the packager.
static int CheckInputFile(const char *option, const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return Refuse("%s %s: %s", option, path.c_str(), strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Refuse("%s %s: not a plain file", option, path.c_str());
    if (!PlatformFileReadable(path.c_str()))
        return Refuse("%s %s: cannot be read: %s", option, path.c_str(), strerror(errno));
    return 1;
}

// ---------------------------------------------------------------------------
// Running rar

static int RunRar(const PackOptions &options, const std::string &contentDir,
                  const std::string &archivePath)
{
    // Arguments in rar's command form: a command ("a"), switches, the archive, then the files. The
    // archive path is absolute, since rar runs in the content folder.
    std::vector<std::string> arguments = {options.RarProgram, "a", "-r", "-y", "-cfg-"};
    // -cfg- keeps the packager's rar configuration and RAR variable out.
    arguments.push_back(options.Quiet ? "-idq" : "-idc");
    // The size goes in bytes with a "b" suffix: 204800 becomes "-v204800b".
    if (options.VolumeSize)
        arguments.push_back(Format("-v%llub", options.VolumeSize));
    // Everything after "--" is taken as a name, so an archive path beginning with '-' is not read
    // as a switch.
    arguments.push_back("--");
    arguments.push_back(archivePath);
    // rar's own wildcard, run inside the folder: relative names, hidden
    // files included.
    arguments.push_back("*");

    // Pointers into the strings of arguments, which must stay alive until execvp; execvp wants
    // char *, hence &argument[0] rather than c_str().
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(NULL);

    // Flushed so that pending messages appear before rar's own output and the child's copy of the
    // stdio buffers is empty.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0)
        return Refuse("cannot start %s: %s", options.RarProgram.c_str(), strerror(errno));
    if (child == 0) {
        // Standard input from /dev/null, so that any question rar asks reads end of file instead
        // of waiting on the terminal.
        int input = open("/dev/null", O_RDONLY);
        if (input >= 0) {
            dup2(input, 0);
            close(input);
        }
        // A failed chdir exits with 126, reported below as an ordinary failure status, distinct
        // from 127 for a failed execvp.
        if (chdir(contentDir.c_str()) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status;
    // waitpid is retried when a signal interrupts it.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return Refuse("lost the rar process: %s", strerror(errno));
    }
    // 127 is the child's status when execvp fails; a rar that itself exits with 127 reads the
    // same.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return Refuse("cannot run %s (is rar installed and on PATH?)", options.RarProgram.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFEXITED(status))
            return Refuse("%s failed with exit status %d", options.RarProgram.c_str(),
                          WEXITSTATUS(status));
        return Refuse("%s was stopped by signal %d", options.RarProgram.c_str(),
                      WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Checking the archive set through the unrar library

typedef HANDLE(PASCAL *OpenArchiveExProc)(struct RAROpenArchiveDataEx *data);
typedef int(PASCAL *ReadHeaderExProc)(HANDLE archive, struct RARHeaderDataEx *header);

// Null until BindLibrary succeeds; IsFirstVolume and CheckArchive call them, so BindLibrary must
// run first.
static OpenArchiveExProc OpenArchiveEx;
static ReadHeaderExProc ReadHeaderEx;

static int BindLibrary(void)
{
    // Tried in order until one binds; on total failure, error holds the message of the last
    // attempt.
    static const char *const names[] = {"libunrar.so", "libunrar.so.5"};
    char error[256];
    int bound = 0;
    for (const char *name : names)
        if (!bound)
            bound = BindExtractionLibrary(name, error, sizeof error);
    if (!bound)
        return Refuse("cannot load the unrar library (libunrar.so) to check the archive: %s",
                      error);
    // The 64-bit sizes, the volume flags and a callback with user data are
    // only in the extended entry points.
    void *open = PlatformLibrarySymbol(Unrar.Module, "RAROpenArchiveEx");
    void *read = PlatformLibrarySymbol(Unrar.Module, "RARReadHeaderEx");
    if (!open || !read)
        return Refuse("the unrar library lacks RAROpenArchiveEx or RARReadHeaderEx");
    // memcpy carries each object pointer into a function pointer without a cast between the two
    // kinds.
    memcpy(&OpenArchiveEx, &open, sizeof open);
    memcpy(&ReadHeaderEx, &read, sizeof read);
    return 1;
}

// Returns 1 to let the library go on and -1 to stop it. Unhandled messages, including a password
// request, stop it. The wide volume notice is accepted but not recorded, so Opened holds only the
// narrow names.
static int CALLBACK OnVolume(UINT message, LPARAM userData, LPARAM name, LPARAM mode)
{
    VolumeWalk *walk = (VolumeWalk *)userData;
    // Data passes through unseen; a password request means an encrypted
    // entry the installer could not extract.
    if (message == UCM_PROCESSDATA || message == UCM_CHANGEVOLUMEW)
        return 1;
    if (message != UCM_CHANGEVOLUME)
        return -1;
    // RAR_VOL_ASK means the next volume was not found. The name is kept so that the error that
    // follows names the missing file rather than giving a bare code.
    if (mode == RAR_VOL_ASK) {
        // Everything lies in one folder: a volume the library cannot find
        // there is missing from the release.
        walk->Missing = (const char *)name;
        return -1;
    }
    // Any other mode reports a volume that was found and opened.
    walk->Opened.push_back((const char *)name);
    return 1;
}

// Opens the volume only to read its flags; returns 1 when the library sees
// it as the start of a set (or a whole archive).
static int IsFirstVolume(const std::string &path, int *first)
{
    // The return value tells only whether the file could be opened; the answer goes to *first. A
    // plain archive without the volume flag counts as a first volume.
    struct RAROpenArchiveDataEx open;
    memset(&open, 0, sizeof open);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    open.ArcName = name.data();
    open.OpenMode = RAR_OM_LIST;
    HANDLE archive = OpenArchiveEx(&open);
    if (!archive || open.OpenResult != 0) {
        if (archive)
            Unrar.CloseArchive(archive);
        return Refuse("the unrar library cannot open %s (unrar error %u)", path.c_str(),
                      open.OpenResult);
    }
    *first = (open.Flags & ROADF_FIRSTVOLUME) != 0 || (open.Flags & ROADF_VOLUME) == 0;
    Unrar.CloseArchive(archive);
    return 1;
}

// Finds the volumes rar wrote into the folder, first volume first.
static int FindVolumes(const std::string &folder, const std::string &base,
                       std::vector<std::string> *volumes)
{
    // At this point the partial folder holds only what rar wrote, since copies and kvet.ini come
    // later. So any file without the base prefix and the ".rar" end is refused.
    DIR *handle = opendir(folder.c_str());
    if (!handle)
        return Refuse("cannot read %s: %s", folder.c_str(), strerror(errno));
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(handle)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(handle);
    std::sort(names.begin(), names.end());
    std::string first;
    for (const std::string &name : names) {
        int isFirst = 0;
        // The size test keeps name.size() - 4 from underflowing on names shorter than the base
        // plus ".rar".
        if (name.compare(0, base.size(), base) != 0 || name.size() < base.size() + 4 ||
            name.compare(name.size() - 4, 4, ".rar") != 0)
            return Refuse("rar left an unexpected file %s", name.c_str());
        if (!IsFirstVolume(folder + "/" + name, &isFirst))
            return 0;
        if (isFirst) {
            if (!first.empty())
                return Refuse("rar wrote two first volumes, %s and %s", first.c_str(),
                              name.c_str());
            first = name;
        }
    }
    if (first.empty())
        return Refuse("rar wrote no first volume into %s", folder.c_str());
    // The first volume comes first, then the rest in byte order ("part10" before "part2"). Later
    // checks use only their membership and count.
    volumes->push_back(first);
    for (const std::string &name : names)
        if (name != first)
            volumes->push_back(name);
    return 1;
}

// Text for the library's error codes; any code not listed is shown as "unrar error" together with
// the number at the call site.
static const char *UnrarCodeName(int code)
{
    switch (code) {
    case ERAR_NO_MEMORY: return "not enough memory";
    case ERAR_BAD_DATA: return "damaged data (CRC error)";
    case ERAR_BAD_ARCHIVE: return "not a RAR archive";
    case ERAR_UNKNOWN_FORMAT: return "unknown archive format";
    case ERAR_EOPEN: return "cannot open a volume";
    case ERAR_EREAD: return "read error";
    case ERAR_MISSING_PASSWORD: return "encrypted";
    default: return "unrar error";
    }
}

// Walks the set as the installer does (open for extraction, every entry
// processed in turn), testing each entry's data, and compares what it finds
// with the content folder.
static int CheckArchive(const std::string &folder, const std::vector<ContentEntry> &content,
                        ArchiveSummary *summary)
{
    // Volumes[0] exists, as FindVolumes refuses a folder without a first volume.
    std::string firstPath = folder + "/" + summary->Volumes[0];
    std::vector<char> name(firstPath.begin(), firstPath.end());
    name.push_back('\0');
    VolumeWalk walk;
    struct RAROpenArchiveDataEx open;
    memset(&open, 0, sizeof open);
    open.ArcName = name.data();
    // Opened for extraction, so that ProcessFile with RAR_TEST can read and check each entry's
    // data.
    open.OpenMode = RAR_OM_EXTRACT;
    open.Callback = OnVolume;
    open.UserData = (LPARAM)&walk;
    HANDLE archive = OpenArchiveEx(&open);
    if (!archive || open.OpenResult != 0) {
        if (archive)
            Unrar.CloseArchive(archive);
        return Refuse("check failed: cannot open %s: %s (unrar error %u)", firstPath.c_str(),
                      UnrarCodeName((int)open.OpenResult), open.OpenResult);
    }

    // Keyed by the "/"-joined names of WalkContent, which are compared byte for byte with the
    // names the headers carry.
    std::map<std::string, const ContentEntry *> expected;
    for (const ContentEntry &entry : content)
        expected[entry.Name] = &entry;
    std::set<std::string> seen;
    // Static, so the function is not reentrant; the memset below clears what the previous header
    // left.
    static struct RARHeaderDataEx header; // some 14 KB: kept off the stack
    int ok = 1;
    summary->Files = 0;
    summary->Directories = 0;
    summary->Bytes = 0;
    for (;;) {
        memset(&header, 0, sizeof header);
        int result = ReadHeaderEx(archive, &header);
        if (result == ERAR_END_ARCHIVE)
            break;
        if (result != 0) {
            // A missing volume surfaces as an ordinary error code, so the callback's record is
            // checked first to give the clearer message.
            if (!walk.Missing.empty())
                ok = Refuse("check failed: the volume %s is missing", walk.Missing.c_str());
            else
                ok = Refuse("check failed: cannot read an entry header: %s (unrar error %d)",
                            UnrarCodeName(result), result);
            break;
        }
        std::string entryName = header.FileName;
        // The same test the installer makes of every entry.
        int isDirectory = (header.Flags & RHDF_DIRECTORY) != 0 || header.FileAttr == 16;
        // UnpSizeHigh 1 with UnpSize 0 gives 4294967296.
        unsigned long long size =
            ((unsigned long long)header.UnpSizeHigh << 32) | (unsigned long long)header.UnpSize;
        const char *problem = EntryNameProblem(entryName.c_str());
        // The length is checked only when EntryNameProblem found nothing, so the first problem
        // found is the one reported.
        if (!problem && entryName.size() > LONGEST_ENTRY_NAME)
            problem = "name too long for the installer";
        if (problem) {
            ok = Refuse("check failed: the installer would refuse the entry %s: %s",
                        entryName.c_str(), problem);
            break;
        }
        // Testing reads and verifies the entry's data without writing it, and moves on to the next
        // header, which is required before ReadHeaderEx can be called again.
        result = Unrar.ProcessFile(archive, RAR_TEST, NULL, NULL);
        if (result != 0) {
            if (!walk.Missing.empty())
                ok = Refuse("check failed: the volume %s is missing", walk.Missing.c_str());
            else
                ok = Refuse("check failed: entry %s: %s (unrar error %d)", entryName.c_str(),
                            UnrarCodeName(result), result);
            break;
        }
        auto found = expected.find(entryName);
        if (found == expected.end()) {
            ok = Refuse("check failed: the archive holds %s, which the content folder does not",
                        entryName.c_str());
            break;
        }
        // The name is recorded before the type and size check; a failure there ends the walk
        // anyway.
        if (!seen.insert(entryName).second) {
            ok = Refuse("check failed: the archive holds %s twice", entryName.c_str());
            break;
        }
        // Both must be folders or both files; sizes are compared only for files.
        if (found->second->Directory != isDirectory ||
            (!isDirectory && found->second->Size != size)) {
            ok = Refuse("check failed: the archive's entry %s does not match the content folder "
                        "(%s of %llu bytes in the archive)",
                        entryName.c_str(), isDirectory ? "a folder" : "a file", size);
            break;
        }
        if (isDirectory) {
            summary->Directories++;
        } else {
            summary->Files++;
            summary->Bytes += size;
        }
    }
    // Closed on every way out of the loop, before any check result is returned.
    Unrar.CloseArchive(archive);
    if (!ok)
        return 0;

    // Every content entry must have been met, which together with the loop's checks makes the
    // archive hold exactly the content.
    for (const ContentEntry &entry : content)
        if (!seen.count(entry.Name))
            return Refuse("check failed: the archive lacks %s", entry.Name.c_str());
    // Every volume rar wrote must be one the installer reaches, or it
    // ships a file nobody reads (or a set that ends early).
    std::set<std::string> reached = {summary->Volumes[0]};
    for (const std::string &path : walk.Opened)
        reached.insert(BaseName(path));
    for (const std::string &volume : summary->Volumes)
        if (!reached.count(volume))
            return Refuse("check failed: the volume %s is never reached from %s", volume.c_str(),
                          summary->Volumes[0].c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// kvet.ini

static std::string SettingsText(const StoredValue *values, long files, long megabytes)
{
    // CRLF lines, as the installer's platform writes profile files.
    std::string text = "[" SETTINGS_SECTION "]\r\n";
    for (int i = 0; i < VALUE_COUNT; i++) {
        if (!values[i].Given)
            continue;
        std::string stored = values[i].Plain;
        for (char &c : stored)
            c = (char)(unsigned char)((unsigned char)c + values[i].Shift);
        text += values[i].Key;
        text += "=" + stored + "\r\n";
    }
    text += Format("FreeDiskSpace=%ld\r\n", megabytes);
    text += Format("Files=%ld\r\n", files);
    return text;
}

// Reads the file back with the installer's reader and buffers.
static int CheckSettings(const std::string &path, const StoredValue *values, long files,
                         long megabytes)
{
    // Loads the written file and asks it for each key through the same calls the installer uses.
    Profile profile;
    if (!ProfileLoad(&profile, path.c_str())) {
        ProfileFree(&profile);
        return Refuse("check failed: cannot read back %s", path.c_str());
    }
    int ok = 1;
    for (int i = 0; i < VALUE_COUNT && ok; i++) {
        const StoredValue &value = values[i];
        const ProfileKey *key = ProfileFindKey(&profile, SETTINGS_SECTION, value.Key);
        // A key that was not given must be absent from the file.
        if (!value.Given) {
            if (key)
                ok = Refuse("check failed: %s holds \"%s\", which was not given", path.c_str(),
                            value.Key);
            continue;
        }
        char buffer[KVET_TEXT_SIZE];
        // The whole stored length, independent of the buffer, so a value the buffer would cut
        // short fails the comparison.
        size_t whole = 0;
        if (key)
            ProfileWholeValue(key, &whole);
        ProfileGetString(&profile, SETTINGS_SECTION, value.Key, "", buffer,
                         (unsigned)value.BufferSize);
        // The buffer is unscrambled in place, and the returned length is compared with the whole
        // stored length and with Plain.
        size_t length = UnscrambleValue(value.Shift, buffer, value.BufferSize);
        if (!key || whole != length || value.Plain != std::string(buffer, length))
            ok = Refuse("check failed: \"%s\" reads back as \"%s\", not \"%s\"", value.Key, buffer,
                        value.Plain.c_str());
    }
    // The default of -1 cannot equal a count, so an absent key fails.
    if (ok && ProfileGetInt(&profile, SETTINGS_SECTION, "Files", -1) != files)
        ok = Refuse("check failed: \"Files\" does not read back as %ld", files);
    if (ok && ProfileGetInt(&profile, SETTINGS_SECTION, "FreeDiskSpace", -1) != megabytes)
        ok = Refuse("check failed: \"FreeDiskSpace\" does not read back as %ld", megabytes);
    ProfileFree(&profile);
    return ok;
}

// ---------------------------------------------------------------------------
// Putting it together

// Everything that needs no writing: the options, the content, the values.
static int CheckInputs(const PackOptions &options, StoredValue *values, std::string *contentDir,
                       std::vector<ContentEntry> *content, std::string *output)
{
    values[VALUE_DESTINATION].Plain = options.Destination;
    values[VALUE_DESTINATION].Given = 1;
    values[VALUE_NAME].Plain = options.Name;
    values[VALUE_NAME].Given = 1;

    // Release files keep their own names; they and the archive share the
    // folder with what the installer itself puts there.
    std::vector<std::string> taken = {SETTINGS_FILE_NAME, INSTALL_LOG_NAME};
    if (!options.Installer.empty()) {
        taken.push_back(INSTALLER_PROGRAM);
        taken.push_back(INSTALLER_LIBRARY);
    }
    struct {
        const char *Option;
        const std::string *Path;
        ValueIndex Index;
    } files[] = {{"--nfo", &options.Nfo, VALUE_NFO},
                 {"--reg", &options.Reg, VALUE_REG},
                 {"--midi", &options.Midi, VALUE_MIDI}};
    // A trailing ".rar" in any case is cut, so "Game.RAR" gives "Game"; a base of exactly ".rar"
    // stays whole because of the size test.
    std::string base = options.ArchiveBase.empty() ? ArchiveBaseFromName(options.Name)
                                                   : options.ArchiveBase;
    if (base.size() > 4 && EqualsIgnoringCase(base.substr(base.size() - 4), ".rar"))
        base.resize(base.size() - 4);
    for (const auto &file : files) {
        if (file.Path->empty())
            continue;
        if (!CheckInputFile(file.Option, *file.Path))
            return 0;
        std::string name = BaseName(*file.Path);
        const char *problem = ComponentProblem(name);
        if (problem)
            return Refuse("%s %s: the file name has %s", file.Option, file.Path->c_str(), problem);
        for (const std::string &other : taken)
            if (EqualsIgnoringCase(name, other))
                return Refuse("%s %s: the release already has a file named %s", file.Option,
                              file.Path->c_str(), other.c_str());
        std::string lower = LowerCase(name), lowerBase = LowerCase(base);
        // A release file named like "<base>.<anything>.rar", such as "game.part3.rar" or
        // "game.rar" for the base "Game", is refused.
        if (lower.compare(0, lowerBase.size() + 1, lowerBase + ".") == 0 && lower.size() > 4 &&
            lower.compare(lower.size() - 4, 4, ".rar") == 0)
            return Refuse("%s %s: the name could be taken for an archive volume", file.Option,
                          file.Path->c_str());
        taken.push_back(name);
        values[file.Index].Plain = name;
        values[file.Index].Given = 1;
    }

    const char *problem = ComponentProblem(base);
    if (problem || base.find('/') != std::string::npos)
        return Refuse("--archive %s: the name has %s", base.c_str(),
                      problem ? problem : "a folder in it");
    // The volume names are known only once rar has run; the shortest of
    // them is checked now so that an impossible base is refused at once.
    values[VALUE_RAR].Plain = base + ".rar";
    values[VALUE_RAR].Given = 1;

    // Run only after every Plain has been set. RARFile here is still the unsplit name, and
    // BuildRelease checks it again with the real first volume.
    for (int i = 0; i < VALUE_COUNT; i++) {
        if (!values[i].Given)
            continue;
        std::string reason = ValueProblem(values[i]);
        if (!reason.empty())
            return Refuse("cannot store \"%s\" in %s: %s", values[i].Key, SETTINGS_FILE_NAME,
                          reason.c_str());
        if (HasNonAscii(values[i].Plain))
            fprintf(stderr,
                    "kvetpack: note: \"%s\" holds bytes outside ASCII; the installer shows them "
                    "in the ANSI code page of the Windows it runs on\n",
                    values[i].Key);
    }

    if (!options.Installer.empty()) {
        if (!IsDirectory(options.Installer))
            return Refuse("--installer %s: not a folder", options.Installer.c_str());
        for (const char *name : {INSTALLER_PROGRAM, INSTALLER_LIBRARY})
            if (!CheckInputFile("--installer", options.Installer + "/" + name))
                return 0;
    }

    if (!IsDirectory(options.Content))
        return Refuse("--content %s: not a folder", options.Content.c_str());
    *contentDir = RealPath(options.Content);
    if (contentDir->empty())
        return Refuse("--content %s: %s", options.Content.c_str(), strerror(errno));
    if (!WalkContent(*contentDir, "", content))
        return 0;
    if (content->empty())
        return Refuse("--content %s: the folder is empty, there is nothing to install",
                      options.Content.c_str());

    // Trailing slashes go, but "/" itself stays, to be refused below.
    std::string out = options.Output;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    std::string leaf = BaseName(out);
    if (out.empty() || leaf.empty() || leaf == "." || leaf == ".." || out == "/")
        return Refuse("--output %s: name a new folder", options.Output.c_str());
    // The parent keeps its trailing slash: "rel/out" gives "rel/", and a bare "out" gives ".".
    std::string parent = out.size() > leaf.size() ? out.substr(0, out.size() - leaf.size()) : ".";
    std::string realParent = RealPath(parent);
    if (realParent.empty() || !IsDirectory(realParent))
        return Refuse("--output %s: the folder %s does not exist", options.Output.c_str(),
                      parent.c_str());
    *output = (realParent == "/" ? "" : realParent) + "/" + leaf;
    // An existing path is replaced only with --force, and only when it is a folder.
    if (PathExists(*output)) {
        if (!options.Force)
            return Refuse("--output %s already exists (use --force to replace it)",
                          options.Output.c_str());
        if (!IsDirectory(*output))
            return Refuse("--output %s exists and is not a folder; not replacing it",
                          options.Output.c_str());
    }
    // The release is built beside the output; inside the content folder rar
    // would pack its own volumes.
    std::string inside = *contentDir + "/";
    // With content /a/c, the output /a/c/r (parent equals content), /a/c/x/r (parent inside) and
    // /a/c itself are all refused.
    if (realParent == *contentDir || realParent.compare(0, inside.size(), inside) == 0 ||
        *output == *contentDir)
        return Refuse("--output %s lies inside the content folder", options.Output.c_str());
    return 1;
}

// Moves the finished release to its place; an old one goes only once the
// new one is there.
static int MoveIntoPlace(const std::string &partial, const std::string &output, int force)
{
    // With no release in place, one rename is the whole move.
    if (!PathExists(output)) {
        if (rename(partial.c_str(), output.c_str()) != 0)
            return Refuse("cannot rename %s to %s: %s", partial.c_str(), output.c_str(),
                          strerror(errno));
        return 1;
    }
    if (!force)
        return Refuse("%s appeared while packing; not replacing it", output.c_str());
    // mkdtemp creates an empty placeholder folder with a unique name, which the rename below
    // replaces with the old release.
    std::string old = output + ".old-XXXXXX";
    if (!mkdtemp(&old[0]))
        return Refuse("cannot make room beside %s: %s", output.c_str(), strerror(errno));
    // Renaming a folder onto an empty one replaces it.
    if (rename(output.c_str(), old.c_str()) != 0) {
        int error = errno;
        rmdir(old.c_str());
        return Refuse("cannot move the old %s aside: %s", output.c_str(), strerror(error));
    }
    if (rename(partial.c_str(), output.c_str()) != 0) {
        int error = errno;
        // The old release is put back under its name; the result of that rename is not checked.
        rename(old.c_str(), output.c_str());
        return Refuse("cannot rename %s to %s: %s", partial.c_str(), output.c_str(),
                      strerror(error));
    }
    // The old release is deleted only after the new one stands in its place.
    RemoveTree(old);
    return 1;
}

// Builds and checks the release in the fresh folder `partial`.
static int BuildRelease(const PackOptions &options, StoredValue *values,
                        const std::string &contentDir, const std::vector<ContentEntry> &content,
                        const std::string &partial, ArchiveSummary *summary, long *megabytes)
{
    // The base CheckInputs settled on, recovered by dropping the ".rar" it appended.
    std::string base = values[VALUE_RAR].Plain.substr(0, values[VALUE_RAR].Plain.size() - 4);
    // Named with its extension, so that rar adds none of its own.
    if (!RunRar(options, contentDir, partial + "/" + base + ".rar"))
        return 0;
    if (!FindVolumes(partial, base, &summary->Volumes))
        return 0;
    // RARFile becomes the first volume actually written, such as "Game.part1.rar". It is checked
    // again because it can be longer than the name checked before rar ran.
    values[VALUE_RAR].Plain = summary->Volumes[0];
    std::string reason = ValueProblem(values[VALUE_RAR]);
    if (!reason.empty())
        return Refuse("cannot store \"%s\" in %s: %s", values[VALUE_RAR].Key, SETTINGS_FILE_NAME,
                      reason.c_str());
    if (!CheckArchive(partial, content, summary))
        return 0;

    // Rounded up: 1500000 bytes give 1 + 1 = 2, exactly 1000000 give 1, and 0 give 0.
    const unsigned long long unit = 1000000ULL;
    unsigned long long needed = summary->Bytes / unit + (summary->Bytes % unit != 0);
    if (needed > INT_MAX)
        return Refuse("the content needs %llu MB, more than \"FreeDiskSpace\" can say", needed);
    *megabytes = (long)needed;
    // Only a note: the release is still written.
    if (summary->Files > 65535)
        fprintf(stderr,
                "kvetpack: note: %ld files; the installer's progress bar counts only up to 65535\n",
                summary->Files);

    // Parallel arrays: each source file is copied under the name stored in its value, its base
    // name.
    const std::string *copies[] = {&options.Nfo, &options.Reg, &options.Midi};
    const int indexes[] = {VALUE_NFO, VALUE_REG, VALUE_MIDI};
    for (int i = 0; i < 3; i++)
        if (values[indexes[i]].Given && !CopyInto(*copies[i], partial, values[indexes[i]].Plain))
            return 0;
    if (!options.Installer.empty()) {
        for (const char *name : {INSTALLER_PROGRAM, INSTALLER_LIBRARY})
            if (!CopyInto(options.Installer + "/" + name, partial, name))
                return 0;
    }

    // String literal concatenation joins "/" and the settings file name.
    std::string settingsPath = partial + "/" SETTINGS_FILE_NAME;
    std::string text = SettingsText(values, summary->Files, *megabytes);
    if (!PlatformWriteWholeFile(settingsPath.c_str(), text.data(), text.size()))
        return Refuse("cannot write %s", settingsPath.c_str());
    // The release counts as built only when kvet.ini reads back as written.
    return CheckSettings(settingsPath, values, summary->Files, *megabytes);
}

int main(int argc, char **argv)
{
    PackOptions options;
    int parsed = ParseOptions(argc, argv, &options);
    // --help ends successfully without packing.
    if (parsed < 0)
        return 0;
    if (parsed == 0) {
        fputs(USAGE, stderr);
        return 2;
    }

    StoredValue values[VALUE_COUNT];
    // Key, shift and buffer size come from the shared table, indexed by ValueIndex; Plain is
    // filled later by CheckInputs and BuildRelease.
    for (int k = 0; k < VALUE_COUNT; k++) {
        values[k].Key = SettingsTextKeys[k].Key;
        values[k].Shift = SettingsTextKeys[k].Shift;
        values[k].BufferSize = SettingsTextKeys[k].BufferSize;
        values[k].Given = 0;
    }
    std::string contentDir, output;
    std::vector<ContentEntry> content;
    // The library is bound only after the inputs pass, so input mistakes are reported even where
    // it is absent.
    if (!CheckInputs(options, values, &contentDir, &content, &output) || !BindLibrary())
        return 1;

    // Built beside the output, so the final rename stays within one file system, where rename
    // works.
    std::string partial = output + ".partial-XXXXXX";
    if (!mkdtemp(&partial[0])) {
        Refuse("cannot create a folder beside %s: %s", output.c_str(), strerror(errno));
        return 1;
    }
    // mkdtemp makes it private; a release folder is an ordinary one.
    mode_t mask = umask(0);
    umask(mask);
    chmod(partial.c_str(), 0777 & ~mask);
    ArchiveSummary summary;
    long megabytes = 0;
    // On either failure the partial folder is removed. A failed move has already put any old
    // release back.
    if (!BuildRelease(options, values, contentDir, content, partial, &summary, &megabytes) ||
        !MoveIntoPlace(partial, output, options.Force)) {
        RemoveTree(partial);
        fprintf(stderr, "kvetpack: no release written\n");
        return 1;
    }
    // Released only on the success path; on failure the process exits right away.
    ReleaseExtractionLibrary();

    printf("kvetpack: release \"%s\" written to %s\n", options.Name.c_str(), output.c_str());
    printf("  archive:  %s, %zu volume%s, %ld files and %ld folders, %llu bytes unpacked, all "
           "entries tested\n",
           summary.Volumes[0].c_str(), summary.Volumes.size(),
           summary.Volumes.size() == 1 ? "" : "s", summary.Files, summary.Directories,
           summary.Bytes);
    printf("  %s: Files=%ld FreeDiskSpace=%ld, read back as the installer reads it\n",
           SETTINGS_FILE_NAME, summary.Files, megabytes);
    return 0;
}
