// Entry tables and the entry-name test; see entries.h.
#include "install/entries.h"

#include <stdlib.h>
#include <string.h>

#include "common/text.h"

int AddEntry(EntryTable *table, long *count, const char *name)
{
    if (*count < 0)
        *count = 0;
    if (*count >= table->Capacity) {
        long capacity = table->Capacity ? table->Capacity * 2 : 256;
        void *grown = realloc(table->Slots, (size_t)capacity * KVET_PATH_SIZE);
        if (!grown)
            return 0;
        table->Slots = (char(*)[KVET_PATH_SIZE])grown;
        table->Capacity = capacity;
    }
    if (!CopyText(table->Slots[*count], KVET_PATH_SIZE, name))
        return 0;
    (*count)++;
    return 1;
}

static int IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

const char *EntryNameProblem(const char *name)
{
    if (!name[0])
        return "empty name";
    if (IsSeparator(name[0]))
        return "absolute path";
    for (const char *p = name; *p; p++) {
        if ((unsigned char)*p < 0x20 || *p == 0x7f)
            return "control character in name";
        if (*p == ':')
            return "drive or stream name";
    }
    // A ".." component anywhere, between separators of either kind. Windows
    // drops trailing dots and blanks from a component, so ".. " and "..."
    // climb as well: any component of dots and blanks only with two dots.
    for (const char *p = name; *p;) {
        const char *end = p;
        int dots = 0, other = 0;
        while (*end && !IsSeparator(*end)) {
            if (*end == '.')
                dots++;
            else if (*end != ' ')
                other = 1;
            end++;
        }
        if (!other && dots >= 2)
            return "\"..\" in path";
        p = *end ? end + 1 : end;
    }
    return NULL;
}
