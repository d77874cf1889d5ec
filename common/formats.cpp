// Definitions behind formats.h.
#include "common/formats.h"

#include <string.h>

#include "common/text.h"
#include "common/unrar_api.h"

// Indexed by SettingsTextKey. Each key has its own shift and its own buffer size. Only RARFile
// gets the smaller archive-name buffer, and only NFOFile falls back to a named file when its key
// is absent.
constexpr SettingsTextKeyInfo SettingsTextKeys[SETTINGS_TEXT_KEY_COUNT] = {
    {SETTING_DEFAULT_DESTINATION, "DefaultDestination", 7, KVET_TEXT_SIZE, ""},
    {SETTING_NAME, "Name", 11, KVET_TEXT_SIZE, ""},
    {SETTING_RAR_FILE, "RARFile", 13, KVET_ARCHIVE_NAME_SIZE, ""},
    {SETTING_NFO_FILE, "NFOFile", 17, KVET_TEXT_SIZE, DEFAULT_NFO_NAME},
    {SETTING_REG_FILE, "REGFile", 19, KVET_TEXT_SIZE, ""},
    {SETTING_MIDI_FILE, "MIDIFile", 23, KVET_TEXT_SIZE, ""},
};

// Each row stands at the index of its key: a key added to the enum without
// its row, or rows moved, fail the build.
static constexpr int KeysInOrder(int row)
{
    // Walks the rows recursively from 0 to SETTINGS_TEXT_KEY_COUNT. Because it is constexpr, the
    // static_assert below evaluates it at compile time.
    return row == SETTINGS_TEXT_KEY_COUNT ||
           (SettingsTextKeys[row].Id == row && KeysInOrder(row + 1));
}
static_assert(KeysInOrder(0), "SettingsTextKeys out of step with SettingsTextKey");

// Only the first three rows are in the person's copy, matching the enum's note. BaseDir and both
// Release rows are always written. Two rows share the Release section and two share the Replaced
// section; within each pair, one row uses a single key and the other uses numbers.
constexpr RecordPartInfo RecordParts[RECORD_PART_COUNT] = {
    {RECORD_FILES, "Files", RECORD_NUMBERED, NULL, "File=", RECORD_ENTRY_NAME, 1, 0},
    {RECORD_DIRS, "Dirs", RECORD_NUMBERED, NULL, "Dir=", RECORD_ENTRY_NAME, 1, 0},
    {RECORD_BASE_DIR, "BaseDir", RECORD_ONE_KEY, "0", "BaseDir=", RECORD_FULL_PATH, 1, 1},
    // Written by the store's WriteRecord, never by the log writer.
    {RECORD_CHECK, "Check", RECORD_ONE_KEY, "SHA256", NULL, RECORD_DIGEST, 0, 0},
    {RECORD_DAMAGE, "Damage", RECORD_ONE_KEY, "What", NULL, RECORD_DAMAGE_MARK, 0, 0},
    {RECORD_RELEASE_FOLDER, "Release", RECORD_ONE_KEY, "Folder", NULL, RECORD_FULL_PATH, 0, 1},
    {RECORD_RELEASE_NAME, "Release", RECORD_ONE_KEY, "Name", NULL, RECORD_TEXT, 0, 1},
    {RECORD_MARKS, "Marks", RECORD_BY_NUMBER, NULL, "Mark=", RECORD_FILE_MARK, 0, 0},
    {RECORD_ASIDE_FOLDER, "Replaced", RECORD_ONE_KEY, "Folder", "Aside=", RECORD_ENTRY_NAME, 0, 0},
    {RECORD_MOVED, "Replaced", RECORD_BY_NUMBER, NULL, "Moved=", RECORD_NUMBERED_NAME, 0, 0},
    {RECORD_MADE, "Made", RECORD_NUMBERED, NULL, "Made=", RECORD_FULL_PATH, 0, 0},
    // Journaled before the Moved line of the same number, so that a run
    // killed in between leaves no other installation's file taken for the
    // user's.
    {RECORD_OWNERS, "Owners", RECORD_BY_NUMBER, NULL, "Owner=", RECORD_NUMBERED_RUN, 0, 0},
    {RECORD_BORROWED, "Borrowed", RECORD_NUMBERED, NULL, "Borrowed=", RECORD_RUN_PLACE, 0, 0},
    // The journal's id line, not a tagged one.
    {RECORD_RUN_ID, "Run", RECORD_ONE_KEY, "Id", NULL, RECORD_RUN, 0, 0},
    // Written by a run that ends before the end of the set and by the
    // journal's recovery; a run that continues it and completes drops it.
    {RECORD_INTERRUPTED, "Interrupted", RECORD_ONE_KEY, "Completed", NULL, RECORD_COUNT, 0, 0},
};

static constexpr int PartsInOrder(int row)
{
    // The same check as KeysInOrder, for RecordPart.
    return row == RECORD_PART_COUNT || (RecordParts[row].Id == row && PartsInOrder(row + 1));
}
static_assert(PartsInOrder(0), "RecordParts out of step with RecordPart");

// Bytes is the checksum's length; BLAKE2sp's 32 equals BLAKE2SP_DIGEST_SIZE. The SUM_NONE row has
// no name and a length of 0.
constexpr ContentSumInfo ContentSums[SUM_KIND_COUNT] = {
    {SUM_NONE, "", 0},
    {SUM_CRC32, "crc32", 4},
    {SUM_BLAKE2SP, "blake2sp", 32},
};

// Counts the characters before the terminator by recursion, so it can run inside a static_assert.
static constexpr size_t NameLength(const char *name)
{
    return *name ? 1 + NameLength(name + 1) : 0;
}

// In order, and each within the room a mark's text leaves.
static constexpr int SumsInOrder(int row)
{
    // For example, "blake2sp" has 8 characters, within 15, and its 32 bytes are within
    // CONTENT_SUM_MOST_BYTES.
    return row == SUM_KIND_COUNT || (ContentSums[row].Id == row &&
                                     ContentSums[row].Bytes <= CONTENT_SUM_MOST_BYTES &&
                                     NameLength(ContentSums[row].Name) <= CONTENT_SUM_NAME_MOST &&
                                     SumsInOrder(row + 1));
}
static_assert(SumsInOrder(0), "ContentSums out of step with ContentSumKind");

// Code is what a Damage part stores. It equals each row's index here, but DamageOfMark looks rows
// up by Code, not by position.
constexpr RecordDamageInfo RecordDamages[RECORD_DAMAGE_COUNT] = {
    {RECORD_WHOLE, 0, "it is whole"},
    {DAMAGE_CHECK_FAILS, 1, "it does not match its check"},
    {DAMAGE_NO_DESTINATION, 2, "it names no destination"},
    {DAMAGE_RELATIVE_DESTINATION, 3, "its destination is not a full path"},
    {DAMAGE_UNREADABLE, 4, "it cannot be read whole"},
    {DAMAGE_TORN_JOURNAL, 5, "the journal it was made from is damaged past what it vouched for"},
    {DAMAGE_MARKED, 6, "it is marked damaged"},
};

static constexpr int DamagesInOrder(int row)
{
    return row == RECORD_DAMAGE_COUNT ||
           (RecordDamages[row].Id == row && DamagesInOrder(row + 1));
}
static_assert(DamagesInOrder(0), "RecordDamages out of step with RecordDamage");

RecordDamage DamageOfMark(const char *value, size_t length)
{
    int code = 0;
    size_t digits = 0;
    // Reads at most four digits, so the code stays at or below 9999 and cannot overflow an int.
    while (digits < length && digits < 4 && value[digits] >= '0' && value[digits] <= '9')
        code = code * 10 + (value[digits++] - '0');
    // The number must be the whole value or be followed by a blank. For example, "12345" stops at
    // the fifth digit and "3x" stops at x; both yield DAMAGE_MARKED.
    if (digits == 0 || (digits < length && value[digits] != ' '))
        return DAMAGE_MARKED;
    for (const RecordDamageInfo &row : RecordDamages) {
        // Code 0 belongs to RECORD_WHOLE and is skipped, so "0 it is whole" yields DAMAGE_MARKED.
        // "1 it does not match its check" yields DAMAGE_CHECK_FAILS, and an unknown code such as 7
        // falls through.
        if (row.Code == code && row.Id != RECORD_WHOLE)
            return row.Id;
    }
    return DAMAGE_MARKED;
}

size_t UnscrambleValue(unsigned char shift, char *buffer, size_t size)
{
    // Bounded by size, so a buffer with no terminator is read only up to its end.
    size_t length = strnlen(buffer, size);
    size_t i;
    for (i = 0; i < length; i++) {
        // Subtracts modulo 256. With shift 7, a stored 0x48 becomes 0x41, and a stored byte equal
        // to the shift becomes 0, which ends the value.
        unsigned char plain = (unsigned char)((unsigned char)buffer[i] - shift);
        buffer[i] = (char)plain;
        if (plain == 0)
            break;
    }
    // Zeroes everything from the end of the value onward, including the rest of a value cut short
    // by a zero byte.
    if (i < size)
        memset(buffer + i, 0, size - i);
    return i;
}

int ScrambleValue(unsigned char shift, const char *plain, char *stored, size_t size)
{
    if (!CopyText(stored, size, plain))
        return 0;
    // Adds the shift modulo 256 to each byte before the terminator and leaves the terminator
    // itself unchanged, which undoes UnscrambleValue's subtraction.
    for (char *p = stored; *p; p++)
        *p = (char)(unsigned char)((unsigned char)*p + shift);
    return 1;
}

int IsDirectoryEntry(unsigned flags, unsigned attributes)
{
    // Only an attribute value of exactly 16 counts. An entry whose attributes have other bits set
    // is a directory only if the flag says so.
    return (flags & RHDF_DIRECTORY) != 0 || attributes == 16;
}

const char *UnrarResultName(int code)
{
    static const struct {
        int Code;
        const char *Name;
    } names[] = {
        {ERAR_END_ARCHIVE, "end of archive"},
        {ERAR_NO_MEMORY, "not enough memory"},
        {ERAR_BAD_DATA, "damaged data"},
        {ERAR_BAD_ARCHIVE, "not a RAR archive"},
        {ERAR_UNKNOWN_FORMAT, "unknown archive format"},
        {ERAR_EOPEN, "cannot open"},
        {ERAR_ECREATE, "cannot create a file"},
        {ERAR_ECLOSE, "cannot close a file"},
        {ERAR_EREAD, "read error"},
        {ERAR_EWRITE, "write error"},
        {ERAR_SMALL_BUF, "buffer too small"},
        {ERAR_UNKNOWN, "unknown error"},
        {ERAR_MISSING_PASSWORD, "the archive is encrypted and needs a password"},
        {ERAR_EREFERENCE, "cannot create a file reference"},
        {ERAR_BAD_PASSWORD, "wrong password"},
    };
    // A linear search. A code that is not listed yields "unexpected result".
    for (const auto &entry : names)
        if (entry.Code == code)
            return entry.Name;
    return "unexpected result";
}
