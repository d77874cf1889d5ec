// The release folder: checking the inputs, building the release beside its
// place, and moving it into place once it is complete.
#include <errno.h>
#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tools/kvetpack/kvetpack.h"

// Callback for nftw. remove() deletes a file, or a folder that the depth-first walk has already
// emptied. A nonzero result ends the walk.
static int RemoveOne(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void RemoveTree(const std::string &path)
{
    // FTW_DEPTH visits a folder's entries before the folder itself, so each folder is empty when
    // its turn comes. FTW_PHYS removes symbolic links themselves rather than what they point to.
    // At most 16 folders are held open at once, and the walk's result is not checked.
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// Copies FROM to FOLDER/NAME with one whole-file read and one write. It then reads the copy back
// and compares it byte for byte. It returns 1 only when the copy matches; otherwise it reports
// through Refuse and returns 0.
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
    // The sizes are compared first, so memcmp only runs on two buffers of the same length.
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
    // stat follows symbolic links, so a link to a plain file is accepted. errno is printed
    // straight after stat, while it still holds stat's reason.
    if (stat(path.c_str(), &info) != 0)
        return Refuse("%s %s: %s", option, path.c_str(), strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Refuse("%s %s: not a plain file", option, path.c_str());
    // This is checked separately because stat succeeds on files the packager still cannot open.
    if (!PlatformFileReadable(path.c_str()))
        return Refuse("%s %s: cannot be read: %s", option, path.c_str(), strerror(errno));
    return 1;
}

static int HasNonAscii(const std::string &text)
{
    // The cast to unsigned char makes bytes 0x80 and above test as such even where char is signed.
    for (char c : text)
        if ((unsigned char)c >= 0x80)
            return 1;
    return 0;
}

static int RefuseSetting(SettingsTextKey key, const std::string &reason)
{
    // Names the key by its table spelling. Like Refuse, it returns 0, so callers can return it
    // directly.
    return Refuse("cannot store \"%s\" in %s: %s", SettingsTextKeys[key].Key, SETTINGS_FILE_NAME,
                  reason.c_str());
}

// The optional release files keep their own names beside the archive and
// what the installer itself puts there.
static int CheckReleaseFiles(const PackOptions &options, const std::string &base,
                             ReleaseSettings *settings)
{
    // These are names the release folder always holds. With --installer, the program and the
    // library copied in are taken as well.
    std::vector<std::string> taken = {SETTINGS_FILE_NAME, LOG_FILE_NAME};
    if (!options.Installer.empty()) {
        taken.push_back(INSTALLER_PROGRAM_NAME);
        taken.push_back(UNRAR_LIBRARY_NAME);
    }
    // Each optional file pairs the option named in messages, the path given, and the setting that
    // records its name.
    struct {
        const char *Option;
        const std::string *Path;
        SettingsTextKey Key;
    } files[] = {{"--nfo", &options.Nfo, SETTING_NFO_FILE},
                 {"--reg", &options.Reg, SETTING_REG_FILE},
                 {"--midi", &options.Midi, SETTING_MIDI_FILE}};
    for (const auto &file : files) {
        // An option left out leaves its setting unset, so it is neither written nor checked.
        if (file.Path->empty())
            continue;
        if (!CheckInputFile(file.Option, *file.Path))
            return 0;
        // Only the last path component goes into the release and into the settings.
        std::string name = BaseName(*file.Path);
        const char *problem = WindowsNameProblem(name);
        if (problem)
            return Refuse("%s %s: the file name has %s", file.Option, file.Path->c_str(), problem);
        // The comparison ignores case, as Windows file names do. taken grows with each accepted
        // file, so the same name given to both --nfo and --reg is refused at the second.
        for (const std::string &other : taken)
            if (EqualsIgnoringCase(name, other))
                return Refuse("%s %s: the release already has a file named %s", file.Option,
                              file.Path->c_str(), other.c_str());
        std::string lower = LowerCase(name), lowerBase = LowerCase(base);
        // With base "game", "Game.part2.rar" is refused, while "gamenotes.rar" and "game.nfo"
        // pass. The size test keeps the suffix comparison inside the name.
        if (lower.compare(0, lowerBase.size() + 1, lowerBase + ".") == 0 && lower.size() > 4 &&
            lower.compare(lower.size() - 4, 4, ".rar") == 0)
            return Refuse("%s %s: the name could be taken for an archive volume", file.Option,
                          file.Path->c_str());
        // The name is recorded only after it has passed every check.
        taken.push_back(name);
        settings->Plain[file.Key] = name;
        settings->Given[file.Key] = 1;
    }
    return 1;
}

static int CheckInstallerFolder(const std::string &folder)
{
    // No --installer means nothing of the installer is copied, so there is nothing to check.
    if (folder.empty())
        return 1;
    if (!IsDirectory(folder))
        return Refuse("--installer %s: not a folder", folder.c_str());
    // Both files must be readable plain files before anything is built.
    for (const char *name : {INSTALLER_PROGRAM_NAME, UNRAR_LIBRARY_NAME})
        if (!CheckInputFile("--installer", folder + "/" + name))
            return 0;
    return 1;
}

// The absolute path of the new release, refused when it may not be made.
static int CheckOutput(const PackOptions &options, const std::string &contentDir,
                       std::string *output)
{
    std::string out = options.Output;
    // Trailing slashes are trimmed, so "out/rel//" becomes "out/rel". A lone "/" is kept, and is
    // refused just below.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    std::string leaf = BaseName(out);
    if (out.empty() || leaf.empty() || leaf == "." || leaf == ".." || out == "/")
        return Refuse("--output %s: name a new folder", options.Output.c_str());
    // The parent keeps its trailing slash: "out/rel" gives "out/", and a bare "rel" gives ".".
    std::string parent = out.size() > leaf.size() ? out.substr(0, out.size() - leaf.size()) : ".";
    // Only the parent is resolved, since the output may not exist yet. A root parent is joined as
    // "/rel" rather than "//rel".
    std::string realParent = RealPath(parent);
    if (realParent.empty() || !IsDirectory(realParent))
        return Refuse("--output %s: the folder %s does not exist", options.Output.c_str(),
                      parent.c_str());
    *output = (realParent == "/" ? "" : realParent) + "/" + leaf;
    // PathExists uses lstat, so even a dangling link counts. Only an existing folder may go ahead
    // under --force; MoveIntoPlace replaces it later.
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
    std::string inside = contentDir + "/";
    // Both sides are resolved paths. The added slash keeps content "/data/game" from claiming an
    // output under "/data/gamex".
    if (realParent == contentDir || realParent.compare(0, inside.size(), inside) == 0 ||
        *output == contentDir)
        return Refuse("--output %s lies inside the content folder", options.Output.c_str());
    return 1;
}

// Fills the settings from the options and checks every input and name before anything is written.
// On success it leaves the resolved content folder, its entries and the absolute output path for
// BuildRelease. It returns 0 at the first refusal.
int CheckInputs(const PackOptions &options, ReleaseSettings *settings, std::string *contentDir,
                std::vector<ContentEntry> *content, std::string *output)
{
    // The destination and the name are always marked given, so they are always checked and
    // written.
    settings->Plain[SETTING_DEFAULT_DESTINATION] = options.Destination;
    settings->Given[SETTING_DEFAULT_DESTINATION] = 1;
    settings->Plain[SETTING_NAME] = options.Name;
    settings->Given[SETTING_NAME] = 1;
    settings->Raw = options.RawSettings;

    std::string base = options.ArchiveBase.empty() ? ArchiveBaseFromName(options.Name)
                                                   : options.ArchiveBase;
    // A trailing ".rar" in any case is dropped, so "Game.RAR" gives "Game". The string ".rar"
    // alone is kept, being only four characters long.
    if (base.size() > 4 && EqualsIgnoringCase(base.substr(base.size() - 4), ".rar"))
        base.resize(base.size() - 4);
    if (!CheckReleaseFiles(options, base, settings))
        return 0;
    const char *problem = WindowsNameProblem(base);
    // A slash would put the archive into a subfolder of the release.
    if (problem || base.find('/') != std::string::npos)
        return Refuse("--archive %s: the name has %s", base.c_str(),
                      problem ? problem : "a folder in it");
    // The volume names are known only once rar has run; the shortest of
    // them is checked now so that an impossible base is refused at once.
    settings->Plain[SETTING_RAR_FILE] = base + ".rar";
    settings->Given[SETTING_RAR_FILE] = 1;

    // Every given text setting is checked in the form it will be stored in, and the first problem
    // refuses the run. Bytes outside ASCII only earn a note.
    for (int k = 0; k < SETTINGS_TEXT_KEY_COUNT; k++) {
        if (!settings->Given[k])
            continue;
        std::string reason = SettingProblem((SettingsTextKey)k, settings->Plain[k]);
        if (!reason.empty())
            return RefuseSetting((SettingsTextKey)k, reason);
        if (HasNonAscii(settings->Plain[k]))
            Note("\"%s\" holds bytes outside ASCII; the installer shows them in the ANSI code "
                 "page of the Windows it runs on",
                 SettingsTextKeys[k].Key);
    }
    if (!CheckInstallerFolder(options.Installer))
        return 0;

    if (!IsDirectory(options.Content))
        return Refuse("--content %s: not a folder", options.Content.c_str());
    *contentDir = RealPath(options.Content);
    if (contentDir->empty())
        return Refuse("--content %s: %s", options.Content.c_str(), strerror(errno));
    if (!WalkContent(*contentDir, content))
        return 0;
    if (content->empty())
        return Refuse("--content %s: the folder is empty, there is nothing to install",
                      options.Content.c_str());
    // The output comes last because its check needs the resolved content folder.
    return CheckOutput(options, *contentDir, output);
}

// Renames the finished PARTIAL folder to OUTPUT. If OUTPUT exists, force allows a swap: the old
// folder goes aside under a unique name, the new one takes its place, and the old one is deleted
// only after that. If the second rename fails, the old folder is renamed back.
int MoveIntoPlace(const std::string &partial, const std::string &output, int force)
{
    if (!PathExists(output)) {
        if (rename(partial.c_str(), output.c_str()) != 0)
            return Refuse("cannot rename %s to %s: %s", partial.c_str(), output.c_str(),
                          strerror(errno));
        return 1;
    }
    if (!force)
        return Refuse("%s appeared while packing; not replacing it", output.c_str());
    std::string old = output + ".old-XXXXXX";
    // mkdtemp fills in the six X characters in place, hence &old[0]. It leaves a new empty folder
    // in the same parent as the output, which the old folder can be renamed onto.
    if (!mkdtemp(&old[0]))
        return Refuse("cannot make room beside %s: %s", output.c_str(), strerror(errno));
    // Renaming a folder onto an empty one replaces it.
    if (rename(output.c_str(), old.c_str()) != 0) {
        // errno is saved because the cleanup call that follows may overwrite it.
        int error = errno;
        rmdir(old.c_str());
        return Refuse("cannot move the old %s aside: %s", output.c_str(), strerror(error));
    }
    if (rename(partial.c_str(), output.c_str()) != 0) {
        // errno is saved before the rename that restores the old folder.
        int error = errno;
        rename(old.c_str(), output.c_str());
        return Refuse("cannot rename %s to %s: %s", partial.c_str(), output.c_str(),
                      strerror(error));
    }
    RemoveTree(old);
    return 1;
}

// Runs rar into PARTIAL and records the real first volume name and the content totals. It then
// copies the optional files and the installer beside the archive, and writes the settings file
// last, checking it by reading it back.
int BuildRelease(const PackOptions &options, ReleaseSettings *settings,
                 const std::string &contentDir, const std::vector<ContentEntry> &content,
                 const std::string &partial, ArchiveSummary *summary)
{
    const std::string &shortest = settings->Plain[SETTING_RAR_FILE];
    // SETTING_RAR_FILE still holds base + ".rar" from CheckInputs, so dropping four characters
    // gives the base back.
    std::string base = shortest.substr(0, shortest.size() - 4);
    // Named with its extension, so that rar adds none of its own.
    if (!RunRar(options, contentDir, content, partial + "/" + base + ".rar",
                partial + "/.kvetpack-names"))
        return 0;
    if (!FindVolumes(partial, base, &summary->Volumes))
        return 0;
    // The first volume's real name replaces the guess and is checked again, since it may be longer
    // than base.rar.
    settings->Plain[SETTING_RAR_FILE] = summary->Volumes[0];
    std::string reason = SettingProblem(SETTING_RAR_FILE, summary->Volumes[0]);
    if (!reason.empty())
        return RefuseSetting(SETTING_RAR_FILE, reason);
    if (!CheckArchive(partial, content, summary))
        return 0;

    const unsigned long long unit = 1000000ULL;
    // This rounds up to whole units of 1,000,000 bytes. 2,500,001 bytes need 3, exactly 2,000,000
    // need 2, and no bytes need 0.
    unsigned long long needed = summary->Bytes / unit + (summary->Bytes % unit != 0);
    // Counts above INT_MAX are refused, as the setting could not hold them.
    if (needed > INT_MAX)
        return Refuse("the content needs %llu MB, more than \"" SETTINGS_KEY_FREE_DISK_SPACE
                      "\" can say",
                      needed);
    settings->Megabytes = (long)needed;
    settings->Files = summary->Files;

    // The two arrays line up by index with the files table in CheckReleaseFiles. Plain holds each
    // file's base name, which becomes its name inside the release.
    const std::string *copies[] = {&options.Nfo, &options.Reg, &options.Midi};
    const SettingsTextKey keys[] = {SETTING_NFO_FILE, SETTING_REG_FILE, SETTING_MIDI_FILE};
    for (int i = 0; i < 3; i++)
        if (settings->Given[keys[i]] && !CopyInto(*copies[i], partial, settings->Plain[keys[i]]))
            return 0;
    if (!options.Installer.empty()) {
        for (const char *name : {INSTALLER_PROGRAM_NAME, UNRAR_LIBRARY_NAME})
            if (!CopyInto(options.Installer + "/" + name, partial, name))
                return 0;
    }

    // SETTINGS_FILE_NAME is a literal, joined to "/" at compile time.
    std::string settingsPath = partial + "/" SETTINGS_FILE_NAME;
    std::string text = SettingsText(*settings);
    // The settings go last, once the volume name and the counts are final.
    if (!PlatformWriteWholeFile(settingsPath.c_str(), text.data(), text.size()))
        return Refuse("cannot write %s", settingsPath.c_str());
    return CheckSettings(settingsPath, *settings);
}
