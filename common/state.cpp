// Definitions of the program-wide state declared in state.h.
#include "common/state.h"

#include "common/unrar_api.h"

SetupSettingsRecord SetupSettings;
char SourceDir[KVET_TEXT_SIZE];
char SettingsPath[KVET_PATH_SIZE];
char LogPath[KVET_PATH_SIZE];
char ReleaseLogPath[KVET_PATH_SIZE];
char StoreFolder[KVET_PATH_SIZE];
ExtractionLibrary Unrar;
