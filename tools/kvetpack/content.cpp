// The content folder: what it holds, and the names Windows gives files.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <map>

#include "install/entry_names.h"
#include "platform/platform.h"
#include "tools/kvetpack/kvetpack.h"

// Each byte must lie in 0x20..0x7e, so a tab, DEL or any UTF-8 byte is refused before the
// installer's own rule is asked; a backslash is refused here as well, since ComponentNameProblem
// is only reached once every byte has passed.
const char *WindowsNameProblem(const std::string &name)
{
    // A release cannot know the code page of the machine it lands on.
    for (char c : name) {
        unsigned char byte = (unsigned char)c;
        if (byte < 0x20 || byte >= 0x7f)
            return "a character outside printable ASCII, which the installer's ANSI code page "
                   "may not hold";
        if (c == '\\')
            return "a backslash, which Windows does not allow in a name";
    }
    // Otherwise the installer's own rule, so that it accepts what is packed.
    return ComponentNameProblem(name.data(), name.size(), NULL);
}

// Builds a base that rar and the installer can both use; for example "KVET Demo!" becomes
// "KVET_Demo_", and the trailing '_' is then trimmed to give "KVET_Demo".
std::string ArchiveBaseFromName(const std::string &name)
{
    std::string base;
    for (char c : name) {
        int safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_' || c == '.';
        base += safe ? c : '_';
    }
    // Leading dots and underscores are dropped, so "..my game" gives "my_game" and no base starts
    // with '.'.
    size_t start = base.find_first_not_of("._");
    base = start == std::string::npos ? "" : base.substr(start);
    // Room for ".part1.rar" and more within the 63 characters of "RARFile".
    if (base.size() > 40)
        base.resize(40);
    // Trimming comes after the cut at 40, so a cut that ends on '.' or '_' cannot leave "x." to
    // become "x..rar".
    while (!base.empty() && (base.back() == '.' || base.back() == '_'))
        base.pop_back();
    return base.empty() ? "release" : base;
}

// Depth-first: ListFolder returns the names sorted, and a folder's own entry is pushed before its
// contents, so every parent precedes its children in `entries`. On the first refusal it returns 0
// and leaves `entries` partly filled.
static int WalkFolder(const std::string &root, const std::string &relative,
                      std::vector<ContentEntry> *entries)
{
    std::string folder = relative.empty() ? root : root + "/" + relative;
    std::vector<std::string> names;
    if (!ListFolder(folder, &names))
        return 0;

    // Maps each lower-cased name to its first spelling, for this folder only, so "Readme.txt"
    // beside "README.TXT" is refused while the same name in two different folders is allowed.
    std::map<std::string, std::string> folded;
    for (const std::string &name : names) {
        std::string path = relative.empty() ? name : relative + "/" + name;
        std::string full = root + "/" + path;
        const char *problem = WindowsNameProblem(name);
        if (problem)
            return Refuse("cannot pack %s: its name has %s", full.c_str(), problem);
        std::string key = LowerCase(name);
        if (folded.count(key))
            return Refuse("cannot pack %s: Windows does not tell it from %s/%s", full.c_str(),
                          folder.c_str(), folded[key].c_str());
        folded[key] = name;
        // The limit applies to the whole relative path with its "/" separators, because that is
        // the name the archive stores, not to the single component.
        if (path.size() > LONGEST_ENTRY_NAME)
            return Refuse("cannot pack %s: its name in the archive would have %zu characters, and "
                          "the installer reads at most %d",
                          full.c_str(), path.size(), LONGEST_ENTRY_NAME);
        if ((problem = EntryNameProblem(path.c_str())) != NULL)
            return Refuse("cannot pack %s: %s", full.c_str(), problem);

        struct stat info;
        // lstat, not stat, so a symbolic link is seen as a link and reaches the refusing branch
        // below instead of being followed.
        if (lstat(full.c_str(), &info) != 0)
            return Refuse("cannot read %s: %s", full.c_str(), strerror(errno));
        if (S_ISDIR(info.st_mode)) {
            entries->push_back(ContentEntry{path, 1, 0});
            if (!WalkFolder(root, path, entries))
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

// An empty relative name makes WalkFolder start at root itself, so every stored name is relative
// to root with no leading "/".
int WalkContent(const std::string &root, std::vector<ContentEntry> *entries)
{
    return WalkFolder(root, "", entries);
}
