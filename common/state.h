// Program-wide state: the one small set of variables that live from start-up
// to shutdown and that the parts of the program share. Everything else takes
// its inputs as parameters.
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

// A table of entry names as the archive stores them (each shorter than
// KVET_PATH_SIZE), packed one after another with their terminators in a
// pool of Room bytes, each starting at its Starts offset: a fixed slot per
// name would touch ten times the memory the names take. It starts with
// room for `Capacity` names and grows when an archive set holds more.
struct EntryTable {
    char *Names;
    size_t Room;
    size_t *Starts;
    long Capacity;
};
inline const char *EntryName(const EntryTable *table, long index)
{
    return table->Names + table->Starts[index];
}

extern SetupSettingsRecord SetupSettings;
extern char SourceDir[KVET_TEXT_SIZE];
extern char SettingsPath[KVET_PATH_SIZE];
// The release's folder in the store (install/store.h), its record there
// (the log the program acts on), and the person's readable copy of that
// record in the release directory.
extern char StoreFolder[KVET_PATH_SIZE];
extern char LogPath[KVET_PATH_SIZE];
extern char ReleaseLogPath[KVET_PATH_SIZE];
extern EntryTable DirTable;
extern EntryTable FileTable;
extern long DirCount;
extern long FileCount;
// What each recorded file was as written (FileTable's slot of the same
// number): its size and last-write time (100-ns units since 1601), which
// the library sets from the archive's header. Uninstall deletes a file only
// while it still is. Files from MarkCount on, and those whose Known is 0,
// were recorded without one.
struct FileMark {
    unsigned long long Size, Time;
    int Known;
};
extern FileMark *FileMarks;
extern long MarkCount;
// The originals a run moved out of its way into AsideFolder (a folder
// directly in the destination, empty when the run made none), each under
// its number there, and the folders at or above the destination that the
// run made, outermost first. Uninstall puts the first back and removes the
// others.
struct MovedPlace {
    long Number;
    char Name[KVET_PATH_SIZE];
};
extern MovedPlace *MovedPlaces;
extern long MovedCount;
extern char AsideFolder[KVET_PATH_SIZE];
extern EntryTable MadeTable;
extern long MadeCount;
// Volume names come from the library's extended header, whole.
#define KVET_VOLUME_NAME_SIZE 1024
extern char LastArchive[KVET_VOLUME_NAME_SIZE];

#endif
