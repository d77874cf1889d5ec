// A fault ends the process with EXIT_FAULT; see fault_exit_win.h.
#include "startup/fault_exit_win.h"

#include <windows.h>
#include <signal.h>

#include "startup/command_line.h"

// Ends the process where it stands: no exit handlers, no library detach
// (the fault may have left a lock of theirs held, or their data spoilt).
static void EndOnFault(void)
{
    TerminateProcess(GetCurrentProcess(), EXIT_FAULT);
}

// The system calls it before it reports the fault in any way of its own.
static LONG WINAPI ExitOnUnhandledException(EXCEPTION_POINTERS *)
{
    EndOnFault();
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort() raises SIGABRT, then ends the process with 3 (EXIT_CRITICAL)
// unless the handler ends it first.
static void ExitOnAbort(int)
{
    EndOnFault();
}

void ExitWithStatusOnFault(void)
{
    SetUnhandledExceptionFilter(ExitOnUnhandledException);
    signal(SIGABRT, ExitOnAbort);
}
