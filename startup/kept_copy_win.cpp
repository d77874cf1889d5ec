// The programs list's commands; see kept_copy_win.h. What the shared copy
// decides is in unattended.h; here are the processes and their pipe.
#include "startup/kept_copy_win.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/state.h"
#include "common/text.h"
#include "install/programs_list.h"
#include "install/store.h"
#include "platform/codepage.h"
#include "platform/platform.h"
#include "startup/program_win.h"
#include "startup/startup.h"
#include "startup/unattended.h"
#include "ui/silent_host_win.h"

static int DataFile(const char *name, char *path, size_t size)
{
    char data[KVET_PATH_SIZE];
    return StoreDataFolder(data, sizeof data) && JoinPath(path, size, data, name);
}

int KeptInStore(char *identity)
{
    char folder[KVET_PATH_SIZE];
    if (!ProgramFolder(folder, sizeof folder))
        return 0;
    // Compared without its closing backslash (a drive's root keeps it): an
    // installation's folder of the store is the deepest place compared, and
    // its long form may just fit.
    char *closing = TrailingSeparator(folder, '\\', PlatformIsLeadByte);
    if (closing && closing > folder && closing[-1] != ':')
        *closing = '\0';
    return StoreIdentityOf(folder, identity) && UseInstallation(identity) &&
           StoreHoldsInstallation();
}

int RunKeptCopy(const CommandLine *options, const char *identity)
{
    char remover[KVET_PATH_SIZE], logFile[KVET_PATH_SIZE], command[3 * KVET_PATH_SIZE];
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE reader = NULL, writer = NULL, self = NULL;
    // A /LOG= path is the caller's: made full here, where it was given.
    if (options->LogFile[0] && !PlatformFullPath(options->LogFile, logFile, sizeof logFile))
        return EXIT_USAGE;
    if (!DataFile(REMOVER_PROGRAM_NAME, remover, sizeof remover) ||
        !PlatformCopyOwnProgram(remover) || !CreatePipe(&reader, &writer, &inherited, 0)) {
        if (!options->Uninstall)
            MessageBoxA(NULL, "The uninstaller cannot be started", CAPTION_CRITICAL_ERROR,
                        MB_OK | MB_ICONERROR);
        return EXIT_CRITICAL;
    }
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                    SYNCHRONIZE, TRUE, 0);
    // Handle values fit 32 bits in every process of the same system.
    int made = FormatText(command, sizeof command, "\"%s\" /REMOVE=%s:%lx:%lx%s%s%s%s", remover,
                          identity, (unsigned long)(ULONG_PTR)writer,
                          (unsigned long)(ULONG_PTR)self, options->Uninstall ? " /U" : "",
                          options->LogFile[0] ? " /LOG=\"" : "",
                          options->LogFile[0] ? logFile : "", options->LogFile[0] ? "\"" : "");
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    BOOL started = made && CreateProcessA(remover, command, NULL, NULL, TRUE, 0, NULL, NULL,
                                          &startup, &process);
    CloseHandle(writer);
    if (self)
        CloseHandle(self);
    if (!started) {
        CloseHandle(reader);
        return EXIT_CRITICAL;
    }
    // The status comes through the pipe before the shared copy waits for
    // this process to end; a shared copy that ended without one (a usage
    // error) gives its exit status.
    DWORD status = EXIT_FAILED, got = 0;
    if (!ReadFile(reader, &status, sizeof status, &got, NULL) || got != sizeof status) {
        WaitForSingleObject(process.hProcess, INFINITE);
        if (!GetExitCodeProcess(process.hProcess, &status))
            status = EXIT_FAILED;
    }
    CloseHandle(reader);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)status;
}

// The value of /REMOVE=: the identity, then the handles of the pipe to
// report through and of the kept copy's process, in hex.
static int TakeRemoval(const char *value, char *identity, HANDLE *pipe, HANDLE *keptCopy)
{
    const char *colon = strchr(value, ':');
    if (!colon || colon - value >= INSTALLATION_NAME_SIZE)
        return 0;
    memcpy(identity, value, (size_t)(colon - value));
    identity[colon - value] = '\0';
    char *end;
    unsigned long pipeValue = strtoul(colon + 1, &end, 16);
    if (*end != ':')
        return 0;
    unsigned long processValue = strtoul(end + 1, &end, 16);
    if (*end)
        return 0;
    *pipe = (HANDLE)(ULONG_PTR)pipeValue;
    *keptCopy = (HANDLE)(ULONG_PTR)processValue;
    char check[INSTALLATION_NAME_SIZE];
    // Only a release's folder of the store is ever acted on.
    return UseInstallation(identity) && StoreIdentityOf(StoreFolder, check) &&
           strcmp(check, identity) == 0;
}

int RunRemover(const CommandLine *options)
{
    char identity[INSTALLATION_NAME_SIZE];
    HANDLE pipe, keptCopy;
    if (!TakeRemoval(options->Remove, identity, &pipe, &keptCopy))
        return EXIT_USAGE;
    if (options->LogFile[0] &&
        (PathIsReserved(options->LogFile, StoreFolder) || !StartSilentLog(options->LogFile)))
        return EXIT_USAGE;
    // With /U nobody is asked and nothing is shown; otherwise the boxes
    // ask first and report the end.
    Host host = options->Uninstall ? SilentHost() : KeptCopyHost();
    int status = RunKeptRemoval(&host, options, identity);
    EndSilentLog();
    DWORD written, reported = (DWORD)status;
    WriteFile(pipe, &reported, sizeof reported, &written, NULL);
    CloseHandle(pipe);
    // The kept copy's file can go once it has ended: then the folder.
    if (status == EXIT_DONE) {
        WaitForSingleObject(keptCopy, INFINITE);
        UnlistInstallation(StoreFolder);
    }
    CloseHandle(keptCopy);
    return status;
}
