// The set of paths a run has extracted; see entry_paths.h.
#include "install/entry_paths.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/codepage.h"

// The folded paths of the run lie one after another, terminated, in a
// growing pool of bytes; an open-addressed table, at most three quarters
// full, holds their hashes and where they start. Linear in the number of
// entries. Memory is kept small: each entry's look-up lands somewhere new
// in the table.
struct FoldedSlot {
    uint32_t Hash;
    uint32_t Start; // offset in the pool plus one; 0 for a free slot
    uint32_t Kind;  // EntryPathKind, with PATH_EXISTED for a folder that was there before
};
#define PATH_EXISTED 0x100u
#define PATH_KIND_BITS 0xffu

// Doubles the table (1024 slots at first) and places every path again.
static int GrowSlots(EntryPathSet *set)
{
    size_t count = set->SlotCount ? set->SlotCount * 2 : 1024;
    FoldedSlot *slots = (FoldedSlot *)calloc(count, sizeof *slots);
    if (!slots)
        return 0;
    for (size_t i = 0; i < set->SlotCount; i++) {
        if (!set->Slots[i].Start)
            continue;
        size_t slot = set->Slots[i].Hash & (count - 1);
        while (slots[slot].Start)
            slot = (slot + 1) & (count - 1);
        slots[slot] = set->Slots[i];
    }
    free(set->Slots);
    set->Slots = slots;
    set->SlotCount = count;
    return 1;
}

// Appends the folded path at the end of the pool, each wide character as
// seven bits a byte, low bits first, the high bit marking that more follow:
// one byte for ASCII, no zero byte, and equal bytes only for equal paths.
// Returns the hash of the bytes; *size is their number.
static uint32_t AppendFolded(EntryPathSet *set, const wchar_t *name, size_t length, size_t *size)
{
    unsigned char *start = set->Bytes + set->Used, *out = start;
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

EntryPathNote NoteEntryPath(EntryPathSet *set, const wchar_t *name, EntryPathKind kind)
{
    size_t length = wcslen(name);
    set->LastNoted = NULL;
    // Room for five bytes a character (32 bits in sevens). A pool past a
    // gigabyte counts as no memory: its size never wraps, even in 32 bits,
    // and every start fits a slot.
    const size_t poolLimit = (size_t)1 << 30;
    if (length >= poolLimit / 5 || 5 * length + 1 > poolLimit - set->Used)
        return ENTRY_PATH_NO_MEMORY;
    size_t most = 5 * length + 1;
    if (set->Room - set->Used < most) {
        size_t room = set->Room ? set->Room : 16384;
        while (room - set->Used < most)
            room *= 2;
        unsigned char *grown = (unsigned char *)realloc(set->Bytes, room);
        if (!grown)
            return ENTRY_PATH_NO_MEMORY;
        set->Bytes = grown;
        set->Room = room;
    }
    if ((set->PathCount + 1) * 4 > set->SlotCount * 3 && !GrowSlots(set))
        return ENTRY_PATH_NO_MEMORY;

    // Appended first, kept only when it is new.
    size_t size;
    uint32_t hash = AppendFolded(set, name, length, &size);
    const unsigned char *folded = set->Bytes + set->Used;
    size_t mask = set->SlotCount - 1, slot = hash & mask;
    for (; set->Slots[slot].Start; slot = (slot + 1) & mask) {
        if (set->Slots[slot].Hash == hash &&
            strcmp((const char *)set->Bytes + set->Slots[slot].Start - 1,
                   (const char *)folded) == 0) {
            FoldedSlot *found = &set->Slots[slot];
            if (!MayNoteAgain(found->Kind & PATH_KIND_BITS, kind))
                return ENTRY_PATH_TWIN;
            // The archive's own entry of the folder: a second one is a twin.
            if (kind == PATH_OF_FOLDER)
                found->Kind = PATH_OF_FOLDER | (found->Kind & PATH_EXISTED);
            set->LastNoted = found;
            return ENTRY_PATH_KNOWN_FOLDER;
        }
    }
    set->Slots[slot].Hash = hash;
    set->Slots[slot].Start = (uint32_t)set->Used + 1;
    set->Slots[slot].Kind = (uint32_t)kind;
    set->Used += size + 1;
    set->PathCount++;
    set->LastNoted = &set->Slots[slot];
    return ENTRY_PATH_NEW;
}

void MarkPathExisted(EntryPathSet *set)
{
    if (set->LastNoted)
        set->LastNoted->Kind |= PATH_EXISTED;
}

int PathExisted(const EntryPathSet *set)
{
    return set->LastNoted && (set->LastNoted->Kind & PATH_EXISTED) != 0;
}

void ForgetEntryPaths(EntryPathSet *set)
{
    free(set->Bytes);
    free(set->Slots);
    memset(set, 0, sizeof *set);
}
