// The rule for folders that must never be a destination or a BaseDir; see
// safe_folders.h.
#include "install/safe_folders.h"

#include <wchar.h>

#include "common/text.h"
#include "install/same_place.h"
#include "install/store.h"
#include "platform/platform.h"

static int Protected(char *why, size_t whySize, const char *how, const char *what)
{
    FormatText(why, whySize, "%s%s", how, what);
    return 1;
}

int FolderIsProtectedAmong(const char *folder, const ProtectedFolder *list, size_t count,
                           char *why, size_t whySize)
{
    PlaceKey key, listed;
    if (!MakePlaceKey(folder, &key))
        return Protected(why, whySize, "", "a folder whose full path cannot be formed");
    if (key.Share && key.Components <= 2)
        return Protected(why, whySize, "", "a share root");
    if (key.Components == 0)
        return Protected(why, whySize, "", "a drive root");
    // The folder's own name says most: equal to a listed folder, then
    // inside one, then holding one.
    static const char *const hows[] = {"", "inside ", "a folder holding "};
    const size_t none = sizeof hows / sizeof *hows;
    size_t best = none, bestEntry = 0;
    for (size_t i = 0; i < count; i++) {
        if (!MakePlaceKey(list[i].Path, &listed))
            continue;
        size_t match = SamePlace(&key, &listed)                                        ? 0
                       : list[i].Reach == PROTECT_TREE && PlaceInside(&key, &listed) ? 1
                       : PlaceInside(&listed, &key)                                    ? 2
                                                                                       : best;
        if (match < best) {
            best = match;
            bestEntry = i;
        }
    }
    if (best == none)
        return 0;
    return Protected(why, whySize, hows[best], list[bestEntry].What);
}

int FolderIsProtected(const char *folder, char *why, size_t whySize)
{
    ProtectedFolder list[PROTECTED_FOLDER_ROOM + 1];
    size_t count = PlatformProtectedFolders(list, PROTECTED_FOLDER_ROOM);
    // The installer's own store: a run that wrote there could plant a
    // record for another installation, and Uninstall would act on it.
    if (StoreDataFolder(list[count].Path, sizeof list[count].Path)) {
        list[count].What = "the installer's store of records";
        list[count].Reach = PROTECT_TREE;
        count++;
    }
    return FolderIsProtectedAmong(folder, list, count, why, whySize);
}
