// libFuzzer target: the profile reader on arbitrary bytes, queried the way
// the installer and the uninstaller query it.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "common/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Profile profile;
    // The raw bytes go in with their size and no terminating zero is added here, so the parser
    // must stop by size alone.
    ProfileParse(&profile, (const char *)data, size);
    static const char *const keys[] = {"Name", "NFOFile", "Files", "0", "1", ""};
    for (const char *key : keys) {
        // Sizes run from 1 up to the whole buffer: a result with its terminating zero must fit, so
        // the returned count stays below bufferSize and equals what strlen sees; with a size of 1
        // only the zero fits and the count must be 0.
        for (unsigned bufferSize : {1u, 2u, 5u, 64u, 128u}) {
            char buffer[128];
            unsigned n = ProfileGetString(&profile, "KVET", key, "def", buffer, bufferSize);
            if (n >= bufferSize || strlen(buffer) != n)
                __builtin_trap();
        }
        ProfileGetInt(&profile, "KVET", key, 0);
        const ProfileKey *found = ProfileFindKey(&profile, "Files", key);
        if (found) {
            size_t length;
            const char *value = ProfileWholeValue(found, &length);
            // A non-empty whole value must point inside profile.Text, ending at most one byte past
            // the input's size.
            if (length && (value < profile.Text || value + length > profile.Text + size + 1))
                __builtin_trap();
        }
    }
    ProfileFree(&profile);
    return 0;
}
