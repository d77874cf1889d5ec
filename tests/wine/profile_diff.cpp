// Differential test of the profile reader: every row of a table of tricky
// files is read both by the platform (GetPrivateProfileStringA/IntA) and by
// the program's own reader; the results must be identical.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/profile.h"

// One query run through both readers: the file's whole text, the section and key asked for, the
// default handed back when the key is absent, and the buffer size in bytes (terminator included)
// given to both.
struct Row {
    std::string File;
    const char *Section;
    const char *Key;
    const char *Default;
    unsigned Size;
};

// Shows each byte outside printable ASCII, and the backslash itself, as \xHH so that failure lines
// make control, zero and high bytes visible and cannot be misread. For example "a\r" prints as
// "a\x0d" and "a\b" (with a real backslash) as "a\x5cb".
static std::string Escaped(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        char hex[8];
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += (char)c;
        } else {
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

int main(int argc, char **argv)
{
    // The platform's profile functions search the Windows folder for a name without a full path,
    // so the file is resolved against the current directory first. The same full path is used for
    // writing, reading and deleting.
    const char *path = argc > 1 ? argv[1] : "profile-diff.ini";
    char fullPath[MAX_PATH];
    if (!GetFullPathNameA(path, sizeof fullPath, fullPath, NULL))
        return 2;

    std::vector<Row> rows;
    // Case variants, blank padding, an empty key and a commented-out key, each asked of every
    // file. They show whether the two readers agree on matching and on lines they should skip.
    const char *keys[] = {"Name", "name", " Name ", "Files", "A", "", ";Name"};
    std::vector<std::string> files = {
        "[KVET]\r\nName=abc\r\n",
        "[kvet]\nNAME=abc\n",
        "  [KVET]  \n\t Name \t=  a b  \n",
        "[KVET]\nName=\"a b\"\n",
        "[KVET]\nName='x'\n",
        "[KVET]\nName=\"ab\n",
        "[KVET]\nName=\"\n",
        "[KVET]\nName=\"\"\n",
        "[KVET]\nName=\"ab'\n",
        "[KVET]\n;Name=x\n",
        "[KVET]\nName\n",
        "[KVET]\nName=\n",
        "[KVET]\nName=1\nName=2\n",
        "[KVET]\nA=1\n[KVET]\nName=2\n",
        "[Other]\nName=1\n[KVET]\nName=2\n",
        "[KVET]\nName=abcdef\n",
        "[KVET]\nName=\"abc\"\n",
        "[KVET]\nName=a=b[c];d\n",
        "[KVET]\nName=\xe9\xff\x80\x81\x8d\x8f\x90\x9d\n",
        "[KVET]\nName=\xa0x\xa0\n",
        "[KVET]\nName=x\x1a\n",
        "[KVET]\nName=\x1c\x1dx\x1e\x1f\n",
        "[KVET]\nName=\x85x\x85\n",
        "[KVET]\rName=x\n",
        "[KVET]\rName=x\r",
        "[KVET\nName=x\n",
        "[KVET] junk\nName=x\n",
        "[ KVET ]\nName=x\n",
        "[KVET]\n=v\n=w\nName=x\n",
        std::string("[KVET]\nName=ab\0cd\n", 18),
        "[KVET]\nFiles=42\nName= 12abc \n",
        "[KVET]\nFiles=-7\n",
        "[KVET]\nFiles=+5\n",
        "[KVET]\nFiles=0x1F\n",
        "[KVET]\nFiles=0b101\n",
        "[KVET]\nFiles=0o17\n",
        "[KVET]\nFiles=4294967295\n",
        "[KVET]\nFiles=99999999999\n",
        "[KVET]\nFiles=\"17\"\n",
        "[KVET]\nFiles=abc\n",
        "[KVET]\nFiles=\n",
        "[KVET]\nName=;[]= \"' \n",
        "\xef\xbb\xbf[KVET]\nName=bom\n",
        "Name=outside\n[KVET]\n",
    };
    // Every byte 1-255 as the first, middle and last of a value.
    for (int b = 1; b < 256; b++) {
        // A one-byte string of B, built with an explicit count so that every byte from 1 to 255 is
        // a plain character. That gives 510 generated files beyond the fixed list.
        std::string v(1, (char)b);
        files.push_back("[KVET]\nName=" + v + "m" + v + "\n");
        files.push_back("[KVET]\nName=" + v + "\n");
    }
    // Sizes that leave room for the whole value, or truncate it to a few bytes, or to nothing.
    // With a size of 1 the buffer holds only the terminator.
    const unsigned sizes[] = {128, 4, 5, 2, 1};
    const char *defaults[] = {"", "def", "d  "};
    // The full cross product: 7 keys times 5 sizes times 3 defaults gives 105 rows per file. A
    // file's rows are pushed together, which lets the loop below write each file once.
    for (const std::string &file : files)
        for (const char *key : keys)
            for (unsigned size : sizes)
                for (const char *def : defaults)
                    rows.push_back({file, "KVET", key, def, size});

    int passed = 0, failed = 0;
    std::string lastFile;
    Profile own;
    // Zeroed so that the first ProfileFree, before any parse, frees an empty profile.
    memset(&own, 0, sizeof own);
    for (const Row &row : rows) {
        // Rows of one file are consecutive, so the file is rewritten and reparsed only when the
        // text changes.
        if (row.File != lastFile) {
            FILE *out = fopen(fullPath, "wb");
            if (!out)
                return 2;
            fwrite(row.File.data(), 1, row.File.size(), out);
            fclose(out);
            // The platform caches profile files; flush it so it reads anew.
            WritePrivateProfileStringA(NULL, NULL, NULL, fullPath);
            ProfileFree(&own);
            ProfileParse(&own, row.File.data(), row.File.size());
            lastFile = row.File;
        }
        char platform[256], mine[256];
        // Both buffers get the same fill, so a byte that one reader writes and the other leaves
        // alone, including a missing terminator, shows up as a difference.
        memset(platform, 0x7f, sizeof platform);
        memset(mine, 0x7f, sizeof mine);
        DWORD n1 = GetPrivateProfileStringA(row.Section, row.Key, row.Default, platform, row.Size, fullPath);
        unsigned n2 = ProfileGetString(&own, row.Section, row.Key, row.Default, mine, row.Size);
        // Read with the default 9 on both sides; the platform's UINT is cast to int, so that a
        // value such as -7 compares equal when both readers agree.
        UINT i1 = GetPrivateProfileIntA(row.Section, row.Key, 9, fullPath);
        int i2 = ProfileGetInt(&own, row.Section, row.Key, 9);
        // The comparison covers the reported length plus its terminator. With n1 of 0 only the
        // terminator byte is compared; bytes beyond it are ignored.
        bool same = n1 == n2 && memcmp(platform, mine, n1 + 1) == 0 && (int)i1 == i2;
        if (same) {
            passed++;
        } else {
            failed++;
            // Every failure is counted, but only the first 40 are printed, so a systematic
            // difference does not flood the output.
            if (failed <= 40)
                printf("not ok - file \"%s\" key \"%s\" def \"%s\" size %u: platform %lu \"%s\" %d, "
                       "own %u \"%s\" %d\n",
                       Escaped(row.File).c_str(), row.Key, row.Default, row.Size, (unsigned long)n1,
                       Escaped(std::string(platform, n1)).c_str(), (int)i1, n2,
                       Escaped(std::string(mine, n2)).c_str(), i2);
        }
    }
    ProfileFree(&own);
    // The scratch file is removed only after the last row; an early return on a write failure
    // leaves it behind.
    DeleteFileA(fullPath);
    printf("profile differential: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
