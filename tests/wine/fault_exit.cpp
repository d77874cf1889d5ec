// Faults in the ways a program can, with kvet.exe's fault exit installed
// (startup/fault_exit_win.cpp), so that run-silent sees the status each
// ends with; "unguarded" faults without it, to show the status is the
// exit's and not the system's.
//
// Usage: kvet_fault_exit access|thread|stack|abort|throw|unguarded
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "startup/fault_exit_win.h"

// Volatile: the compiler cannot see that it is null, so the store is
// made as written and faults as a stray pointer does.
static int *volatile Nowhere = NULL;

static void WriteNowhere(void)
{
    *Nowhere = 1;
}

static DWORD WINAPI WriteNowhereOnThread(void *)
{
    WriteNowhere();
    return 0;
}

// Each call keeps a page of its own on the stack until it runs out (the
// depth never reaches the volatile bound, which the compiler cannot know).
static volatile int NoBound = -1;
static int Recurse(int depth)
{
    volatile char page[4096];
    page[0] = (char)depth;
    if (depth == NoBound)
        return 0;
    return Recurse(depth + 1) + page[0];
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: kvet_fault_exit access|thread|stack|abort|throw|unguarded\n");
        return 2;
    }
    const char *kind = argv[1];
    if (strcmp(kind, "unguarded") != 0)
        ExitWithStatusOnFault();
    if (strcmp(kind, "access") == 0 || strcmp(kind, "unguarded") == 0) {
        WriteNowhere();
    } else if (strcmp(kind, "thread") == 0) {
        HANDLE thread = CreateThread(NULL, 0, WriteNowhereOnThread, NULL, 0, NULL);
        if (thread)
            WaitForSingleObject(thread, INFINITE);
    } else if (strcmp(kind, "stack") == 0) {
        printf("%d\n", Recurse(0));
    } else if (strcmp(kind, "abort") == 0) {
        abort();
    } else if (strcmp(kind, "throw") == 0) {
        throw kind;
    } else {
        fprintf(stderr, "kvet_fault_exit: unknown fault %s\n", kind);
        return 2;
    }
    // Reached only when the fault did not end the process.
    return 0;
}
