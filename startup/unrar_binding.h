// Binding the unrar library at run time.
#ifndef KVET_UNRAR_BINDING_H
#define KVET_UNRAR_BINDING_H

#include <stddef.h>

#define UNRAR_MISSING_MESSAGE "Cannot found Unrar.dll"

// Loads the library from path and resolves its entry points into Unrar. Returns 1; or 0 with the message to show in error (the library is
// then released again, so no half-bound entry point is ever called).
int BindExtractionLibrary(const char *path, char *error, size_t errorSize);

void ReleaseExtractionLibrary(void);

#endif
