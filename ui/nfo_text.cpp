// Release-notes translation; see nfo_text.h.
#include "ui/nfo_text.h"

unsigned char TranslateNfoByte(unsigned char c)
{
    switch (c) {
    case 179: // vertical line
    case 180: // vertical with left branch
    case 195: // vertical with right branch
        return '|';
    case 191: // corners, T-pieces up and down, horizontal line
    case 192:
    case 193:
    case 194:
    case 196:
    case 217:
    case 218:
        return '-';
    default: // the cross 197 and every double-line piece stay
        return c;
    }
}

void TranslateNfoText(char *text, size_t length)
{
    for (size_t i = 0; i < length; i++)
        text[i] = (char)TranslateNfoByte((unsigned char)text[i]);
}
