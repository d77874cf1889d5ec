// Whether two paths name the same place; see same_place.h.
#include "install/same_place.h"

#include <string.h>
#include <wchar.h>

#include "common/text.h"
#include "platform/codepage.h"
#include "platform/folders.h"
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

static int Append(PlaceKey *key, const wchar_t *text, size_t length)
{
    if (key->Length + length >= KVET_PATH_SIZE)
        return 0;
    wmemcpy(key->Text + key->Length, text, length);
    key->Length += length;
    key->Text[key->Length] = L'\0';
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

int MakePlaceKey(const char *path, PlaceKey *key)
{
    char full[KVET_PATH_SIZE], longForm[KVET_PATH_SIZE];
    wchar_t wide[KVET_PATH_SIZE], folded[KVET_PATH_SIZE];

    if (!path[0] || !(IsFull(path) ? CopyText(full, sizeof full, path)
                                   : PlatformFullPath(path, full, sizeof full)))
        return 0;
    if (!PlatformLongPath(full, longForm, sizeof longForm) ||
        !PlatformAnsiToWide(longForm, wide, KVET_PATH_SIZE))
        return 0;
    size_t length = wcslen(wide);
    PlatformFoldCase(wide, length, folded);
    folded[length] = L'\0';

    key->Length = 0;
    key->Text[0] = L'\0';
    key->Share = key->Drive = 0;
    key->Components = 0;
    const wchar_t *p = folded;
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
        Append(key, L"\\\\", 2);
    } else if (IsDriveLetter(p[0]) && p[1] == L':') {
        Append(key, p, 2);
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
        if (!(key->Share && key->Components == 0) && !Append(key, L"\\", 1))
            return 0;
        if (!Append(key, start, kept))
            return 0;
        key->Components++;
    }
    return 1;
}

int SamePlace(const PlaceKey *a, const PlaceKey *b)
{
    return a->Length == b->Length && wmemcmp(a->Text, b->Text, a->Length) == 0;
}

int PlaceInside(const PlaceKey *inner, const PlaceKey *outer)
{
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

int PlaceDigest(const PlaceKey *key, unsigned char digest[DIGEST_SIZE])
{
    return PlatformSha256(key->Text, key->Length * sizeof *key->Text, digest);
}
