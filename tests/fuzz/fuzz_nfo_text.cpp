// libFuzzer target: the release-notes translation keeps length and every
// byte outside the single-line box pieces.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ui/nfo_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = (char *)malloc(size + 1);
    if (!text)
        return 0;
    memcpy(text, data, size);
    TranslateNfoText(text, size);
    for (size_t i = 0; i < size; i++) {
        unsigned char in = data[i], out = (unsigned char)text[i];
        if (out != in && out != '|' && out != '-')
            __builtin_trap();
        if ((in < 128 || in == 197 || (in >= 200 && in <= 216)) && out != in)
            __builtin_trap();
    }
    free(text);
    return 0;
}
