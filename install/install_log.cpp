// Installation log writer; see install_log.h.
#include "install/install_log.h"

#include <stdlib.h>
#include <string.h>

#include "common/profile.h"
#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/store.h"
#include "platform/platform.h"

// A growing text buffer for the log.
struct LogText {
    char *Data;
    size_t Size, Capacity;
    int Failed;
};

// Room for more bytes and a terminator at the end of the text: where they
// go, or NULL once memory ran out. A line is put together in place: the log
// of a large set has hundreds of thousands of them.
static char *Reserve(LogText *log, size_t more)
{
    if (log->Failed)
        return NULL;
    if (more >= (size_t)-1 - log->Size - 1) {
        log->Failed = 1;
        return NULL;
    }
    if (log->Size + more + 1 > log->Capacity) {
        size_t capacity = log->Capacity ? log->Capacity : 4096;
        while (log->Size + more + 1 > capacity)
            capacity *= 2;
        char *grown = (char *)realloc(log->Data, capacity);
        if (!grown) {
            log->Failed = 1;
            return NULL;
        }
        log->Data = grown;
        log->Capacity = capacity;
    }
    return log->Data + log->Size;
}

static void Append(LogText *log, const char *text, size_t length)
{
    char *at = Reserve(log, length);
    if (!at)
        return;
    memcpy(at, text, length);
    log->Size += length;
    log->Data[log->Size] = '\0';
}

static void AppendText(LogText *log, const char *text)
{
    Append(log, text, strlen(text));
}

// One KEY=VALUE line. A value that would lose a blank or its quotes to the
// reader is written inside one more pair of double quotes, which the reader
// removes again.
static void AppendLine(LogText *log, const char *key, size_t keyLength, const char *value)
{
    size_t length = strlen(value), where;
    ProfileValueChange change = ProfileValueChangeOf(value, length, &where);
    if (change == PROFILE_VALUE_ENDS_EARLY) {
        log->Failed = 1; // cannot stand on one line; never produced by a run
        return;
    }
    size_t quotes = change != PROFILE_VALUE_KEPT ? 1 : 0;
    char *at = Reserve(log, keyLength + length + 2 * quotes + 3);
    if (!at)
        return;
    char *start = at;
    memcpy(at, key, keyLength);
    at += keyLength;
    *at++ = '=';
    if (quotes)
        *at++ = '"';
    memcpy(at, value, length);
    at += length;
    if (quotes)
        *at++ = '"';
    *at++ = '\r';
    *at++ = '\n';
    *at = '\0';
    log->Size += (size_t)(at - start);
}

static void AppendKey(LogText *log, const char *key, const char *value)
{
    AppendLine(log, key, strlen(key), value);
}

static void AppendEntry(LogText *log, long key, const char *value)
{
    char number[24];
    AppendLine(log, number, FormatNumber((unsigned long long)key, number), value);
}

static void AppendSection(LogText *log, const char *name)
{
    AppendText(log, log->Size ? "\r\n[" : "[");
    AppendText(log, name);
    AppendText(log, "]\r\n");
}

// What a record's text is made of: the record, where it lies and the
// release it came from.
struct LogSource {
    const InstallRecord *Record;
    const char *Destination;
    const char *ReleaseFolder;
    const char *ReleaseName;
    const char *DamageMark; // the Damage part's value; empty for a whole record
    char Completed[24];     // the Interrupted part's value; empty for a whole run
};

// The value of a part of one key.
static const char *OneValue(const LogSource *source, RecordPart part)
{
    switch (part) {
    case RECORD_BASE_DIR: return source->Destination;
    case RECORD_RELEASE_FOLDER: return source->ReleaseFolder;
    case RECORD_RELEASE_NAME: return source->ReleaseName;
    case RECORD_ASIDE_FOLDER: return source->Record->AsideFolder;
    case RECORD_DAMAGE: return source->DamageMark;
    case RECORD_RUN_ID: return source->Record->RunId;
    case RECORD_INTERRUPTED: return source->Completed;
    default: return "";
    }
}

// Whether a part has anything to write.
static int PartPresent(const LogSource *source, RecordPart part)
{
    const InstallRecord *record = source->Record;
    FileMark mark;
    if (RecordParts[part].Always)
        return 1;
    switch (part) {
    case RECORD_FILES: return record->FileCount > 0;
    case RECORD_DIRS: return record->DirCount > 0;
    case RECORD_MARKS:
        for (long i = 0; i < record->FileCount; i++) {
            if (FileMarkOf(record, i, &mark))
                return 1;
        }
        return 0;
    case RECORD_MOVED: return record->MovedCount > 0;
    case RECORD_MADE: return record->MadeCount > 0;
    case RECORD_BORROWED: return record->BorrowedCount > 0;
    case RECORD_OWNERS:
        for (long i = 0; i < record->MovedCount; i++) {
            if (record->Moved[i].Owner[0])
                return 1;
        }
        return 0;
    case RECORD_CHECK: return 0; // the store's WriteRecord adds it
    default: return OneValue(source, part)[0] != 0;
    }
}

// The lines of a part with several values, in the order the log lists
// them.
static void AppendValues(LogText *log, const LogSource *source, RecordPart part)
{
    const InstallRecord *record = source->Record;
    FileMark mark;
    char text[FILE_MARK_TEXT_SIZE];
    switch (part) {
    case RECORD_FILES:
        for (long i = record->FileCount - 1; i >= 0; i--)
            AppendEntry(log, i, EntryName(&record->Files, i));
        break;
    case RECORD_DIRS:
        for (long j = 0; j < record->DirCount; j++)
            AppendEntry(log, j, EntryName(&record->Dirs, record->DirCount - 1 - j));
        break;
    case RECORD_MARKS:
        for (long i = record->FileCount - 1; i >= 0; i--) {
            if (!FileMarkOf(record, i, &mark))
                continue;
            FormatFileMark(&mark, text);
            AppendEntry(log, i, text);
        }
        break;
    case RECORD_MOVED:
        for (long i = 0; i < record->MovedCount; i++)
            AppendEntry(log, record->Moved[i].Number, record->Moved[i].Name);
        break;
    case RECORD_MADE:
        for (long i = 0; i < record->MadeCount; i++)
            AppendEntry(log, i, EntryName(&record->Made, i));
        break;
    case RECORD_OWNERS:
        for (long i = 0; i < record->MovedCount; i++) {
            if (record->Moved[i].Owner[0])
                AppendEntry(log, record->Moved[i].Number, record->Moved[i].Owner);
        }
        break;
    case RECORD_BORROWED:
        for (long i = 0; i < record->BorrowedCount; i++)
            AppendEntry(log, i, EntryName(&record->Borrowed, i));
        break;
    default: break;
    }
}

// The log text: each section whose parts hold something, its parts in the
// table's order; the store's record goes on past the person's copy, whose
// length is *copySize.
static int FormatLog(const LogSource *source, int withRelease, char **text, size_t *size,
                     size_t *copySize)
{
    const InstallRecord *record = source->Record;
    LogText log = {NULL, 0, 0, 0};
    // Room for the usual record at once, rather than doubled into: each
    // line is its name, its number and three more bytes, and each file
    // has a mark line of about 30 bytes as well.
    char number[24];
    long most = record->FileCount > record->DirCount ? record->FileCount : record->DirCount;
    size_t digits = FormatNumber((unsigned long long)most, number);
    Reserve(&log, EntryTableBytes(&record->Files, record->FileCount) +
                      EntryTableBytes(&record->Dirs, record->DirCount) +
                      (size_t)(record->FileCount + record->DirCount) * (digits + 3) +
                      (withRelease ? (size_t)record->FileCount * (digits + 30) : 0) + 4096);
    AppendText(&log, "");
    *copySize = 0;
    for (int first = 0; first < RECORD_PART_COUNT;) {
        const char *section = RecordParts[first].Section;
        int end = first, present = 0;
        for (; end < RECORD_PART_COUNT && strcmp(RecordParts[end].Section, section) == 0; end++)
            present |= PartPresent(source, (RecordPart)end);
        if (!RecordParts[first].InReleaseCopy && !*copySize)
            *copySize = log.Size;
        if (!withRelease && !RecordParts[first].InReleaseCopy)
            break;
        if (present) {
            AppendSection(&log, section);
            for (int part = first; part < end; part++) {
                if (RecordParts[part].Keys == RECORD_ONE_KEY)
                    AppendKey(&log, RecordParts[part].Key, OneValue(source, (RecordPart)part));
                else
                    AppendValues(&log, source, (RecordPart)part);
            }
        }
        first = end;
    }
    if (!*copySize)
        *copySize = log.Size;
    if (log.Failed) {
        free(log.Data);
        return 0;
    }
    *text = log.Data;
    *size = log.Size;
    return 1;
}

int FormatInstallLog(const InstallRecord *record, const char *destination, char **text,
                     size_t *size)
{
    LogSource source = {record, destination, "", "", "", ""};
    size_t copySize;
    return FormatLog(&source, 0, text, size, &copySize);
}

void ReadRecordValue(const Profile *record, RecordPart part, char *buffer, size_t size)
{
    size_t length = 0;
    const ProfileKey *key =
        ProfileFindKey(record, RecordParts[part].Section, RecordParts[part].Key);
    const char *value = key ? ProfileWholeValue(key, &length) : "";
    buffer[0] = '\0';
    if (length < size) {
        memcpy(buffer, value, length);
        buffer[length] = '\0';
    }
}

int KeyNumber(const ProfileKey *key, size_t *number)
{
    if (key->NameLength == 0 || key->NameLength > 18 ||
        (key->Name[0] == '0' && key->NameLength > 1))
        return 0;
    *number = 0;
    for (size_t d = 0; d < key->NameLength; d++) {
        if (key->Name[d] < '0' || key->Name[d] > '9')
            return 0;
        *number = *number * 10 + (size_t)(key->Name[d] - '0');
    }
    return 1;
}

NumberedValue *ByNumber(const ProfileSection *section, const Profile *log, size_t limit)
{
    NumberedValue *byNumber = (NumberedValue *)calloc(limit + 1, sizeof *byNumber);
    for (size_t i = 0; byNumber && i < section->KeyCount; i++) {
        const ProfileKey *key = &log->Keys[section->FirstKey + i];
        size_t number;
        if (KeyNumber(key, &number) && number < limit && !byNumber[number].Text)
            byNumber[number].Text = ProfileWholeValue(key, &byNumber[number].Length);
    }
    return byNumber;
}

long CollectNumbered(const Profile *log, RecordPart part, NumberedValue **values)
{
    const ProfileSection *found = ProfileFindSection(log, RecordParts[part].Section);
    *values = NULL;
    if (!found || found->KeyCount == 0)
        return 0;
    // Numbers past the key count cannot be part of an unbroken run.
    NumberedValue *byNumber = ByNumber(found, log, found->KeyCount);
    if (!byNumber)
        return 0;
    long count = 0;
    while ((size_t)count < found->KeyCount && byNumber[count].Text && byNumber[count].Length > 0)
        count++;
    *values = byNumber;
    return count;
}

// A value as a name of a table, or 0 when it does not fit one.
static int AddValue(EntryTable *table, long *count, const NumberedValue *value)
{
    char name[KVET_PATH_SIZE];
    if (value->Length >= sizeof name)
        return 0;
    memcpy(name, value->Text, value->Length);
    name[value->Length] = '\0';
    return AddEntry(table, count, name);
}

int ReadRecordFiles(const Profile *log, InstallRecord *record)
{
    NumberedValue *files, *marks = NULL;
    long count = CollectNumbered(log, RECORD_FILES, &files);
    const ProfileSection *marked = ProfileFindSection(log, RecordParts[RECORD_MARKS].Section);
    if (marked && count > 0 && !(marks = ByNumber(marked, log, (size_t)count))) {
        free(files);
        return 0;
    }
    int ok = 1;
    for (long n = 0; ok && n < count; n++) {
        FileMark mark;
        ok = AddValue(&record->Files, &record->FileCount, &files[n]) &&
             (!marks || !marks[n].Text || !ParseFileMark(marks[n].Text, marks[n].Length, &mark) ||
              MarkFile(record, n, &mark));
    }
    free(marks);
    free(files);
    return ok;
}

int ReadRecordEntries(const Profile *log, InstallRecord *record)
{
    NumberedValue *dirs;
    long count = CollectNumbered(log, RECORD_DIRS, &dirs);
    int ok = ReadRecordFiles(log, record);
    // The log lists the folders the one made last first.
    for (long n = count - 1; ok && n >= 0; n--)
        ok = AddValue(&record->Dirs, &record->DirCount, &dirs[n]);
    free(dirs);
    return ok;
}

int FindInstallLog(void)
{
    return LogPath[0] && PlatformFileReadable(LogPath);
}

static int WriteLog(LogSource *source, const char *recordPath, const char *releaseCopyPath)
{
    const InstallRecord *record = source->Record;
    if (record->Interrupted)
        source->Completed[FormatNumber((unsigned long long)record->Completed, source->Completed)] =
            '\0';
    char *text;
    size_t size, copySize;
    if (!FormatLog(source, 1, &text, &size, &copySize))
        return 0;
    // The copy is the record's beginning; the check follows it.
    int ok = WriteRecord(recordPath, text, size, copySize);
    if (ok)
        WriteReleaseCopy(releaseCopyPath, text, copySize);
    free(text);
    return ok;
}

int WriteInstallLog(const InstallRecord *record, const char *destination, const char *recordPath,
                    const char *releaseCopyPath)
{
    LogSource source = {record, destination, SourceDir, SetupSettings.ReleaseName, "", ""};
    return WriteLog(&source, recordPath, releaseCopyPath);
}

int WriteInstallLogAs(const InstallRecord *record, const char *destination,
                      const char *releaseFolder, const char *releaseName, const char *recordPath)
{
    LogSource source = {record, destination, releaseFolder, releaseName, ""};
    return WriteLog(&source, recordPath, "");
}

// A key's name as a number: decimal digits without a leading zero.
static int KeyNumber(const ProfileKey *key, long *number)
{
    if (key->NameLength == 0 || key->NameLength > 9 || (key->Name[0] == '0' && key->NameLength > 1))
        return 0;
    *number = 0;
    for (size_t d = 0; d < key->NameLength; d++) {
        if (key->Name[d] < '0' || key->Name[d] > '9')
            return 0;
        *number = *number * 10 + (key->Name[d] - '0');
    }
    return 1;
}

// The keys of a section by their numbers below limit: the first key of
// each number, NULL for numbers it lacks. NULL when memory ran out.
static const ProfileKey **KeysByNumber(const Profile *log, const ProfileSection *section,
                                       long limit)
{
    const ProfileKey **keys = (const ProfileKey **)calloc((size_t)limit + 1, sizeof *keys);
    for (size_t i = 0; keys && section && i < section->KeyCount; i++) {
        const ProfileKey *key = &log->Keys[section->FirstKey + i];
        long number;
        if (KeyNumber(key, &number) && number < limit && !keys[number])
            keys[number] = key;
    }
    return keys;
}

// A key's value, whole, into buffer; 0 when it is empty or does not fit.
static int KeyValue(const ProfileKey *key, char *buffer, size_t size)
{
    size_t length;
    const char *value = key ? ProfileWholeValue(key, &length) : "";
    if (!key || length == 0 || length >= size)
        return 0;
    memcpy(buffer, value, length);
    buffer[length] = 0;
    return 1;
}

// Keys "0", "1", ... of a numbered part, up to the first missing or empty,
// into table.
static int ReadNumbered(const Profile *log, RecordPart part, EntryTable *table, long *count)
{
    const ProfileSection *section = ProfileFindSection(log, RecordParts[part].Section);
    long limit = section ? (long)section->KeyCount : 0;
    const ProfileKey **keys = KeysByNumber(log, section, limit);
    char value[KVET_PATH_SIZE];
    int ok = keys != NULL;
    for (long n = 0; ok && n < limit && KeyValue(keys[n], value, sizeof value); n++)
        ok = AddEntry(table, count, value);
    free(keys);
    return ok;
}

int ReadInstallRecord(const Profile *log, InstallRecord *record)
{
    char value[KVET_PATH_SIZE];
    StartRecord(record);
    int ok = ReadNumbered(log, RECORD_FILES, &record->Files, &record->FileCount) &&
             ReadNumbered(log, RECORD_MADE, &record->Made, &record->MadeCount) &&
             ReadNumbered(log, RECORD_BORROWED, &record->Borrowed, &record->BorrowedCount);
    // Dirs are listed the one made last first, as the log writer lists them.
    EntryTable dirs = {NULL, 0, NULL, 0};
    long dirCount = 0;
    ok = ok && ReadNumbered(log, RECORD_DIRS, &dirs, &dirCount);
    for (long j = dirCount - 1; ok && j >= 0; j--)
        ok = AddEntry(&record->Dirs, &record->DirCount, EntryName(&dirs, j));
    free(dirs.Names);
    free(dirs.Starts);
    const ProfileSection *marked = ProfileFindSection(log, RecordParts[RECORD_MARKS].Section);
    const ProfileKey **marks = ok ? KeysByNumber(log, marked, record->FileCount) : NULL;
    ok = ok && marks;
    for (long i = 0; ok && i < record->FileCount; i++) {
        FileMark mark;
        if (KeyValue(marks[i], value, sizeof value) && ParseFileMark(value, strlen(value), &mark))
            ok = MarkFile(record, i, &mark);
    }
    free(marks);
    ReadRecordValue(log, RECORD_ASIDE_FOLDER, record->AsideFolder, sizeof record->AsideFolder);
    ReadRecordValue(log, RECORD_RUN_ID, value, sizeof value);
    if (IsRunId(value, strlen(value)))
        CopyText(record->RunId, sizeof record->RunId, value);
    const ProfileSection *moved = ProfileFindSection(log, RecordParts[RECORD_MOVED].Section);
    const ProfileSection *owners = ProfileFindSection(log, RecordParts[RECORD_OWNERS].Section);
    const RecordPartInfo *ownerPart = &RecordParts[RECORD_OWNERS];
    for (size_t i = 0; ok && moved && i < moved->KeyCount; i++) {
        const ProfileKey *key = &log->Keys[moved->FirstKey + i];
        char owner[KVET_PATH_SIZE];
        long number;
        size_t length;
        const char *name = ProfileWholeValue(key, &length);
        if (!KeyNumber(key, &number) || length == 0 || length >= sizeof value ||
            MovedOf(record, number))
            continue;
        memcpy(value, name, length);
        value[length] = 0;
        // Few originals are another installation's: their owners are looked
        // up one by one.
        const ProfileKey *ownerKey = NULL;
        char numberText[24];
        numberText[FormatNumber((unsigned long long)number, numberText)] = 0;
        if (owners)
            ownerKey = ProfileFindKey(log, ownerPart->Section, numberText);
        if (!KeyValue(ownerKey, owner, sizeof owner) || !IsRunId(owner, strlen(owner)))
            owner[0] = 0;
        ok = AddMoved(record, number, value, owner);
    }
    if (!ok)
        FreeRecord(record);
    return ok;
}

int WriteDamagedInstallLog(const InstallRecord *record, const char *destination,
                           RecordDamage damage, const char *recordPath,
                           const char *releaseCopyPath)
{
    char mark[128];
    if (damage == RECORD_WHOLE || damage >= RECORD_DAMAGE_COUNT ||
        !FormatText(mark, sizeof mark, "%d %s", RecordDamages[damage].Code,
                    RecordDamages[damage].Text))
        return 0;
    LogSource source = {record, destination, SourceDir, SetupSettings.ReleaseName, mark, ""};
    return WriteLog(&source, recordPath, releaseCopyPath);
}

// Whether a section's name is one of the record's.
static int KnownSection(const char *name, size_t length)
{
    for (const RecordPartInfo &part : RecordParts) {
        if (strlen(part.Section) == length && memcmp(part.Section, name, length) == 0)
            return 1;
    }
    return 0;
}

// Whether an unchecked record is whole in form, as the log writer writes
// it: every line ends in CR LF and is blank, a section of the record or
// KEY=VALUE within a section; every section holds a key; the last line is
// a key's; no byte is zero, no CR or LF stands alone.
static int WholeInForm(const char *data, size_t size)
{
    const char *at = data, *end = data + size;
    int inSection = 0, keys = 1, lastIsKey = 1;
    while (at < end) {
        const char *newline = (const char *)memchr(at, '\n', (size_t)(end - at));
        if (!newline || newline == at || newline[-1] != '\r')
            return 0;
        size_t length = (size_t)(newline - 1 - at);
        if (memchr(at, '\r', length) || memchr(at, '\0', length))
            return 0;
        lastIsKey = 0;
        if (length > 0 && at[0] == '[') {
            if (!keys || length < 3 || at[length - 1] != ']' || !KnownSection(at + 1, length - 2))
                return 0;
            inSection = 1;
            keys = 0;
        } else if (length > 0) {
            const char *equals = (const char *)memchr(at, '=', length);
            if (!inSection || !equals || equals == at)
                return 0;
            keys = lastIsKey = 1;
        }
        at = newline + 1;
    }
    return lastIsKey;
}

// A destination the run could have recorded: a full path (a drive's or a
// share's on Windows), never one that depends on the current folder.
int IsFullPath(const char *path)
{
    if (PATH_SEPARATOR == '/')
        return path[0] == '/';
    char drive = (char)(path[0] | 0x20);
    return (drive >= 'a' && drive <= 'z' && path[1] == ':' && IsPathSeparator(path[2])) ||
           (IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && path[2] &&
            !IsPathSeparator(path[2]));
}

RecordDamage RecordDamageOf(const char *data, size_t size, const Profile *record)
{
    switch (CheckRecord(data, size)) {
    case RECORD_CHECK_WRONG: return DAMAGE_CHECK_FAILS;
    case RECORD_UNCHECKED:
        if (!WholeInForm(data, size))
            return DAMAGE_UNREADABLE;
        break;
    case RECORD_CHECKED: break;
    }
    const RecordPartInfo *damage = &RecordParts[RECORD_DAMAGE];
    if (ProfileFindSection(record, damage->Section)) {
        const ProfileKey *key = ProfileFindKey(record, damage->Section, damage->Key);
        size_t length = 0;
        const char *value = key ? ProfileWholeValue(key, &length) : "";
        return DamageOfMark(value, length);
    }
    char destination[KVET_PATH_SIZE];
    ReadRecordValue(record, RECORD_BASE_DIR, destination, sizeof destination);
    if (!destination[0])
        return DAMAGE_NO_DESTINATION;
    return IsFullPath(destination) ? RECORD_WHOLE : DAMAGE_RELATIVE_DESTINATION;
}

RecordDamage StoredRecordDamage(const char *path)
{
    char *data;
    size_t size;
    if (!path[0] || !PlatformFileReadable(path))
        return RECORD_WHOLE;
    // There, but not to be read: nothing can show it whole.
    if (!PlatformReadWholeFile(path, &data, &size))
        return DAMAGE_UNREADABLE;
    Profile record;
    ProfileParse(&record, data, size);
    RecordDamage damage = RecordDamageOf(data, size, &record);
    ProfileFree(&record);
    free(data);
    return damage;
}

void DamagedRecordText(RecordDamage damage, const char *undone, char *text, size_t size)
{
    FormatText(text, size, "The record of this installation is damaged: nothing was %s (%s)",
               undone, RecordDamages[damage < RECORD_DAMAGE_COUNT ? damage : DAMAGE_MARKED].Text);
}
