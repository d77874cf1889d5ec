// kvetpack: the release packager. It archives a folder of content into a
// RAR volume set with the rar command, writes kvet.ini with the release's
// text values scrambled the way the installer unscrambles them, copies the
// optional release files (and the installer itself) beside them, and checks
// the whole release through the unrar library and the installer's own
// profile reader before it moves it into place. A native host tool: it is
// never shipped and never runs beside the installer.
//
// This file holds the options and the run; the steps live beside it.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/version.h"
#include "startup/unrar_binding.h"
#include "tools/kvetpack/kvetpack.h"

// docs/kvetpack.md shows the usage and the help verbatim; a unit test keeps
// the two the same.
static const char USAGE[] =
    "Usage: kvetpack --content DIR --name NAME --destination PATH --output OUTDIR\n"
    "                [--volume-size SIZE] [--nfo FILE] [--midi FILE] [--reg FILE]\n"
    "                [--installer DIR] [--archive BASE] [--rar PROGRAM]\n"
    "                [--force] [--quiet] [--raw-setting KEY=VALUE]...\n"
    "       kvetpack --help | --version\n";

// Printed after USAGE and a blank line by --help; the macros from the shared headers are joined
// into the text at compile time, so the help names the same files and keys the installer uses.
static const char HELP[] =
    "Builds a complete KVET release directory from a folder of content.\n"
    "\n"
    "Required:\n"
    "  --content DIR        folder whose files and subfolders (empty ones too) are\n"
    "                       installed; its contents (not the folder itself) become\n"
    "                       the top of the destination. Only plain files and folders\n"
    "                       with ASCII names that Windows accepts are packed;\n"
    "                       symbolic links, devices and names that differ only in\n"
    "                       case are refused.\n"
    "  --name NAME          release name shown in the installer's window title, its\n"
    "                       release field and its success box (\"Name\").\n"
    "  --destination PATH   default installation directory the user may edit, as a\n"
    "                       Windows path, e.g. 'C:\\Games\\X' (\"DefaultDestination\").\n"
    "  --output OUTDIR      release directory to create. It must not exist yet,\n"
    "                       unless --force is given; its parent must exist.\n"
    "\n"
    "Optional:\n"
    "  --volume-size SIZE   split the archive into volumes of at most SIZE bytes, to\n"
    "                       fit disks; a suffix k (x1024) or m (x1048576) may follow,\n"
    "                       e.g. 200k or 1400k. Without it the archive is one file.\n"
    "  --nfo FILE           release notes (code page 437 text) shown by \"Read NFO\"\n"
    "                       (\"NFOFile\"). Without it the installer looks for\n"
    "                       \"" DEFAULT_NFO_NAME "\" and shows an empty viewer when it is\n"
    "                       absent.\n"
    "  --midi FILE          Standard MIDI File played in a loop (\"MIDIFile\").\n"
    "  --reg FILE           registry file imported with the system's reg.exe after a\n"
    "                       successful installation (\"REGFile\").\n"
    "  --installer DIR      folder holding the Windows build's " INSTALLER_PROGRAM_NAME " and\n"
    "                       " UNRAR_LIBRARY_NAME "; both are copied into the release.\n"
    "  --archive BASE       base name of the archive volumes (default: the release\n"
    "                       name with every character other than letters, digits,\n"
    "                       '-', '_' and '.' turned into '_': \"KVET Demo\" gives\n"
    "                       KVET_Demo).\n"
    "  --rar PROGRAM        the rar command to run (default: rar, found on PATH).\n"
    "  --force              replace an existing OUTDIR, once the new release is\n"
    "                       complete and checked.\n"
    "  --quiet              no progress output from rar.\n"
    "  --help               this text.\n"
    "  --version            the version of KVET this kvetpack belongs to.\n"
    "\n"
    "For tests of the installer only:\n"
    "  --raw-setting KEY=VALUE\n"
    "                       write KEY=VALUE into " SETTINGS_FILE_NAME " unchecked, in place of the\n"
    "                       checked value if there is one. KEY is a text key (VALUE\n"
    "                       is plain text, stored scrambled with the key's shift)\n"
    "                       or \"" SETTINGS_KEY_FILES "\" or \"" SETTINGS_KEY_FREE_DISK_SPACE "\" (VALUE written as given).\n"
    "                       Repeatable, once per key. Raw values follow the checked\n"
    "                       ones in the file; the rest of the release is built and\n"
    "                       checked as usual.\n"
    "\n"
    "Output: OUTDIR holds the archive volumes (BASE.rar, or BASE.part1.rar,\n"
    "BASE.part2.rar, ... when split), " SETTINGS_FILE_NAME ", a copy of each optional file under\n"
    "its own file name, and " INSTALLER_PROGRAM_NAME " and " UNRAR_LIBRARY_NAME " with --installer.\n"
    SETTINGS_FILE_NAME " has one section [" SETTINGS_SECTION "] with the text values \"DefaultDestination\",\n"
    "\"Name\", \"RARFile\" (the first volume), \"NFOFile\", \"REGFile\" and \"MIDIFile\"\n"
    "(only those given; file names relative to OUTDIR), and two plain numbers:\n"
    "\"Files\", the number of files the installer extracts (the range of its\n"
    "progress bar), and \"FreeDiskSpace\", the unpacked size in units of\n"
    "1,000,000 bytes, rounded up.\n"
    "\n"
    "Scrambling: each text value is stored with every byte raised by its key's\n"
    "shift, modulo 256: DefaultDestination 7, Name 11, RARFile 13, NFOFile 17,\n"
    "REGFile 19, MIDIFile 23. Values are taken as the bytes given; the installer\n"
    "shows them in the ANSI code page of the Windows it runs on. A value whose\n"
    "stored form the installer would read back differently is refused: one that\n"
    "would be stored with a line break or a zero byte, begin or end with a blank,\n"
    "or stand between a pair of matching quotes, and one longer than the\n"
    "installer's buffer (127 characters; RARFile 63).\n"
    "\n"
    "Checks: before it reports success, kvetpack tests every entry of the volume\n"
    "set through the unrar library (CRCs, that every volume is reached, that the\n"
    "entries are exactly the content folder's) and reads " SETTINGS_FILE_NAME " back as the\n"
    "installer does. The release is built in OUTDIR.partial-XXXXXX beside OUTDIR\n"
    "and renamed into place only when complete; on any failure nothing is left.\n"
    "Exit status: 0 on success, 1 when packing failed, 2 for bad usage.\n";

// Accepts digits followed by nothing, "b", "k" or "m" in any case: "1400k" gives 1400 * 1024 =
// 1433600 and "7M" gives 7340032. The first-digit test rejects "-5" and " 5", which strtoull would
// otherwise take.
static int ParseVolumeSize(const std::string &text, unsigned long long *size)
{
    char *end = NULL;
    // Cleared so that an ERANGE from strtoull on a number too long for 64 bits can be told apart
    // from success.
    errno = 0;
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return 0;
    unsigned long long number = strtoull(text.c_str(), &end, 10);
    if (errno || end == text.c_str())
        return 0;
    unsigned long long unit = 1;
    // `end` points just past the digits, so "200K" leaves "K", which compares as "k".
    std::string suffix = LowerCase(end);
    if (suffix == "k")
        unit = 1024;
    else if (suffix == "m")
        unit = 1024 * 1024;
    else if (suffix != "" && suffix != "b")
        return 0;
    // Zero is refused because a VolumeSize of 0 means one volume of any size; dividing before
    // multiplying keeps number * unit from wrapping.
    if (number == 0 || number > ULLONG_MAX / unit)
        return 0;
    *size = number * unit;
    return 1;
}

// KEY=VALUE of --raw-setting, added to the options.
static int AddRawSetting(const std::string &text, PackOptions *options)
{
    // Split at the first '=', so the value may itself hold '=': "Name=a=b" gives the key Name and
    // the value "a=b". An empty value is kept as given.
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        return Refuse("--raw-setting %s: expected KEY=VALUE", text.c_str());
    // The duplicate test below compares the table's spelling returned here, not the text as typed.
    const char *key = RawSettingKey(text.substr(0, equals));
    if (!key)
        return Refuse("--raw-setting %s: not a key of %s", text.c_str(), SETTINGS_FILE_NAME);
    for (const RawSetting &raw : options->RawSettings)
        if (raw.Key == key)
            return Refuse("--raw-setting %s given twice", key);
    options->RawSettings.push_back(RawSetting{key, text.substr(equals + 1)});
    return 1;
}

// Returns 1 to go on, 0 after a usage error, -1 after --help or --version.
static int ParseOptions(int argc, char **argv, PackOptions *options)
{
    // `volumeSize` is parsed only after the loop; `raw` is only a placeholder target, since
    // --raw-setting values go through AddRawSetting and are never stored there.
    std::string volumeSize, raw;
    // The first four are required.
    struct TextOption {
        const char *Name;
        std::string *Target;
        int Seen;
    } texts[] = {
        {"--content", &options->Content, 0},     {"--name", &options->Name, 0},
        {"--destination", &options->Destination, 0}, {"--output", &options->Output, 0},
        {"--nfo", &options->Nfo, 0},             {"--midi", &options->Midi, 0},
        {"--reg", &options->Reg, 0},             {"--installer", &options->Installer, 0},
        {"--archive", &options->ArchiveBase, 0}, {"--rar", &options->RarProgram, 0},
        {"--volume-size", &volumeSize, 0},       {"--raw-setting", &raw, 0},
    };

    // main declares the options without an initializer, so the integer fields must be set here
    // before any argument is read.
    options->RarProgram = "rar";
    options->VolumeSize = 0;
    options->Force = 0;
    options->Quiet = 0;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        // Help and version end parsing at once, and options after them are not looked at; main
        // then exits with status 0.
        if (argument == "--help" || argument == "-h") {
            fputs(USAGE, stdout);
            fputs("\n", stdout);
            fputs(HELP, stdout);
            return -1;
        }
        if (argument == "--version") {
            printf("kvetpack %s\n", KVET_VERSION_TEXT);
            return -1;
        }
        if (argument == "--force") {
            options->Force = 1;
            continue;
        }
        if (argument == "--quiet") {
            options->Quiet = 1;
            continue;
        }
        // "--name=X" is split at its first '='; "--name X" takes the next argument. An argument
        // such as "name=X" without "--" is not split and fails the lookup as unknown.
        std::string name = argument, value;
        int hasValue = 0;
        size_t equals = argument.find('=');
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = 1;
        }
        TextOption *option = NULL;
        // Option names are distinct, so the loop finds at most one match even though it does not
        // stop early.
        for (TextOption &candidate : texts)
            if (name == candidate.Name)
                option = &candidate;
        if (!option)
            return Refuse("unknown option %s (see --help)", argument.c_str());
        // The next argument is taken as it stands, even if it starts with "--": "--name --force"
        // sets Name to "--force".
        if (!hasValue) {
            if (i + 1 >= argc)
                return Refuse("%s needs a value", name.c_str());
            value = argv[++i];
        }
        // --raw-setting skips the Seen test so that it can be repeated; AddRawSetting refuses the
        // same key given twice instead.
        if (strcmp(option->Name, "--raw-setting") == 0) {
            if (!AddRawSetting(value, options))
                return 0;
            continue;
        }
        if (option->Seen)
            return Refuse("%s given twice", name.c_str());
        option->Seen = 1;
        *option->Target = value;
    }
    for (int i = 0; i < 4; i++)
        if (!texts[i].Seen)
            return Refuse("%s is required (see --help)", texts[i].Name);
    // Only a given size is parsed; without one VolumeSize stays 0 and rar writes one volume.
    if (!volumeSize.empty() && !ParseVolumeSize(volumeSize, &options->VolumeSize))
        return Refuse("--volume-size %s is not a size in bytes (a number, optionally followed by "
                      "k or m)",
                      volumeSize.c_str());
    return 1;
}

// Exit status 0 on success or after help and version, 2 after a usage error, 1 when any later step
// fails.
int main(int argc, char **argv)
{
    PackOptions options;
    int parsed = ParseOptions(argc, argv, &options);
    if (parsed < 0)
        return 0;
    if (parsed == 0) {
        fputs(USAGE, stderr);
        return 2;
    }

    ReleaseSettings settings = {};
    std::string contentDir, output;
    std::vector<ContentEntry> content;
    // The library is bound after the inputs pass and before any folder is made, so a missing
    // library leaves nothing on disk.
    if (!CheckInputs(options, &settings, &contentDir, &content, &output) || !BindUnrarLibrary())
        return 1;

    // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so `partial` then holds
    // the real folder name beside `output`.
    std::string partial = output + ".partial-XXXXXX";
    if (!mkdtemp(&partial[0])) {
        Refuse("cannot create a folder beside %s: %s", output.c_str(), strerror(errno));
        return 1;
    }
    // mkdtemp makes it private; a release folder is an ordinary one.
    mode_t mask = umask(0);
    umask(mask);
    chmod(partial.c_str(), 0777 & ~mask);
    ArchiveSummary summary;
    // MoveIntoPlace runs only when the build succeeded; if either step fails, the partial folder
    // and everything in it are removed.
    if (!BuildRelease(options, &settings, contentDir, content, partial, &summary) ||
        !MoveIntoPlace(partial, output, options.Force)) {
        RemoveTree(partial);
        fprintf(stderr, "kvetpack: no release written\n");
        return 1;
    }
    ReleaseExtractionLibrary();

    printf("kvetpack: release \"%s\" written to %s\n", options.Name.c_str(), output.c_str());
    // Volume count with the plural chosen from it: one volume prints "1 volume", three print "3
    // volumes".
    printf("  archive:  %s, %zu volume%s, %ld files and %ld folders, %llu bytes unpacked, all "
           "entries tested\n",
           summary.Volumes[0].c_str(), summary.Volumes.size(),
           summary.Volumes.size() == 1 ? "" : "s", summary.Files, summary.Directories,
           summary.Bytes);
    printf("  %s: Files=%ld FreeDiskSpace=%ld, read back as the installer reads it\n",
           SETTINGS_FILE_NAME, settings.Files, settings.Megabytes);
    if (!settings.Raw.empty())
        printf("  %zu raw value%s written unchecked\n", settings.Raw.size(),
               settings.Raw.size() == 1 ? "" : "s");
    return 0;
}
