// The record of an installation in memory; see entry_tables.h.
#include "install/entry_tables.h"

#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

// Zeroes every field, so each table starts with no pool, no offsets and no capacity, all counts
// are 0 and AsideFolder and RunId are empty; AddEntry, MarkFile and AddMoved then grow from
// nothing.
void StartRecord(InstallRecord *record)
{
    memset(record, 0, sizeof *record);
}

// Gives back each table's pool and offsets and the marks and moves, then zeroes the record through
// StartRecord, so it can be filled again without stale pointers.
void FreeRecord(InstallRecord *record)
{
    free(record->Dirs.Names);
    free(record->Dirs.Starts);
    free(record->Files.Names);
    free(record->Files.Starts);
    free(record->Made.Names);
    free(record->Made.Starts);
    free(record->Borrowed.Names);
    free(record->Borrowed.Starts);
    free(record->Marks);
    free(record->Moved);
    StartRecord(record);
}

int RecordHoldsAnything(const InstallRecord *record)
{
    // An aside folder name alone counts, since MakeAsideFolder makes the folder on the disk before
    // anything is moved into it.
    return record->FileCount > 0 || record->DirCount > 0 || record->MovedCount > 0 ||
           record->AsideFolder[0] || record->MadeCount > 0 || record->BorrowedCount > 0;
}

size_t EntryTableBytes(const EntryTable *table, long count)
{
    // Names are packed in order, so the used bytes end where the last name's terminator does: for
    // "a" and "bc" the starts are 0 and 2, giving 2 + 2 + 1 = 5.
    return count > 0 ? table->Starts[count - 1] + strlen(EntryName(table, count - 1)) + 1 : 0;
}

int AddEntry(EntryTable *table, long *count, const char *name)
{
    size_t length = strlen(name) + 1;
    // The length includes the terminator, so a name of KVET_PATH_SIZE - 1 characters fits and one
    // character more does not.
    if (length > KVET_PATH_SIZE)
        return 0;
    if (*count >= table->Capacity) {
        // Offsets double from 256 slots; on a failed realloc the old array stays and the count is
        // unchanged.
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
    // used never exceeds Room, so the subtraction cannot wrap; with Room 16384, used 16380 and a
    // name of 10 bytes the pool doubles once, to 32768.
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
    // Starts grew first; if the pool realloc failed, the larger Starts array is kept but no slot
    // was taken.
    memcpy(table->Names + used, name, length);
    table->Starts[(*count)++] = used;
    return 1;
}

int RecordEntry(InstallRecord *record, const char *name, int isDirectory, int known)
{
    // A known folder succeeds without a second copy in Dirs.
    return known || (isDirectory ? AddEntry(&record->Dirs, &record->DirCount, name)
                                 : AddEntry(&record->Files, &record->FileCount, name));
}

int MarkFile(InstallRecord *record, long index, const FileMark *mark)
{
    if (index < 0)
        return 0;
    // The mark array grows from 256, doubling until it holds index.
    if (index >= record->MarkRoom) {
        long room = record->MarkRoom, grown = room ? room : 256;
        while (grown <= index)
            grown *= 2;
        FileMark *marks = (FileMark *)realloc(record->Marks, (size_t)grown * sizeof *marks);
        if (!marks)
            return 0;
        record->Marks = marks;
        record->MarkRoom = grown;
    }
    // Files recorded in between carry none.
    for (; record->MarkCount < index; record->MarkCount++)
        record->Marks[record->MarkCount].Known = 0;
    record->Marks[index] = *mark;
    if (record->MarkCount <= index)
        record->MarkCount = index + 1;
    return 1;
}

int FileMarkOf(const InstallRecord *record, long index, FileMark *mark)
{
    if (index < 0 || index >= record->MarkCount || !record->Marks[index].Known)
        return 0;
    *mark = record->Marks[index];
    return 1;
}

size_t FormatNumber(unsigned long long value, char *text)
{
    char digits[24];
    size_t count = 0;
    // Digits come least significant first and are reversed into text; the do-while writes "0" for
    // zero, and 24 places hold the 20 digits of the largest value.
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
    // The digit count is the significant bits rounded up to fours: 0x1f0 has 9 bits, (9 + 3) / 4 =
    // 3 digits; zero is handled apart, as __builtin_clzll is undefined for it.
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
    // A mark without a checksum, or with a kind out of the table's range, is written as just "SIZE
    // TIME" in lower-case hex.
    if (mark->SumKind != SUM_NONE && mark->SumKind < SUM_KIND_COUNT) {
        const ContentSumInfo *kind = &ContentSums[mark->SumKind];
        size_t name = strlen(kind->Name);
        text[length++] = ' ';
        memcpy(text + length, kind->Name, name);
        length += name;
        text[length++] = FILE_MARK_SUM_SEPARATOR;
        FormatHex(mark->Sum, kind->Bytes, text + length);
        length += 2 * kind->Bytes;
    }
    text[length] = 0;
    return length;
}

static int ParseHexNumber(const char **at, const char *end, unsigned long long *value)
{
    const char *start = *at;
    *value = 0;
    // At most 16 digits are read, so the value fits 64 bits; lower-case only, as FormatHexNumber
    // writes. *at is left at the first character not taken, and 1 is returned when any digit was
    // read.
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

static int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The checksum after a mark's time, " KIND:HEX", from at to end.
static int ParseContentSum(const char *at, const char *end, FileMark *mark)
{
    if (at == end || *at++ != ' ')
        return 0;
    const char *colon = (const char *)memchr(at, FILE_MARK_SUM_SEPARATOR, (size_t)(end - at));
    if (!colon)
        return 0;
    // The SUM_NONE entry is skipped, so its name never matches; a kind name not in the table makes
    // the mark unknown.
    for (const ContentSumInfo &kind : ContentSums) {
        size_t name = strlen(kind.Name);
        if (kind.Id == SUM_NONE || (size_t)(colon - at) != name || memcmp(at, kind.Name, name) != 0)
            continue;
        const char *hex = colon + 1;
        // The digits must run exactly to end: two per byte of the kind, nothing after.
        if ((size_t)(end - hex) != 2 * kind.Bytes)
            return 0;
        for (size_t i = 0; i < kind.Bytes; i++) {
            int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
            if (high < 0 || low < 0)
                return 0;
            mark->Sum[i] = (unsigned char)(high << 4 | low);
        }
        mark->SumKind = kind.Id;
        return 1;
    }
    return 0;
}

int ParseFileMark(const char *text, size_t length, FileMark *mark)
{
    const char *at = text, *end = text + length;
    mark->SumKind = SUM_NONE;
    // A size of 17 digits stops at 16 and then fails, as the next character is not the space.
    mark->Known = ParseHexNumber(&at, end, &mark->Size) && at < end && *at++ == ' ' &&
                  ParseHexNumber(&at, end, &mark->Time) &&
                  (at == end || ParseContentSum(at, end, mark));
    if (!mark->Known)
        mark->SumKind = SUM_NONE;
    return mark->Known;
}

int IsRunId(const char *text, size_t length)
{
    if (length != RUN_ID_LENGTH)
        return 0;
    // Upper-case hex digits are refused, so an id is matched as the lower-case text it is written
    // as.
    for (size_t i = 0; i < length; i++) {
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return 0;
    }
    return 1;
}

int SplitRunValue(const char *value, char *id, const char **rest)
{
    // The split is at the first colon; *rest points into value and is not copied.
    const char *colon = strchr(value, ':');
    if (!colon || !IsRunId(value, (size_t)(colon - value)))
        return 0;
    memcpy(id, value, RUN_ID_LENGTH);
    id[RUN_ID_LENGTH] = 0;
    *rest = colon + 1;
    return 1;
}

MovedPlace *MovedOf(InstallRecord *record, long number)
{
    // Linear search; the first slot with the number wins.
    for (long i = 0; i < record->MovedCount; i++) {
        if (record->Moved[i].Number == number)
            return &record->Moved[i];
    }
    return NULL;
}

int AddMoved(InstallRecord *record, long number, const char *name, const char *owner)
{
    if (record->MovedCount >= record->MovedRoom) {
        long grown = record->MovedRoom ? record->MovedRoom * 2 : 64;
        MovedPlace *places =
            (MovedPlace *)realloc(record->Moved, (size_t)grown * sizeof *places);
        if (!places)
            return 0;
        record->Moved = places;
        record->MovedRoom = grown;
    }
    MovedPlace *place = &record->Moved[record->MovedCount];
    // On a name or owner too long, 0 is returned and the slot is not counted, though any growth of
    // the array is kept.
    if (!CopyText(place->Name, sizeof place->Name, name) ||
        !CopyText(place->Owner, sizeof place->Owner, owner))
        return 0;
    place->Number = number;
    // Counted only once filled, so a caller can drop the newest move by decrementing MovedCount,
    // as MoveAside does when the move on the disk fails.
    record->MovedCount++;
    return 1;
}
