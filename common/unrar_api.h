// The unrar library's published header, dll.hpp, with what it expects
// around it. On Windows it takes HANDLE, UINT and the calling conventions
// from <windows.h> (the entry points are stdcall on 32-bit Windows, so the
// real definitions matter); elsewhere it defines them itself under _UNIX.
#ifndef KVET_UNRAR_API_H
#define KVET_UNRAR_API_H

#if defined(_WIN32)
#include <windows.h>
#elif !defined(_UNIX)
#define _UNIX
#endif
#include "dll.hpp"

// The library's entry points, bound at start-up (startup/unrar_binding.cpp)
// and called by the extraction run and the packager's check.
struct ExtractionLibrary {
    void *Module;
    HANDLE(PASCAL *OpenArchive)(struct RAROpenArchiveData *data);
    // The extended open reports the archive's flags (first volume, ...).
    HANDLE(PASCAL *OpenArchiveEx)(struct RAROpenArchiveDataEx *data);
    int(PASCAL *CloseArchive)(HANDLE archive);
    int(PASCAL *ReadHeader)(HANDLE archive, struct RARHeaderData *header);
    // The extended call reports names whole (up to 1023 characters) instead
    // of cutting them at 259, and costs the library one copy less.
    int(PASCAL *ReadHeaderEx)(HANDLE archive, struct RARHeaderDataEx *header);
    int(PASCAL *ProcessFile)(HANDLE archive, int operation, char *destPath, char *destName);
    // The wide call takes the destination and writes the names exactly; the
    // narrow one passes them through the OEM code page on Windows.
    int(PASCAL *ProcessFileW)(HANDLE archive, int operation, wchar_t *destPath, wchar_t *destName);
    void(PASCAL *SetChangeVolProc)(HANDLE archive, CHANGEVOLPROC proc);
    void(PASCAL *SetProcessDataProc)(HANDLE archive, PROCESSDATAPROC proc);
    void(PASCAL *SetPassword)(HANDLE archive, char *password);
};

// Program-wide, defined with the rest of the state (common/state.cpp).
extern ExtractionLibrary Unrar;

#endif
