// Entry tables, the entry-name test and the run's extracted paths; see
// entries.h.
#include "install/entries.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/codepage.h"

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

static char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// CON, PRN, AUX, NUL, COM0-COM9 and LPT0-LPT9 name a device whatever
// extension follows and whatever blanks end the stem.
static int IsDeviceStem(const char *stem, size_t length)
{
    static const struct {
        char Name[4];
        int Numbered;
    } devices[] = {{"CON", 0}, {"PRN", 0}, {"AUX", 0}, {"NUL", 0}, {"COM", 1}, {"LPT", 1}};
    while (length > 0 && stem[length - 1] == ' ')
        length--;
    if (length != 3 && length != 4)
        return 0;
    for (const auto &device : devices) {
        if (AsciiUpper(stem[0]) != device.Name[0] || AsciiUpper(stem[1]) != device.Name[1] ||
            AsciiUpper(stem[2]) != device.Name[2])
            continue;
        if (device.Numbered ? length == 4 && stem[3] >= '0' && stem[3] <= '9' : length == 3)
            return 1;
    }
    return 0;
}

// The ASCII characters a name check must look at: controls, the blank, the
// dot and those Windows forbids. Every other byte just counts as "other".
static constexpr uint64_t Bit(int c)
{
    return (uint64_t)1 << (c & 63);
}
static const uint64_t SPECIAL_LOW = 0xffffffffu | Bit(' ') | Bit('"') | Bit('*') | Bit('.') |
                                    Bit('/') | Bit(':') | Bit('<') | Bit('>') | Bit('?');
static const uint64_t SPECIAL_HIGH = Bit('\\') | Bit('|') | Bit(0x7f);

const char *ComponentNameProblem(const char *name, size_t length, LeadByteTest isLeadByte)
{
    if (length == 0)
        return "empty name";
    const char *end = name + length;
    const char *last = name, *firstDot = NULL;
    int dots = 0, other = 0;
    // Only the first byte of a character is looked at: the second byte of a
    // double-byte character may be '\' or '|'.
    for (const char *p = name; p < end; p = NextCharacter(p, isLeadByte)) {
        unsigned char c = (unsigned char)*p;
        last = p;
        if (c >= 0x80 || !(((c < 64 ? SPECIAL_LOW : SPECIAL_HIGH) >> (c & 63)) & 1)) {
            other = 1;
            continue;
        }
        if (c < 0x20 || c == 0x7f)
            return "control character in name";
        switch (c) {
        case ':': return "drive or stream name";
        case '.':
            dots++;
            if (!firstDot)
                firstDot = p;
            break;
        case ' ': break;
        default: return "character Windows does not allow in names";
        }
    }
    // Windows drops trailing dots and blanks, so ".. " and "..." climb too.
    if (!other && dots >= 2)
        return "\"..\" in path";
    if (*last == '.' || *last == ' ')
        return "trailing dot or blank, which Windows drops";
    if (IsDeviceStem(name, (size_t)((firstDot ? firstDot : end) - name)))
        return "device name Windows reserves";
    return NULL;
}

const char *EntryNameProblemIn(const char *name, LeadByteTest isLeadByte)
{
    if (!name[0])
        return "empty name";
    if (IsSeparator(name[0]))
        return "absolute path";
    for (const char *start = name;;) {
        const char *end = start;
        while (*end && !IsSeparator(*end))
            end = NextCharacter(end, isLeadByte);
        // "a//b" and "a/" are the paths "a/b" and "a" under other names.
        if (end == start)
            return "empty path component";
        const char *problem = ComponentNameProblem(start, (size_t)(end - start), isLeadByte);
        if (problem)
            return problem;
        if (!*end)
            return NULL;
        start = end + 1;
    }
}

const char *EntryNameProblem(const char *name)
{
    return EntryNameProblemIn(name, PlatformIsLeadByte);
}

// The folded paths of the run lie one after another, terminated, in a
// growing pool of bytes; an open-addressed table, at most three quarters
// full, holds their hashes and where they start. Linear in the number of
// entries. Memory is kept small: every new page costs a fault, and each
// entry's look-up lands somewhere new in the table.
struct FoldedSlot {
    uint32_t Hash;
    uint32_t Start; // offset in the pool plus one; 0 for a free slot
    uint32_t Kind;  // EntryPathKind
};
static unsigned char *FoldedBytes;
static size_t FoldedUsed, FoldedRoom;
static FoldedSlot *FoldedSlots;
static size_t SlotCount, PathCount;

// Doubles the table (1024 slots at first) and places every path again.
static int GrowSlots(void)
{
    size_t count = SlotCount ? SlotCount * 2 : 1024;
    FoldedSlot *slots = (FoldedSlot *)calloc(count, sizeof *slots);
    if (!slots)
        return 0;
    for (size_t i = 0; i < SlotCount; i++) {
        if (!FoldedSlots[i].Start)
            continue;
        size_t slot = FoldedSlots[i].Hash & (count - 1);
        while (slots[slot].Start)
            slot = (slot + 1) & (count - 1);
        slots[slot] = FoldedSlots[i];
    }
    free(FoldedSlots);
    FoldedSlots = slots;
    SlotCount = count;
    return 1;
}

// Appends the folded path at the end of the pool, each wide character as
// seven bits a byte, low bits first, the high bit marking that more follow:
// one byte for ASCII, no zero byte, and equal bytes only for equal paths.
// Returns the hash of the bytes; *size is their number.
static uint32_t AppendFolded(const wchar_t *name, size_t length, size_t *size)
{
    unsigned char *start = FoldedBytes + FoldedUsed, *out = start;
    uint32_t hash = 2166136261u;
    wchar_t folded[64];
    for (size_t done = 0; done < length;) {
        size_t count = length - done < 64 ? length - done : 64;
        PlatformFoldCase(name + done, count, folded);
        for (size_t i = 0; i < count; i++) {
            unsigned long c = folded[i] == L'/' ? L'\\' : (unsigned long)folded[i];
            for (; c >= 0x80; c >>= 7) {
                *out = (unsigned char)(c | 0x80);
                hash = (hash ^ *out++) * 16777619u;
            }
            *out = (unsigned char)c;
            hash = (hash ^ *out++) * 16777619u;
        }
        done += count;
    }
    *out = 0;
    *size = (size_t)(out - start);
    return hash;
}

// Whether a path noted first as earlier may be noted again as again: a
// folder the run knows already is written into, not over, and its archive
// entry may follow the entries inside it (rar stores folders last). Two
// archive entries of one path are twins, folders or not.
static int MayNoteAgain(uint32_t earlier, EntryPathKind again)
{
    if (earlier == PATH_OF_FILE || again == PATH_OF_FILE)
        return 0;
    return earlier == PATH_OF_PARENT || again == PATH_OF_PARENT;
}

EntryPathNote NoteEntryPath(const wchar_t *name, EntryPathKind kind)
{
    size_t length = wcslen(name);
    // Room for five bytes a character (32 bits in sevens). A pool past a
    // gigabyte counts as no memory: its size never wraps, even in 32 bits,
    // and every start fits a slot.
    const size_t poolLimit = (size_t)1 << 30;
    if (length >= poolLimit / 5 || 5 * length + 1 > poolLimit - FoldedUsed)
        return ENTRY_PATH_NO_MEMORY;
    size_t most = 5 * length + 1;
    if (FoldedRoom - FoldedUsed < most) {
        size_t room = FoldedRoom ? FoldedRoom : 16384;
        while (room - FoldedUsed < most)
            room *= 2;
        unsigned char *grown = (unsigned char *)realloc(FoldedBytes, room);
        if (!grown)
            return ENTRY_PATH_NO_MEMORY;
        FoldedBytes = grown;
        FoldedRoom = room;
    }
    if ((PathCount + 1) * 4 > SlotCount * 3 && !GrowSlots())
        return ENTRY_PATH_NO_MEMORY;

    // Appended first, kept only when it is new.
    size_t size;
    uint32_t hash = AppendFolded(name, length, &size);
    const unsigned char *folded = FoldedBytes + FoldedUsed;
    size_t slot = hash & (SlotCount - 1);
    for (; FoldedSlots[slot].Start; slot = (slot + 1) & (SlotCount - 1)) {
        if (FoldedSlots[slot].Hash == hash &&
            strcmp((const char *)FoldedBytes + FoldedSlots[slot].Start - 1,
                   (const char *)folded) == 0) {
            if (!MayNoteAgain(FoldedSlots[slot].Kind, kind))
                return ENTRY_PATH_TWIN;
            // The archive's own entry of the folder: a second one is a twin.
            if (kind == PATH_OF_FOLDER)
                FoldedSlots[slot].Kind = PATH_OF_FOLDER;
            return ENTRY_PATH_KNOWN_FOLDER;
        }
    }
    FoldedSlots[slot].Hash = hash;
    FoldedSlots[slot].Start = (uint32_t)FoldedUsed + 1;
    FoldedSlots[slot].Kind = (uint32_t)kind;
    FoldedUsed += size + 1;
    PathCount++;
    return ENTRY_PATH_NEW;
}

// The folder of the entry recorded last: the entries of one folder come
// together, so most entries need no look-up of their folders.
static char LastParent[KVET_PATH_SIZE];

int RecordParentFolders(const char *name)
{
    const char *last = NULL;
    for (const char *at = name; *at; at = NextCharacter(at, PlatformIsLeadByte)) {
        if (IsSeparator(*at))
            last = at;
    }
    if (!last)
        return 1;
    size_t length = (size_t)(last - name);
    if (length >= sizeof LastParent)
        return 0; // longer than any name the run takes
    if (strncmp(name, LastParent, length) == 0 && LastParent[length] == 0)
        return 1;
    char folder[KVET_PATH_SIZE];
    wchar_t wide[KVET_PATH_SIZE];
    for (const char *at = name; at <= last; at = NextCharacter(at, PlatformIsLeadByte)) {
        if (!IsSeparator(*at))
            continue;
        memcpy(folder, name, (size_t)(at - name));
        folder[at - name] = 0;
        if (!PlatformAnsiToWide(folder, wide, KVET_PATH_SIZE))
            return 0;
        switch (NoteEntryPath(wide, PATH_OF_PARENT)) {
        case ENTRY_PATH_NEW:
            if (!AddEntry(&DirTable, &DirCount, folder))
                return 0;
            break;
        case ENTRY_PATH_NO_MEMORY: return 0;
        default: break; // known; or a file's path, which the library refused
        }
    }
    memcpy(LastParent, name, length);
    LastParent[length] = 0;
    return 1;
}

int RecordEntry(const char *name, int isDirectory, int known)
{
    return RecordParentFolders(name) &&
           (known || (isDirectory ? AddEntry(&DirTable, &DirCount, name)
                                  : AddEntry(&FileTable, &FileCount, name)));
}

void ForgetEntryPaths(void)
{
    LastParent[0] = 0;
    free(FoldedBytes);
    free(FoldedSlots);
    FoldedBytes = NULL;
    FoldedSlots = NULL;
    FoldedUsed = FoldedRoom = SlotCount = PathCount = 0;
}
