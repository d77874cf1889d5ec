// The unrar library's published header, dll.hpp, with what it expects
// around it. Elsewhere it defines its types itself under _UNIX. On Windows
// it takes them from the platform's headers, which the portable files do
// not include: they are declared here as <windows.h> declares them, so a
// file that includes both sees the same declarations. The calling
// conventions are the real ones: the entry points are stdcall on 32-bit
// Windows (the attribute means nothing on x86-64).
#ifndef KVET_UNRAR_API_H
#define KVET_UNRAR_API_H

#if defined(_WIN32)
typedef void *HANDLE;
typedef unsigned int UINT;
#if defined(_WIN64)
typedef long long LPARAM;
#else
typedef long LPARAM;
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#ifndef PASCAL
#define PASCAL __stdcall
#endif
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
