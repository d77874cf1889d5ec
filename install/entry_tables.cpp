// The tables of extracted entries; see entry_tables.h.
#include "install/entry_tables.h"

#include <stdlib.h>
#include <string.h>

#include "install/entry_paths.h"
#include "platform/platform.h"

size_t EntryTableBytes(const EntryTable *table, long count)
{
    return count > 0 ? table->Starts[count - 1] + strlen(EntryName(table, count - 1)) + 1 : 0;
}

int AddEntry(EntryTable *table, long *count, const char *name)
{
    size_t length = strlen(name) + 1;
    if (length > KVET_PATH_SIZE)
        return 0;
    if (*count >= table->Capacity) {
        long capacity = table->Capacity ? table->Capacity * 2 : 256;
        size_t *grown = (size_t *)realloc(table->Starts, (size_t)capacity * sizeof *grown);
        if (!grown)
            return 0;
        table->Starts = grown;
        table->Capacity = capacity;
    }
    // The names of the table as it stands end where its last one does: a
    // table emptied by setting its count to 0 starts over.
    size_t used = EntryTableBytes(table, *count);
    if (table->Room - used < length) {
        size_t room = table->Room ? table->Room : 16384;
        while (room - used < length)
            room *= 2;
        char *grown = (char *)realloc(table->Names, room);
        if (!grown)
            return 0;
        table->Names = grown;
        table->Room = room;
    }
    memcpy(table->Names + used, name, length);
    table->Starts[(*count)++] = used;
    return 1;
}

int RecordEntry(const char *name, int isDirectory, int known)
{
    return known || (isDirectory ? AddEntry(&DirTable, &DirCount, name)
                                 : AddEntry(&FileTable, &FileCount, name));
}

int MarkFile(long index, const FileMark *mark)
{
    static long room;
    if (index < 0)
        return 0;
    if (index >= room) {
        long grown = room ? room : 256;
        while (grown <= index)
            grown *= 2;
        FileMark *marks = (FileMark *)realloc(FileMarks, (size_t)grown * sizeof *marks);
        if (!marks)
            return 0;
        FileMarks = marks;
        room = grown;
    }
    // Files recorded in between carry none.
    for (; MarkCount < index; MarkCount++)
        FileMarks[MarkCount].Known = 0;
    FileMarks[index] = *mark;
    if (MarkCount <= index)
        MarkCount = index + 1;
    return 1;
}

int FileMarkOf(long index, FileMark *mark)
{
    if (index < 0 || index >= MarkCount || !FileMarks[index].Known)
        return 0;
    *mark = FileMarks[index];
    return 1;
}

size_t FormatNumber(unsigned long long value, char *text)
{
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    for (size_t i = 0; i < count; i++)
        text[i] = digits[count - 1 - i];
    return count;
}

// Hex digits by hand, without leading zeros.
static size_t FormatHexNumber(unsigned long long value, char *text)
{
    static const char digits[] = "0123456789abcdef";
    size_t count = value ? (size_t)(64 - __builtin_clzll(value) + 3) / 4 : 1;
    for (size_t i = count; i-- > 0; value >>= 4)
        text[i] = digits[value & 15];
    return count;
}

size_t FormatFileMark(const FileMark *mark, char *text)
{
    size_t length = FormatHexNumber(mark->Size, text);
    text[length++] = ' ';
    length += FormatHexNumber(mark->Time, text + length);
    text[length] = 0;
    return length;
}

static int ParseHexNumber(const char **at, const char *end, unsigned long long *value)
{
    const char *start = *at;
    *value = 0;
    for (; *at < end && *at - start < 16; (*at)++) {
        char c = **at;
        unsigned digit = c >= '0' && c <= '9' ? (unsigned)(c - '0')
                         : c >= 'a' && c <= 'f' ? (unsigned)(c - 'a' + 10)
                                                : 16;
        if (digit == 16)
            break;
        *value = *value << 4 | digit;
    }
    return *at > start;
}

int ParseFileMark(const char *text, size_t length, FileMark *mark)
{
    const char *at = text, *end = text + length;
    mark->Known = ParseHexNumber(&at, end, &mark->Size) && at < end && *at++ == ' ' &&
                  ParseHexNumber(&at, end, &mark->Time) && at == end;
    return mark->Known;
}

int AddMoved(long number, const char *name)
{
    static long room;
    if (MovedCount >= room) {
        long grown = room ? room * 2 : 64;
        MovedPlace *places = (MovedPlace *)realloc(MovedPlaces, (size_t)grown * sizeof *places);
        if (!places)
            return 0;
        MovedPlaces = places;
        room = grown;
    }
    if (!CopyText(MovedPlaces[MovedCount].Name, sizeof MovedPlaces[MovedCount].Name, name))
        return 0;
    MovedPlaces[MovedCount++].Number = number;
    return 1;
}

void StartEntryTables(void)
{
    FileCount = 0;
    DirCount = 0;
    MarkCount = 0;
    MovedCount = 0;
    MadeCount = 0;
    AsideFolder[0] = 0;
    ForgetEntryPaths();
}
