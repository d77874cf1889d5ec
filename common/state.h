// Program-wide state: what start-up establishes and every part reads, alive
// from start-up to shutdown: the settings, the release's folder, its place
// in the store (and the bound library, common/unrar_api.h). Nothing a run
// fills lives here: an install or uninstall run owns its tables, marks,
// places and journal, and takes its inputs as a request.
#ifndef KVET_STATE_H
#define KVET_STATE_H

#include "common/formats.h"
#include "platform/platform.h"

// Values read from the settings file keep their buffers (formats.h); joined
// paths, the registry command and the title are sized to hold their parts
// whole, so nothing joined is ever cut.
#define KVET_COMMAND_SIZE (2 * KVET_PATH_SIZE + 8)
#define KVET_TITLE_SIZE (KVET_TEXT_SIZE + 16)
// Status lines name volumes and entries, which may be as long as a path.
#define KVET_STATUS_SIZE (1024 + 128)

struct SetupSettingsRecord {
    char DestinationPath[KVET_TEXT_SIZE];
    char ReleaseName[KVET_TEXT_SIZE];
    char ArchiveName[KVET_ARCHIVE_NAME_SIZE];
    char NfoPath[KVET_PATH_SIZE];
    // The registry file in the release directory, empty for none, and the
    // command that imports it.
    char RegistryFile[KVET_PATH_SIZE];
    char RegistryCommand[KVET_COMMAND_SIZE];
    char MusicPath[KVET_PATH_SIZE];
    long NeededMegabytes;
    long ExpectedFileCount;
    char WindowTitle[KVET_TITLE_SIZE];
};

extern SetupSettingsRecord SetupSettings;
extern char SourceDir[KVET_TEXT_SIZE];
extern char SettingsPath[KVET_PATH_SIZE];
// The release's folder in the store (install/store.h), its record there
// (the log the program acts on), and the person's readable copy of that
// record in the release directory.
extern char StoreFolder[KVET_PATH_SIZE];
extern char LogPath[KVET_PATH_SIZE];
extern char ReleaseLogPath[KVET_PATH_SIZE];

#endif
