// The Windows side's wide paths in the long-path form, for the calls that
// take paths past the classic limit, used by platform_win.cpp and
// places_win.cpp.
#ifndef KVET_LONG_PATH_WIN_H
#define KVET_LONG_PATH_WIN_H

#include <windows.h>
#include <stddef.h>

// Implemented in platform_win.cpp.

// Room for a place's wide path: a removal's full path and the long-path
// prefix.
#define PLACE_PATH_SIZE (4 * 260 + 8)

// The full path of an ANSI path in wide characters, in the long-path form
// when it is long. Returns 0 when the path cannot be converted or does not
// fit size.
int WideLongPath(const char *path, WCHAR *out, size_t size);

#endif
