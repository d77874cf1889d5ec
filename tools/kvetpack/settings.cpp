// Writing kvet.ini, and reading it back as the installer does.
#include "common/profile.h"
#include "tools/kvetpack/kvetpack.h"

// The bytes kvet.ini holds for a plain value, unchecked.
static std::string StoredForm(int key, const std::string &plain)
{
    // One byte past the value gives ScrambleValue room for a terminator. Exactly plain.size()
    // bytes are kept, so the stored form has the plain value's length.
    std::vector<char> stored(plain.size() + 1);
    ScrambleValue(SettingsTextKeys[key].Shift, plain.c_str(), stored.data(), stored.size());
    return std::string(stored.data(), plain.size());
}

// Returns an empty string when PLAIN would read back unchanged, or else a reason worded for
// RefuseSetting. The value is scrambled into a buffer of the reader's size, and
// ProfileValueChangeOf reports how and where the reader would alter it.
std::string SettingProblem(SettingsTextKey key, const std::string &plain)
{
    const SettingsTextKeyInfo &info = SettingsTextKeys[key];
    size_t length = plain.size();
    if (length == 0)
        return "it is empty";
    std::vector<char> stored(info.BufferSize);
    // One byte of the buffer is the terminator. With a BufferSize of 64, 63 characters pass and 64
    // are refused. A failing ScrambleValue is reported the same way.
    if (length > info.BufferSize - 1 ||
        !ScrambleValue(info.Shift, plain.c_str(), stored.data(), stored.size()))
        return Format("it is %zu characters long and the installer reads at most %zu", length,
                      info.BufferSize - 1);
    size_t where = 0;
    ProfileValueChange change = ProfileValueChangeOf(stored.data(), length, &where);
    // where indexes both strings, because scrambling keeps the length. plain is not empty, so
    // index 0 is valid even when nothing changes.
    unsigned char byte = (unsigned char)plain[where], as = (unsigned char)stored[where];
    switch (change) {
    case PROFILE_VALUE_KEPT:
        return "";
    case PROFILE_VALUE_ENDS_EARLY:
        // Positions are shown counting from 1.
        return Format("character %zu (0x%02x) would be stored as %s", where + 1, byte,
                      as == 0 ? "a zero byte, which ends the value"
                              : "a line break, which ends the line");
    case PROFILE_VALUE_LOSES_BLANK:
        return Format("its %s character (0x%02x) would be stored as the blank 0x%02x, which the "
                      "settings reader drops",
                      where == 0 ? "first" : "last", byte, as);
    case PROFILE_VALUE_LOSES_QUOTES:
        return Format("its stored form would begin and end with the quote %c, a pair the settings "
                      "reader removes",
                      as);
    }
    // Reached for any change value the switch does not name.
    return "the settings reader would change it";
}

// The index of a text key in SettingsTextKeys, or -1 for a numeric one.
static int TextKeyIndex(const std::string &key)
{
    // The comparison is exact, which finds keys spelled as in the table, the spelling
    // RawSettingKey hands out.
    for (int k = 0; k < SETTINGS_TEXT_KEY_COUNT; k++)
        if (key == SettingsTextKeys[k].Key)
            return k;
    return -1;
}

// Returns the table's spelling of a key the reader knows, matched ignoring case, or NULL for an
// unknown name. Text keys are searched before the two numeric ones.
const char *RawSettingKey(const std::string &name)
{
    // Any spelling the reader matches; the file gets the table's.
    for (const SettingsTextKeyInfo &info : SettingsTextKeys)
        if (EqualsIgnoringCase(name, info.Key))
            return info.Key;
    for (const char *key : {SETTINGS_KEY_FREE_DISK_SPACE, SETTINGS_KEY_FILES})
        if (EqualsIgnoringCase(name, key))
            return key;
    return NULL;
}

static int IsRaw(const ReleaseSettings &settings, const char *key)
{
    // An exact comparison against the stored raw key.
    for (const RawSetting &raw : settings.Raw)
        if (raw.Key == key)
            return 1;
    return 0;
}

std::string SettingsText(const ReleaseSettings &settings)
{
    // CRLF lines, as the installer's platform writes profile files.
    std::string text = "[" SETTINGS_SECTION "]\r\n";
    // Text keys follow the table's order. Each appears only when given and not overridden by a raw
    // value.
    for (int k = 0; k < SETTINGS_TEXT_KEY_COUNT; k++) {
        const char *key = SettingsTextKeys[k].Key;
        if (settings.Given[k] && !IsRaw(settings, key))
            text += std::string(key) + "=" + StoredForm(k, settings.Plain[k]) + "\r\n";
    }
    // The counts are written even when 0, unless a raw value overrides them.
    if (!IsRaw(settings, SETTINGS_KEY_FREE_DISK_SPACE))
        text += Format(SETTINGS_KEY_FREE_DISK_SPACE "=%ld\r\n", settings.Megabytes);
    if (!IsRaw(settings, SETTINGS_KEY_FILES))
        text += Format(SETTINGS_KEY_FILES "=%ld\r\n", settings.Files);
    // Raw values come last: the reader takes the first of a key, so nothing
    // they hold changes how the checked values read.
    for (const RawSetting &raw : settings.Raw) {
        int k = TextKeyIndex(raw.Key);
        // Raw values for text keys are scrambled like checked ones; numeric raw values go in as
        // typed.
        text += raw.Key + "=" + (k >= 0 ? StoredForm(k, raw.Value) : raw.Value) + "\r\n";
    }
    return text;
}

int CheckSettings(const std::string &path, const ReleaseSettings &settings)
{
    Profile profile;
    // The profile is freed on this path too.
    if (!ProfileLoad(&profile, path.c_str())) {
        ProfileFree(&profile);
        return Refuse("check failed: cannot read back %s", path.c_str());
    }
    int ok = 1;
    // The loop stops after the first failure, since ok takes the 0 that Refuse returns.
    for (int k = 0; k < SETTINGS_TEXT_KEY_COUNT && ok; k++) {
        const SettingsTextKeyInfo &info = SettingsTextKeys[k];
        if (IsRaw(settings, info.Key))
            continue;
        const ProfileKey *key = ProfileFindKey(&profile, SETTINGS_SECTION, info.Key);
        // A key that was not given must be absent from the file.
        if (!settings.Given[k]) {
            if (key)
                ok = Refuse("check failed: %s holds \"%s\", which was not given", path.c_str(),
                            info.Key);
            continue;
        }
        char buffer[KVET_TEXT_SIZE];
        size_t whole = 0;
        if (key)
            ProfileWholeValue(key, &whole);
        ProfileGetString(&profile, SETTINGS_SECTION, info.Key, "", buffer,
                         (unsigned)info.BufferSize);
        size_t length = UnscrambleValue(info.Shift, buffer, info.BufferSize);
        if (!key || whole != length || settings.Plain[k] != std::string(buffer, length))
            ok = Refuse("check failed: \"%s\" reads back as \"%s\", not \"%s\"", info.Key, buffer,
                        settings.Plain[k].c_str());
    }
    struct {
        const char *Key;
        long Value;
    } numbers[] = {{SETTINGS_KEY_FILES, settings.Files},
                   {SETTINGS_KEY_FREE_DISK_SPACE, settings.Megabytes}};
    // A missing key reads as -1, which fails against any count other than -1.
    for (const auto &number : numbers)
        if (ok && !IsRaw(settings, number.Key) &&
            ProfileGetInt(&profile, SETTINGS_SECTION, number.Key, -1) != number.Value)
            ok = Refuse("check failed: \"%s\" does not read back as %ld", number.Key,
                        number.Value);
    ProfileFree(&profile);
    return ok;
}
