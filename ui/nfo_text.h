// The release-notes translation: single-line box-drawing characters of code
// page 437 become "|" and "-", all other bytes pass unchanged.
#ifndef KVET_NFO_TEXT_H
#define KVET_NFO_TEXT_H

#include <stddef.h>

unsigned char TranslateNfoByte(unsigned char c);
void TranslateNfoText(char *text, size_t length);

#endif
