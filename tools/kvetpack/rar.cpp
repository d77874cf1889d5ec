// Running rar over the content folder, and finding the volumes it wrote.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/unrar_api.h"
#include "platform/platform.h"
#include "tools/kvetpack/kvetpack.h"

// Runs rar, its input names written to listPath and removed again.
static int RunRarOn(const PackOptions &options, const std::string &contentDir,
                    const std::string &archivePath, const std::string &listPath)
{
    // Same content and settings, same bytes:
    //  -cfg-  keeps the packager's rar configuration and RAR variable out;
    //  -mt4   rar splits the work among its threads and what it writes
    //         depends on how many there are (by default one per processor);
    //  no -r  the list names every file and folder, in sorted order: rar's
    //         own walk would take the order the file system lists a folder
    //         in (tmpfs lists the newest first), which two copies of the
    //         same content need not share.
    std::vector<std::string> arguments = {options.RarProgram, "a", "-y", "-cfg-", "-mt4"};
    arguments.push_back(options.Quiet ? "-idq" : "-idc");
    if (options.VolumeSize)
        arguments.push_back(Format("-v%llub", options.VolumeSize));
    arguments.push_back("--");
    arguments.push_back(archivePath);
    arguments.push_back("@" + listPath);

    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(NULL);

    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0)
        return Refuse("cannot start %s: %s", options.RarProgram.c_str(), strerror(errno));
    if (child == 0) {
        int input = open("/dev/null", O_RDONLY);
        if (input >= 0) {
            dup2(input, 0);
            close(input);
        }
        if (chdir(contentDir.c_str()) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return Refuse("lost the rar process: %s", strerror(errno));
    }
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

int RunRar(const PackOptions &options, const std::string &contentDir,
           const std::vector<ContentEntry> &content, const std::string &archivePath,
           const std::string &listPath)
{
    // Relative names, as rar runs inside the content folder; the walk
    // sorted them.
    std::string list;
    for (const ContentEntry &entry : content)
        list += entry.Name + "\n";
    if (!PlatformWriteWholeFile(listPath.c_str(), list.data(), list.size()))
        return Refuse("cannot write the list of names %s", listPath.c_str());
    int ran = RunRarOn(options, contentDir, archivePath, listPath);
    unlink(listPath.c_str());
    return ran;
}

// Opens the volume only to read its flags: *first says whether the library
// sees it as the start of a set (or a whole archive).
static int IsFirstVolume(const std::string &path, int *first)
{
    struct RAROpenArchiveDataEx open;
    memset(&open, 0, sizeof open);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    open.ArcName = name.data();
    open.OpenMode = RAR_OM_LIST;
    HANDLE archive = Unrar.OpenArchiveEx(&open);
    if (!archive || open.OpenResult != 0) {
        if (archive)
            Unrar.CloseArchive(archive);
        return Refuse("the unrar library cannot open %s: %s (unrar error %u)", path.c_str(),
                      UnrarResultName((int)open.OpenResult), open.OpenResult);
    }
    *first = (open.Flags & ROADF_FIRSTVOLUME) != 0 || (open.Flags & ROADF_VOLUME) == 0;
    Unrar.CloseArchive(archive);
    return 1;
}

int FindVolumes(const std::string &folder, const std::string &base,
                std::vector<std::string> *volumes)
{
    std::vector<std::string> names;
    if (!ListFolder(folder, &names))
        return 0;
    std::string first;
    for (const std::string &name : names) {
        int isFirst = 0;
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
    volumes->push_back(first);
    for (const std::string &name : names)
        if (name != first)
            volumes->push_back(name);
    return 1;
}
