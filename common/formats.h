// One definition of every fact that the installer, its packager, the
// benchmarks and the tests must agree on: the names of a release's files,
// kvet.ini's keys and how its text values are scrambled, the window title,
// and what the unrar library's results and headers mean.
#ifndef KVET_FORMATS_H
#define KVET_FORMATS_H

#include <stddef.h>

#include "platform/platform.h"

// The files of a release directory.
#define SETTINGS_FILE_NAME "kvet.ini"
#define LOG_FILE_NAME "Install.log"
#define UNRAR_LIBRARY_NAME "unrar.dll"
#define INSTALLER_PROGRAM_NAME "kvet.exe"
#define DEFAULT_NFO_NAME "Mirvel.nfo"
// KVET's own folder under the user's local application data. Its store
// holds one folder per installed release, named by the release's identity
// (install/release_identity.h): the record of the installation (the log's
// format, plus the release it came from), the description of its release,
// the run's journal while one goes, and the lock a run holds. The files
// under releases, named by a settings file's digest, were written by the
// store's first form to find a release whose first volume is gone; they
// are still read for installations of that form.
#define PROGRAM_DATA_FOLDER "KVET"
#define STORE_FOLDER "installs"
#define STORE_RELEASES_FOLDER "releases"
#define STORE_LOCKS_FOLDER "locks"
#define STORE_RECORD_NAME "Install.log"
#define STORE_JOURNAL_NAME "Install.journal"
#define STORE_LOCK_NAME "run.lock"
// A copy of the installer kept in each release's folder of the store, which
// the programs list's commands run, and the one shared copy per user (in
// KVET's own folder) that a kept copy starts to remove its installation,
// since a running program cannot delete its own file.
#define KEPT_PROGRAM_NAME INSTALLER_PROGRAM_NAME
#define REMOVER_PROGRAM_NAME "kvet-remove.exe"
// A SHA-256 digest, and its lower-case hex form (without and with its
// terminator): a release's identity, the name of its folder in the store,
// is one.
#define DIGEST_SIZE SHA256_SIZE
#define DIGEST_HEX_LENGTH (2 * DIGEST_SIZE)
#define DIGEST_HEX_SIZE (DIGEST_HEX_LENGTH + 1)
// An installation's folder in the store: the release's identity for its
// most recent installation, and the identity, a hyphen and a number
// (1, 2, ...; the higher, the later it was set aside) for an earlier one
// that a later run of the release did not replace. Room for the name and
// its terminator.
#define EARLIER_INSTALLATION_MARK '-'
#define EARLIER_INSTALLATION_DIGITS 9
#define INSTALLATION_NAME_SIZE (DIGEST_HEX_SIZE + 1 + EARLIER_INSTALLATION_DIGITS)
// How much of the first volume named a release in the store's first form
// (folders named so are still found): its archive header and the headers
// of the first entries.
#define RELEASE_IDENTITY_HEAD 65536
// A volume of a release is known by its size and this much of its start
// and of its end: the archive header and the headers of the entries that
// begin there (each with its data's checksum, also of the part of a split
// entry the volume holds), and the last entry's end with the volume's end
// header. Reading every byte of every volume at each start would cost as
// much as installing.
#define VOLUME_DIGEST_SPAN 65536
// Each installation's folder in the store describes its release in this
// file (a profile file): the settings' digest, and under Volumes each
// volume known when it was installed, NUMBER=DIGEST (0 for the first
// volume; hex SHA-256 as above).
#define STORE_DESCRIPTION_NAME "Release.ini"
#define DESCRIPTION_SECTION "Release"
#define DESCRIPTION_SETTINGS_KEY "Settings"
#define DESCRIPTION_VOLUMES_SECTION "Volumes"
// Where the previous version put a release's log when its directory took
// no file: this folder, the file named by the hex SHA-256 of the release
// directory's full path, case-folded. Read once, to move it into the store.
#define OLD_FALLBACK_LOG_FOLDER "logs"
#define OLD_FALLBACK_LOG_EXTENSION ".log"

// Installations stacked in one destination refer to each other by the
// run's id (RECORD_RUN_ID, the journal's id), which stays when a record is
// set aside into installs\ID-N: an original moved aside names the
// installation that wrote it (RECORD_OWNERS), a folder found in place the
// one that made it (RECORD_BORROWED). An id no record of the store carries
// any more (uninstalled, forgotten) or only a damaged one carries names an
// installation nothing is asked of: its original goes back as the user's,
// and nothing is refused for it.
//
// The installation record, described once: the parts of Install.log (a
// profile file) and of the journal of a run in progress, in the order the
// log holds them. Each part is kept in a section of the log, either as one
// key's value or as numbered keys "0", "1", ...; the journal names it on a
// line "TAG" VALUE before the run acts on it (see the journal's lines
// below). The log writer, the journal's recovery and Uninstall's reader
// walk this table: a new part of the record is a row here and the code
// that fills and uses it.
enum RecordPart {
    RECORD_FILES,          // "Files": each file extracted, the last first
    RECORD_DIRS,           // "Dirs": each folder made, the one made last first
    RECORD_BASE_DIR,       // "BaseDir", key "0": the destination the names lie under
    // The store's record goes on past the person's copy, which ends here.
    RECORD_CHECK,          // "Check", key "SHA256": the record's check (below)
    RECORD_DAMAGE,         // "Damage", key "What": what was wrong with what the record came from
    RECORD_RELEASE_FOLDER, // "Release", key "Folder": the release directory
    RECORD_RELEASE_NAME,   // "Release", key "Name": the release's name
    RECORD_MARKS,          // "Marks": each file's mark, under the file's key of Files
    RECORD_ASIDE_FOLDER,   // "Replaced", key "Folder": the aside folder in the destination
    RECORD_MOVED,          // "Replaced": each original moved there, under its number
    RECORD_MADE,           // "Made": the folders at or above the destination made, outermost first
    RECORD_OWNERS,         // "Owners": the installation an original moved aside was written by,
                           // under the original's number (none: the user's)
    RECORD_BORROWED,       // "Borrowed": "ID:PATH", a folder found in place that installation
                           // ID made
    RECORD_RUN_ID,         // "Run", key "Id": the installation's own id, its journal's
    RECORD_INTERRUPTED,    // "Interrupted", key "Completed": the run stopped before the end
                           // after completing this many files; absent for a whole installation
    RECORD_PART_COUNT
};

// How a part's values are keyed in its section.
enum RecordKeys {
    RECORD_ONE_KEY,   // the one value of Key
    RECORD_NUMBERED,  // "0", "1", ... up to the first number missing or empty
    RECORD_BY_NUMBER, // each under a number that names something else (a file, an aside slot)
};

// What a value holds.
enum RecordValue {
    RECORD_ENTRY_NAME, // a plain relative path under the destination
    RECORD_FULL_PATH,  // a full path
    RECORD_TEXT,       // any text of one line
    RECORD_FILE_MARK,  // a file's fingerprint: "SIZE TIME[ KIND:SUM]" (below)
    RECORD_NUMBERED_NAME, // in the journal "NUMBER:NAME", in the log NUMBER=NAME
    RECORD_DIGEST,     // a SHA-256 in lower-case hex (DIGEST_HEX_LENGTH digits)
    RECORD_DAMAGE_MARK, // "CODE TEXT": a row of RecordDamages, by its code, and its text
    RECORD_RUN,        // an installation's id: RUN_ID_LENGTH lower-case hex digits
    RECORD_NUMBERED_RUN, // in the journal "NUMBER:ID", in the log NUMBER=ID
    RECORD_RUN_PLACE,  // "ID:PATH": a run's id and an entry name or the full path of a folder
                       // at or above the destination
    RECORD_COUNT,      // a decimal number
};

struct RecordPartInfo {
    RecordPart Id; // the row's own index, checked by the compiler
    const char *Section;
    RecordKeys Keys;
    const char *Key;        // for RECORD_ONE_KEY
    const char *JournalTag; // NULL: not in the journal
    RecordValue Holds;
    int InReleaseCopy; // part of the person's copy in the release directory
    int Always;        // written, with its section, whatever the record holds
};

extern const RecordPartInfo RecordParts[RECORD_PART_COUNT];

// A file's fingerprint, the value of its mark: its size and last-write
// time (100-ns units since 1601) as written, in lower-case hex without
// leading zeros, then, where the archive stored one, a blank and the
// checksum of its content: the kind's name, a colon and the checksum in
// lower-case hex, most significant byte first ("1a2b 1d9a3c4e5f60000
// crc32:cbf43926"). The checksum extends the mark's value rather than
// being a part of its own: a fingerprint is one fact of one file, written
// on the journal's one line per file and read and checked as a whole, and
// a mark an earlier version wrote, "SIZE TIME", is the same form without
// a checksum, so that its records read as they always did. A file whose
// record carries no mark has no fingerprint: Uninstall never deletes it.
enum ContentSumKind {
    SUM_NONE,     // the archive stored none this version can check
    SUM_CRC32,    // the CRC-32 (common/crc32.h)
    SUM_BLAKE2SP, // BLAKE2sp (common/blake2sp.h), as rar -htb stores it
    SUM_KIND_COUNT
};

struct ContentSumInfo {
    ContentSumKind Id; // the row's own index, checked by the compiler
    const char *Name;  // in the mark, before the colon
    size_t Bytes;      // the checksum's length
};

extern const ContentSumInfo ContentSums[SUM_KIND_COUNT];

#define FILE_MARK_SUM_SEPARATOR ':'
// The longest checksum, in bytes, and the longest kind's name.
#define CONTENT_SUM_MOST_BYTES 32
#define CONTENT_SUM_NAME_MOST 15

// How the store's record proves itself whole. It is written in one step
// (beside it, then moved over it) with the section Check inserted where
// the person's copy ends: a line break, "[Check]", then "SHA256=" and the
// SHA-256 in hex of every other byte of the record, each line ending in CR
// LF. Standing first among the store's own sections, it leaves only one
// cut of the record that reads as whole: the one at the person's copy's
// very end, which is a log of the previous version's form, acted on as
// one (without what the store's sections add). A record without
// it (written by an earlier version) is acted on only while it is whole
// in form: every line ends in CR LF and is a section this table names, a
// KEY=VALUE line or blank, no byte is zero, and its destination is a full
// path. A record of either kind that names no destination, a relative one,
// or carries a Damage part is damaged: nothing is removed or installed
// over it, and it stays.
//
// What can be wrong with a record. The code is what a Damage part holds
// (with the row's text, for people reading the record); it never changes.
enum RecordDamage {
    RECORD_WHOLE,
    DAMAGE_CHECK_FAILS,    // the record's bytes do not match its check
    DAMAGE_NO_DESTINATION, // no destination, or an empty one
    DAMAGE_RELATIVE_DESTINATION,
    DAMAGE_UNREADABLE,     // an unchecked record not whole in form
    DAMAGE_TORN_JOURNAL,   // made from a journal damaged past what it vouched for
    DAMAGE_MARKED,         // a Damage part whose code this version does not know
    RECORD_DAMAGE_COUNT
};

struct RecordDamageInfo {
    RecordDamage Id; // the row's own index, checked by the compiler
    int Code;
    const char *Text; // what the outcome's text says is wrong
};

extern const RecordDamageInfo RecordDamages[RECORD_DAMAGE_COUNT];

// The row of a Damage part's value: DAMAGE_MARKED when its code is none of
// the table's (or RECORD_WHOLE's).
RecordDamage DamageOfMark(const char *value, size_t length);

// The lines of a run's journal, each ending in CR LF: the run's random id
// (JOURNAL_ID_BYTES in hex), the destination with the tag of BaseDir, then
// a line per part the run acts on. Each line proves itself: its text is
// followed by a blank and JOURNAL_LINE_CHECK_DIGITS lower-case hex digits,
// the CRC-32 (common/crc32.h) of the id's hex digits followed by the
// line's text, so that a zeroed, garbled or torn line, or one copied from
// another run's journal, fails. A journal is read up to its first line that
// is not whole and verified; a last line without its line end (cut by the
// kill) and the zero bytes of the journal's unused room after it are no
// damage, anything else past that point is. A journal of an earlier
// version (its first line the id alone) carries no checks: its lines are
// read the same way, each one a line a run writes.
#define JOURNAL_ID_BYTES 16
// An installation is known to the others by its run's id, the journal's
// first line, which its record keeps: the name of its folder in the store
// changes when it is set aside, the id never does.
#define RUN_ID_LENGTH (2 * JOURNAL_ID_BYTES)
#define RUN_ID_SIZE (RUN_ID_LENGTH + 1)
#define JOURNAL_LINE_CHECK_DIGITS 8
// The journal a damaged record was made from is kept beside it under this
// name (then "-2", "-3", ... when that is taken): never deleted, never
// read again.
#define STORE_DAMAGED_JOURNAL_NAME "Install.journal.damaged"

// The aside folder's name: the prefix and 8 hex digits. An original that
// cannot go back because the user's file stands in its place goes beside
// it with the suffix (and "-2", "-3", ... when that name is taken).
#define ASIDE_FOLDER_PREFIX "KVET-replaced-"
#define ORIGINAL_SUFFIX ".kvet-original"

// The current user's list of installed programs: one entry per
// installation, a subkey of this key under HKEY_CURRENT_USER named by the
// prefix and the first digits of the release's identity, with these
// values (the system's names).
#define PROGRAMS_LIST_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
#define PROGRAM_ENTRY_PREFIX "KVET-"
#define PROGRAM_ENTRY_ID_DIGITS 16
#define ENTRY_DISPLAY_NAME "DisplayName"
#define ENTRY_INSTALL_LOCATION "InstallLocation"
#define ENTRY_UNINSTALL_STRING "UninstallString"
#define ENTRY_QUIET_UNINSTALL_STRING "QuietUninstallString"
#define ENTRY_DISPLAY_ICON "DisplayIcon"
#define ENTRY_ESTIMATED_SIZE "EstimatedSize"
#define ENTRY_INSTALL_DATE "InstallDate"
#define ENTRY_NO_MODIFY "NoModify"
#define ENTRY_NO_REPAIR "NoRepair"

// kvet.ini: one section, six scrambled text keys and two plain numbers.
#define SETTINGS_SECTION "KVET"
#define SETTINGS_KEY_FREE_DISK_SPACE "FreeDiskSpace"
#define SETTINGS_KEY_FILES "Files"

// The installer's buffers for the values, terminator included.
#define KVET_TEXT_SIZE 128
#define KVET_ARCHIVE_NAME_SIZE 64

// The text keys in the order the file holds them and start-up reads them.
enum SettingsTextKey {
    SETTING_DEFAULT_DESTINATION,
    SETTING_NAME,
    SETTING_RAR_FILE,
    SETTING_NFO_FILE,
    SETTING_REG_FILE,
    SETTING_MIDI_FILE,
    SETTINGS_TEXT_KEY_COUNT
};

struct SettingsTextKeyInfo {
    SettingsTextKey Id; // the row's own index, checked by the compiler
    const char *Key;
    // A stored byte is the plain byte plus this shift, modulo 256.
    unsigned char Shift;
    // The installer's buffer for the value, terminator included.
    size_t BufferSize;
    // The value of an absent key: plain text, never unscrambled.
    const char *Default;
};

extern const SettingsTextKeyInfo SettingsTextKeys[SETTINGS_TEXT_KEY_COUNT];

// Replaces the stored value in buffer (size bytes) by its plain text and
// returns the plain length; a byte that unscrambles to zero ends the value.
size_t UnscrambleValue(unsigned char shift, char *buffer, size_t size);

// Plain to stored, the packager's direction. Returns 1, or 0 when stored
// (size bytes) cannot hold the whole value (it then holds the empty text).
int ScrambleValue(unsigned char shift, const char *plain, char *stored, size_t size);

// The main window's caption, from the release name.
#define WINDOW_TITLE_FORMAT "Corvanta [ %s ]"

// The longest entry name the installer records: what the library's
// extended header carries whole (its 1024-character field is far longer,
// but no path the program joins may exceed 259 characters).
#define LONGEST_ENTRY_NAME 259

// Whether a header describes a directory: the directory flag, or the bare
// directory attribute of archives made on Windows.
int IsDirectoryEntry(unsigned flags, unsigned attributes);

// A short lower-case description of one of the library's result codes.
const char *UnrarResultName(int code);

#endif
