// Whether two paths name the same place; see same_place.h.
#include "install/same_place.h"

#include <string.h>
#include <wchar.h>

#include "common/text.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/places.h"
#include "platform/platform.h"

static int IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

static int IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// A drive's or a share's path is full as it stands; the form below
// resolves its "." and "..".
static int IsFull(const char *path)
{
    return (IsDriveLetter((unsigned char)path[0]) && path[1] == ':' &&
            IsSeparator((unsigned char)path[2])) ||
           (IsSeparator((unsigned char)path[0]) && IsSeparator((unsigned char)path[1]));
}

// The key's text, and beside it the same text in the case it was given:
// a file system that minds case finds only that one.
struct KeyBuilder {
    PlaceKey *Key;
    wchar_t Given[KVET_PATH_SIZE];
};

static int Append(KeyBuilder *builder, const wchar_t *folded, const wchar_t *given, size_t length)
{
    PlaceKey *key = builder->Key;
    if (key->Length + length >= KVET_PATH_SIZE)
        return 0;
    wmemcpy(key->Text + key->Length, folded, length);
    wmemcpy(builder->Given + key->Length, given, length);
    key->Length += length;
    key->Text[key->Length] = builder->Given[key->Length] = L'\0';
    return 1;
}

// ".." takes the last component away, never a share's own two.
static void DropComponent(PlaceKey *key)
{
    if (key->Components <= (key->Share ? 2u : 0u))
        return;
    while (key->Text[key->Length - 1] != L'\\')
        key->Length--;
    key->Length--;
    key->Text[key->Length] = L'\0';
    key->Components--;
}

// The path the platform opens for the first end characters of the given
// text: the root keeps its separator, and natively "\" is "/".
static int LevelPath(const KeyBuilder *builder, size_t end, int root, char *path, size_t size)
{
    wchar_t wide[KVET_PATH_SIZE + 1];
    wmemcpy(wide, builder->Given, end);
    if (root)
        wide[end++] = L'\\';
    wide[end] = L'\0';
    for (size_t i = 0; i < end; i++)
        if (wide[i] == L'\\')
            wide[i] = (wchar_t)PATH_SEPARATOR;
    return PlatformWideToAnsi(wide, path, size);
}

// One level more when what the first end characters name exists.
static int AddLevel(KeyBuilder *builder, size_t end, int root)
{
    PlaceKey *key = builder->Key;
    char path[KVET_PATH_SIZE + 1];
    PlaceMark mark;
    if (key->LevelCount >= PLACE_LEVELS || !LevelPath(builder, end, root, path, sizeof path))
        return 0;
    PlaceLevel *level = &key->Levels[key->LevelCount];
    if (!PlatformPlaceIdentity(path, &level->Identity))
        return 0;
    level->End = end;
    level->Link = PlatformExamine(path, &mark) == PLACE_LINK;
    key->LevelCount++;
    return 1;
}

// The folders on the way, from the root down while they exist. Only what
// the platform takes for a full path is looked at: a drive or a share on
// Windows, a path from "/" natively.
static void FindLevels(KeyBuilder *builder)
{
    PlaceKey *key = builder->Key;
    key->LevelCount = 0;
    int windows = PATH_SEPARATOR == '\\';
    size_t rootComponents = key->Share ? 2 : 0;
    if (windows ? !(key->Drive || key->Share) : (key->Drive || key->Share))
        return;
    if (key->Components < rootComponents)
        return;
    // Where the root's text ends: after a drive's colon, a share's name or
    // nothing at all.
    size_t end = key->Drive ? 2 : 0, seen = 0;
    if (key->Share) {
        end = 2;
        while (seen < rootComponents) {
            while (end < key->Length && key->Text[end] != L'\\')
                end++;
            if (++seen < rootComponents)
                end++;
        }
    }
    if (!AddLevel(builder, end, 1))
        return;
    while (end < key->Length) {
        end++;
        while (end < key->Length && key->Text[end] != L'\\')
            end++;
        if (!AddLevel(builder, end, 0))
            return;
    }
}

int MakePlaceKey(const char *path, PlaceKey *key)
{
    char full[KVET_PATH_SIZE], longForm[KVET_PATH_SIZE];
    wchar_t wide[KVET_PATH_SIZE], folded[KVET_PATH_SIZE];
    KeyBuilder builder;

    if (!path[0] || !(IsFull(path) ? CopyText(full, sizeof full, path)
                                   : PlatformFullPath(path, full, sizeof full)))
        return 0;
    if (!PlatformLongPath(full, longForm, sizeof longForm) ||
        !PlatformAnsiToWide(longForm, wide, KVET_PATH_SIZE))
        return 0;
    size_t length = wcslen(wide);
    PlatformFoldCase(wide, length, folded);
    folded[length] = L'\0';

    builder.Key = key;
    builder.Given[0] = L'\0';
    key->Length = 0;
    key->Text[0] = L'\0';
    key->Share = key->Drive = 0;
    key->Components = 0;
    key->LevelCount = 0;
    // p walks the folded text, the given one at the same offset.
    const wchar_t *p = folded;
#define GIVEN(at) (wide + ((at) - folded))
    // The long-path and device forms name the same folders: \\?\C:\x is
    // C:\x, \\?\UNC\server\share is \\server\share, and a volume's
    // \\?\Volume{...}\ has its root where a share has.
    if (IsSeparator(p[0]) && IsSeparator(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
        IsSeparator(p[3])) {
        p += 4;
        if (p[0] == L'U' && p[1] == L'N' && p[2] == L'C' && IsSeparator(p[3]))
            p += 4;
        key->Share = !(IsDriveLetter(p[0]) && p[1] == L':');
    } else {
        key->Share = IsSeparator(p[0]) && IsSeparator(p[1]);
    }
    if (key->Share) {
        Append(&builder, L"\\\\", L"\\\\", 2);
    } else if (IsDriveLetter(p[0]) && p[1] == L':') {
        Append(&builder, p, GIVEN(p), 2);
        key->Drive = 1;
        p += 2;
    }
    while (*p) {
        while (IsSeparator(*p))
            p++;
        const wchar_t *start = p;
        while (*p && !IsSeparator(*p))
            p++;
        size_t nameLength = (size_t)(p - start);
        if (nameLength == 0 || (nameLength == 1 && start[0] == L'.'))
            continue;
        if (nameLength == 2 && start[0] == L'.' && start[1] == L'.') {
            DropComponent(key);
            continue;
        }
        // Windows drops a name's trailing dots and blanks; a name of
        // nothing else stays as it is.
        size_t kept = nameLength;
        while (kept > 0 && (start[kept - 1] == L'.' || start[kept - 1] == L' '))
            kept--;
        if (kept == 0)
            kept = nameLength;
        if (!(key->Share && key->Components == 0) && !Append(&builder, L"\\", L"\\", 1))
            return 0;
        if (!Append(&builder, start, GIVEN(start), kept))
            return 0;
        key->Components++;
    }
#undef GIVEN
    FindLevels(&builder);
    return 1;
}

static int SameIdentity(const PlaceLevel *a, const PlaceLevel *b)
{
    return a->Identity.Volume == b->Identity.Volume && a->Identity.High == b->Identity.High &&
           a->Identity.Low == b->Identity.Low;
}

static const PlaceLevel *Nearest(const PlaceKey *key)
{
    return &key->Levels[key->LevelCount - 1];
}

int SamePlace(const PlaceKey *a, const PlaceKey *b)
{
    if (a->LevelCount && b->LevelCount) {
        // The same nearest folder, and the same names below it.
        const PlaceLevel *x = Nearest(a), *y = Nearest(b);
        size_t below = a->Length - x->End;
        return SameIdentity(x, y) && below == b->Length - y->End &&
               wmemcmp(a->Text + x->End, b->Text + y->End, below) == 0;
    }
    return a->Length == b->Length && wmemcmp(a->Text, b->Text, a->Length) == 0;
}

int PlaceInside(const PlaceKey *inner, const PlaceKey *outer)
{
    if (inner->LevelCount && outer->LevelCount) {
        const PlaceLevel *folder = Nearest(outer);
        size_t below = outer->Length - folder->End;
        if (below == 0) {
            // The outer folder exists: it is on the inner path's way, with
            // something of the inner path after it.
            for (size_t i = 0; i < inner->LevelCount; i++)
                if (SameIdentity(&inner->Levels[i], folder) &&
                    (i + 1 < inner->LevelCount || inner->Length > inner->Levels[i].End))
                    return 1;
            return 0;
        }
        // It is still to be made: the inner path goes through its names
        // from the same nearest folder.
        const PlaceLevel *from = Nearest(inner);
        const wchar_t *rest = inner->Text + from->End;
        return SameIdentity(from, folder) && inner->Length - from->End > below &&
               wmemcmp(rest, outer->Text + folder->End, below) == 0 && rest[below] == L'\\';
    }
    return inner->Length > outer->Length && wmemcmp(inner->Text, outer->Text, outer->Length) == 0 &&
           inner->Text[outer->Length] == L'\\';
}

int PathsAreSamePlace(const char *a, const char *b)
{
    PlaceKey first, second;
    return MakePlaceKey(a, &first) && MakePlaceKey(b, &second) && SamePlace(&first, &second);
}

int PathIsInside(const char *path, const char *folder)
{
    PlaceKey inner, outer;
    return MakePlaceKey(path, &inner) && MakePlaceKey(folder, &outer) &&
           PlaceInside(&inner, &outer);
}

// The digest of the place as seen from one level: that folder's identity,
// then the names below it.
static int DigestFrom(const PlaceKey *key, const PlaceLevel *level,
                      unsigned char digest[DIGEST_SIZE])
{
    unsigned char data[3 * 8 + KVET_PATH_SIZE * sizeof(wchar_t)];
    unsigned long long parts[3] = {level->Identity.Volume, level->Identity.High,
                                   level->Identity.Low};
    size_t size = 0;
    for (size_t part = 0; part < 3; part++)
        for (size_t byte = 0; byte < 8; byte++)
            data[size++] = (unsigned char)(parts[part] >> (8 * byte));
    size_t below = (key->Length - level->End) * sizeof *key->Text;
    memcpy(data + size, key->Text + level->End, below);
    return PlatformSha256(data, size + below, digest);
}

int PlaceDigest(const PlaceKey *key, unsigned char digest[DIGEST_SIZE])
{
    if (key->LevelCount)
        return DigestFrom(key, Nearest(key), digest);
    return PlatformSha256(key->Text, key->Length * sizeof *key->Text, digest);
}

size_t PlaceDigestsOfMissing(const PlaceKey *key, unsigned char (*digests)[DIGEST_SIZE],
                             size_t room)
{
    if (room == 0 || !PlaceDigest(key, digests[0]))
        return 0;
    size_t count = 1;
    // Up through the folders a run could have made: never above a link or
    // the root.
    for (size_t level = key->LevelCount; level > 1 && count < room; level--) {
        if (key->Levels[level - 1].Link)
            break;
        if (DigestFrom(key, &key->Levels[level - 2], digests[count]))
            count++;
    }
    return count;
}
