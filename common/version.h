/*
 * KVET's version, defined once. kvet.exe's version information
 * (resources/kvet.rc), `kvetpack --version` and the README (held to it by
 * a unit test) all take it from here.
 * Plain #defines only: windres preprocesses this file too.
 */
#ifndef KVET_VERSION_H
#define KVET_VERSION_H

#define KVET_VERSION_MAJOR 1
#define KVET_VERSION_MINOR 1

/* "MAJOR.MINOR", as one string literal (the resource compiler joins none). */
#define KVET_VERSION_STRING_(x) #x
#define KVET_VERSION_STRING(x) KVET_VERSION_STRING_(x)
#define KVET_VERSION_TEXT KVET_VERSION_STRING(KVET_VERSION_MAJOR.KVET_VERSION_MINOR)

#endif
