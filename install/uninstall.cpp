// The uninstaller; see uninstall.h.
#include "install/uninstall.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entries.h"
#include "platform/platform.h"

// The values of keys "0", "1", ... of a section, as reading key n one after
// the other finds them: the first key of each number in the first section of
// that name, up to the first number missing or empty. Read whole, never cut.
struct NumberedValue {
    const char *Text;
    size_t Length;
};

static long CollectNumbered(const Profile *log, const char *section, NumberedValue **values)
{
    const ProfileSection *found = ProfileFindSection(log, section);
    *values = NULL;
    if (!found || found->KeyCount == 0)
        return 0;
    NumberedValue *byNumber = (NumberedValue *)calloc(found->KeyCount, sizeof *byNumber);
    if (!byNumber)
        return 0;
    for (size_t i = 0; i < found->KeyCount; i++) {
        const ProfileKey *key = &log->Keys[found->FirstKey + i];
        size_t number = 0;
        if (key->NameLength == 0 || key->NameLength > 18 || (key->Name[0] == '0' && key->NameLength > 1))
            continue;
        size_t d;
        for (d = 0; d < key->NameLength && key->Name[d] >= '0' && key->Name[d] <= '9'; d++)
            number = number * 10 + (size_t)(key->Name[d] - '0');
        // Numbers past the key count cannot be part of an unbroken run.
        if (d != key->NameLength || number >= found->KeyCount || byNumber[number].Text)
            continue;
        byNumber[number].Text = ProfileWholeValue(key, &byNumber[number].Length);
    }
    long count = 0;
    while ((size_t)count < found->KeyCount && byNumber[count].Text && byNumber[count].Length > 0)
        count++;
    *values = byNumber;
    return count;
}

// Joins the destination and a logged name, or refuses (returns 0) when the
// name is not a plain relative path or the whole path does not fit.
static int JoinLogged(char *path, size_t size, const char *baseDir, const NumberedValue *value)
{
    char name[KVET_PATH_SIZE];
    if (value->Length >= sizeof name)
        return 0;
    memcpy(name, value->Text, value->Length);
    name[value->Length] = '\0';
    if (EntryNameProblem(name))
        return 0;
    return JoinPath(path, size, baseDir, name);
}

static int Depth(const char *path)
{
    int depth = 0;
    for (; *path; path++)
        depth += (*path == '/' || *path == '\\');
    return depth;
}

void RunUninstall(HostWindow window)
{
    Profile log;
    char baseDir[KVET_PATH_SIZE] = "";
    char path[2 * KVET_PATH_SIZE + 2];

    ProfileLoad(&log, LogPath);
    const ProfileKey *base = ProfileFindKey(&log, "BaseDir", "0");
    if (base) {
        size_t length;
        const char *value = ProfileWholeValue(base, &length);
        if (length < sizeof baseDir) {
            memcpy(baseDir, value, length);
            baseDir[length] = '\0';
        }
    }
    // Without a destination every name would land under the root of the
    // current drive: such a log removes nothing but itself.
    if (baseDir[0]) {
        NumberedValue *values;
        long count = CollectNumbered(&log, "Files", &values);
        for (long n = 0; n < count; n++) {
            if (JoinLogged(path, sizeof path, baseDir, &values[n]))
                PlatformDeleteFile(path);
        }
        free(values);

        count = CollectNumbered(&log, "Dirs", &values);
        char **dirs = (char **)calloc((size_t)count + 1, sizeof *dirs);
        long dirCount = 0;
        for (long n = 0; dirs && n < count; n++) {
            if (JoinLogged(path, sizeof path, baseDir, &values[n])) {
                dirs[dirCount] = strdup(path);
                if (dirs[dirCount])
                    dirCount++;
            }
        }
        free(values);
        // Deepest first, whatever order the archive listed them in, so that
        // children go before their parents.
        if (dirs) {
            std::stable_sort(dirs, dirs + dirCount,
                             [](const char *a, const char *b) { return Depth(a) > Depth(b); });
            for (long n = 0; n < dirCount; n++) {
                PlatformRemoveDirectory(dirs[n]);
                free(dirs[n]);
            }
            free(dirs);
        }
    }
    ProfileFree(&log);
    PlatformDeleteFile(LogPath);

    CopyText(StatusText, sizeof StatusText, "Successfully Uninstalled!");
    HostShowStatus(window);
    ProgressCount = 0;
    HostSetProgress(window, 0);
    HostEnableUninstall(window, 0);
}
