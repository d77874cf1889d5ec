// Checking the archive set through the unrar library, the way the
// installer walks it.
#include <string.h>

#include <map>
#include <set>

#include "common/unrar_api.h"
#include "install/entry_names.h"
#include "startup/unrar_binding.h"
#include "tools/kvetpack/kvetpack.h"

// What the volume callback learns while the set is walked.
struct VolumeWalk {
    std::vector<std::string> Opened; // full paths, in the order reached
    std::string Missing;
};

int BindUnrarLibrary(void)
{
    // The development package's name first, as the unit tests load it;
    // the runtime package alone has only the versioned one.
    static const char *const names[] = {"libunrar.so", "libunrar.so.5"};
    char error[256] = "";
    for (const char *name : names)
        if (BindExtractionLibrary(name, error, sizeof error))
            return 1;
    return Refuse("cannot load the unrar library (libunrar.so) to check the archive: %s", error);
}

static int CALLBACK OnVolume(UINT message, LPARAM userData, LPARAM name, LPARAM mode)
{
    VolumeWalk *walk = (VolumeWalk *)userData;
    // Data passes through unseen; a password request means an encrypted
    // entry the installer could not extract.
    if (message == UCM_PROCESSDATA || message == UCM_CHANGEVOLUMEW)
        return 1;
    if (message != UCM_CHANGEVOLUME)
        return -1;
    if (mode == RAR_VOL_ASK) {
        // Everything lies in one folder: a volume the library cannot find
        // there is missing from the release.
        walk->Missing = (const char *)name;
        return -1;
    }
    walk->Opened.push_back((const char *)name);
    return 1;
}

// The reason a library call failed, a missing volume before all else.
static int RefuseResult(const VolumeWalk &walk, const std::string &what, int result)
{
    if (!walk.Missing.empty())
        return Refuse("check failed: the volume %s is missing", walk.Missing.c_str());
    return Refuse("check failed: %s: %s (unrar error %d)", what.c_str(), UnrarResultName(result),
                  result);
}

// Compares one entry with the content folder; `seen` collects the names.
static int MatchEntry(const struct RARHeaderDataEx &header,
                      const std::map<std::string, const ContentEntry *> &expected,
                      std::set<std::string> *seen, ArchiveSummary *summary)
{
    std::string name = header.FileName;
    // The same test the installer makes of every entry.
    int isDirectory = IsDirectoryEntry(header.Flags, header.FileAttr);
    unsigned long long size =
        ((unsigned long long)header.UnpSizeHigh << 32) | (unsigned long long)header.UnpSize;
    auto found = expected.find(name);
    if (found == expected.end())
        return Refuse("check failed: the archive holds %s, which the content folder does not",
                      name.c_str());
    if (!seen->insert(name).second)
        return Refuse("check failed: the archive holds %s twice", name.c_str());
    if (found->second->Directory != isDirectory || (!isDirectory && found->second->Size != size))
        return Refuse("check failed: the archive's entry %s does not match the content folder "
                      "(%s of %llu bytes in the archive)",
                      name.c_str(), isDirectory ? "a folder" : "a file", size);
    if (isDirectory) {
        summary->Directories++;
    } else {
        summary->Files++;
        summary->Bytes += size;
    }
    return 1;
}

// Opens the set for extraction and processes every entry in turn,
// testing its data, as the installer does.
static int WalkSet(const std::string &firstPath, const std::vector<ContentEntry> &content,
                   VolumeWalk *walk, std::set<std::string> *seen, ArchiveSummary *summary)
{
    std::vector<char> name(firstPath.begin(), firstPath.end());
    name.push_back('\0');
    struct RAROpenArchiveDataEx open;
    memset(&open, 0, sizeof open);
    open.ArcName = name.data();
    open.OpenMode = RAR_OM_EXTRACT;
    open.Callback = OnVolume;
    open.UserData = (LPARAM)walk;
    HANDLE archive = Unrar.OpenArchiveEx(&open);
    if (!archive || open.OpenResult != 0) {
        if (archive)
            Unrar.CloseArchive(archive);
        return Refuse("check failed: cannot open %s: %s (unrar error %u)", firstPath.c_str(),
                      UnrarResultName((int)open.OpenResult), open.OpenResult);
    }

    std::map<std::string, const ContentEntry *> expected;
    for (const ContentEntry &entry : content)
        expected[entry.Name] = &entry;
    static struct RARHeaderDataEx header; // some 14 KB: kept off the stack
    int ok = 1;
    while (ok) {
        memset(&header, 0, sizeof header);
        int result = Unrar.ReadHeaderEx(archive, &header);
        if (result == ERAR_END_ARCHIVE)
            break;
        if (result != 0) {
            ok = RefuseResult(*walk, "cannot read an entry header", result);
            break;
        }
        const char *problem = EntryNameProblem(header.FileName);
        if (!problem && strlen(header.FileName) > LONGEST_ENTRY_NAME)
            problem = "name too long for the installer";
        if (problem) {
            ok = Refuse("check failed: the installer would refuse the entry %s: %s",
                        header.FileName, problem);
            break;
        }
        result = Unrar.ProcessFile(archive, RAR_TEST, NULL, NULL);
        if (result != 0)
            ok = RefuseResult(*walk, Format("entry %s", header.FileName), result);
        else
            ok = MatchEntry(header, expected, seen, summary);
    }
    Unrar.CloseArchive(archive);
    return ok;
}

int CheckArchive(const std::string &folder, const std::vector<ContentEntry> &content,
                 ArchiveSummary *summary)
{
    summary->Files = 0;
    summary->Directories = 0;
    summary->Bytes = 0;
    VolumeWalk walk;
    std::set<std::string> seen;
    if (!WalkSet(folder + "/" + summary->Volumes[0], content, &walk, &seen, summary))
        return 0;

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
