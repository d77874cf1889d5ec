// The installation's entry in the list of programs: its values, written
// while a run goes and kept with what it left, gone with the last file,
// written again when a registry file deleted it; and which folders are a
// release's folder of the store.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "common/formats.h"
#include "common/state.h"
#include "install/programs_list.h"
#include "install/store.h"
#include "platform/platform.h"
#include "tests/unit/release_fixture.h"
#include "tests/null_host.h"

namespace {

class ProgramsList : public ReleaseTest {
protected:
    std::string Key;

    void SetUp() override
    {
        ReleaseTest::SetUp();
        MakeDemoRelease("set.rar", "", "set.rar");
        Use();
    }

    // The release as it is now, and its entry's key.
    void Use()
    {
        UseRelease(Release);
        char key[KVET_PATH_SIZE];
        ASSERT_TRUE(ProgramEntryKey(StoreFolder, key, sizeof key));
        Key = key;
    }

    bool Listed() { return PlatformUserKeyExists(Key.c_str()); }

    std::string Value(const char *name)
    {
        char value[KVET_PATH_SIZE];
        return PlatformReadUserText(Key.c_str(), name, value, sizeof value) ? value : "(missing)";
    }

    std::string Kept() { return std::string(StoreFolder) + "/" + KEPT_PROGRAM_NAME; }
};

TEST_F(ProgramsList, AnInstallationIsListedWithEveryValueUntilUninstallRemovesIt)
{
    EXPECT_EQ(Key, std::string(PROGRAMS_LIST_KEY) + "\\" + PROGRAM_ENTRY_PREFIX +
                       std::string(StoreFolder).substr(strlen(StoreFolder) - 64, 16));
    EXPECT_FALSE(Listed());
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Value(ENTRY_DISPLAY_NAME), "Demo 1.0");
    EXPECT_EQ(Value(ENTRY_INSTALL_LOCATION), Destination);
    EXPECT_EQ(Value(ENTRY_UNINSTALL_STRING), "\"" + Kept() + "\"");
    EXPECT_EQ(Value(ENTRY_QUIET_UNINSTALL_STRING), "\"" + Kept() + "\" /U");
    EXPECT_EQ(Value(ENTRY_DISPLAY_ICON), Kept());
    EXPECT_EQ(Value(ENTRY_ESTIMATED_SIZE), "72"); // 73,000 bytes, rounded up
    EXPECT_EQ(Value(ENTRY_NO_MODIFY), "1");
    EXPECT_EQ(Value(ENTRY_NO_REPAIR), "1");
    std::string date = Value(ENTRY_INSTALL_DATE);
    EXPECT_TRUE(date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos &&
                date.compare(0, 2, "20") == 0)
        << date;
    // The kept copy is the running program's own file.
    EXPECT_EQ(ReadFile(Kept()), ReadFile("/proc/self/exe"));

    std::string folder = StoreFolder;
    ASSERT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Listed());
    EXPECT_FALSE(Exists(folder));
}

// Windows lists no entry without a name: a release without one is listed
// under its destination, written afresh too.
TEST_F(ProgramsList, AReleaseWithoutANameIsListedUnderItsDestination)
{
    SetupSettings.ReleaseName[0] = '\0';
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_EQ(Value(ENTRY_DISPLAY_NAME), "KVET installation in " + Destination);
    PlatformDeleteUserKey(Key.c_str());
    ASSERT_TRUE(RelistInstallation(StoreFolder));
    EXPECT_EQ(Value(ENTRY_DISPLAY_NAME), "KVET installation in " + Destination);
}

// Listed while the run goes, before the end sets its size; a cancelled run
// stays listed with what it left until Uninstall removes it.
TEST_F(ProgramsList, WhatARunLeavesStaysListedUntilItIsGone)
{
    ASSERT_EQ(Shell("rm -f " + Quote(Release) + "/set*.rar"), 0);
    Pack("set.rar", "-v40k");
    ASSERT_EQ(Shell("mv " + Quote(Release + "/set.part2.rar") + " " + Quote(Dir / "away.rar")), 0);
    Use();
    std::string sizeDuringRun = "(no prompt)";
    Recorder.OnBox = [&](const RecordedBox &) {
        sizeDuringRun = Listed() ? Value(ENTRY_ESTIMATED_SIZE) : "(not listed)";
    };
    Recorder.Cancel = true;
    ASSERT_EQ(Install("set.part1.rar").Result, INSTALL_CANCELLED);
    EXPECT_EQ(sizeDuringRun, "0");
    ASSERT_TRUE(Listed());
    EXPECT_NE(Value(ENTRY_ESTIMATED_SIZE), "0");

    EXPECT_TRUE(Exists(Kept()));
    ASSERT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(Listed());
}

// A run that extracts nothing leaves nothing to remove: no entry, no kept
// copy.
TEST_F(ProgramsList, ARunThatInstalledNothingIsNotListed)
{
    WriteFile(Release + "/set.rar", "not an archive");
    Use();
    ASSERT_EQ(Install("set.rar").Result, INSTALL_FAILED);
    EXPECT_FALSE(Listed());
    EXPECT_FALSE(Exists(Kept()));
}

// A registry file that changed, redirected or deleted the entry, or a lost
// kept copy, is made good at the next start from the record, for every
// installation in the store.
TEST_F(ProgramsList, AMissingEntryOrKeptCopyIsWrittenAgainFromTheRecord)
{
    ASSERT_EQ(Install("set.rar").Result, INSTALL_DONE);
    EXPECT_FALSE(RelistInstallation(StoreFolder));
    ASSERT_TRUE(PlatformSetUserText(Key.c_str(), ENTRY_DISPLAY_NAME, "Changed"));
    ASSERT_TRUE(PlatformSetUserText(Key.c_str(), ENTRY_QUIET_UNINSTALL_STRING,
                                    "\"C:\\elsewhere\\kvet.exe\" /U"));
    RelistInstallations();
    EXPECT_EQ(Value(ENTRY_DISPLAY_NAME), "Demo 1.0");
    EXPECT_EQ(Value(ENTRY_QUIET_UNINSTALL_STRING), "\"" + Kept() + "\" /U");
    EXPECT_EQ(Value(ENTRY_ESTIMATED_SIZE), "72");

    ASSERT_TRUE(PlatformDeleteUserKey(Key.c_str()));
    ASSERT_FALSE(Listed());
    ASSERT_EQ(unlink(Kept().c_str()), 0);
    // Another start of the release, its settings' name changed meanwhile:
    // the record names the release.
    ASSERT_TRUE(CopyText(SetupSettings.ReleaseName, sizeof SetupSettings.ReleaseName, "Other"));
    EXPECT_TRUE(RelistInstallation(StoreFolder));
    EXPECT_EQ(Value(ENTRY_DISPLAY_NAME), "Demo 1.0");
    EXPECT_EQ(Value(ENTRY_INSTALL_LOCATION), Destination);
    EXPECT_EQ(Value(ENTRY_QUIET_UNINSTALL_STRING), "\"" + Kept() + "\" /U");
    EXPECT_EQ(Value(ENTRY_ESTIMATED_SIZE), "72");
    EXPECT_TRUE(Exists(Kept()));

    ASSERT_EQ(NullUninstall().Result, UNINSTALL_DONE);
    EXPECT_FALSE(RelistInstallation(StoreFolder));
    EXPECT_FALSE(Listed());
}

TEST(StoreIdentityOf, OnlyARelease_sFolderOfTheStoreIsOne)
{
    ScratchDir dir; // points LOCALAPPDATA at a scratch folder
    std::string installs = std::string(getenv("LOCALAPPDATA")) + "/KVET/installs/";
    std::string id(64, 'a');
    std::string upper = "ABCDEF" + std::string(58, '0');
    std::string earlier = id + "-12";
    // The store's folder spelled through a link: the same folders.
    MakeDirs(installs);
    std::string link = dir / "link";
    ASSERT_EQ(symlink(installs.c_str(), link.c_str()), 0);
    struct Case {
        std::string Folder;
        const char *Identity; // NULL: not a store folder
    } cases[] = {
        {installs + id, id.c_str()},
        {installs + id + "/", id.c_str()},
        {installs + upper + "/", "abcdef0000000000000000000000000000000000000000000000000000000000"},
        {installs + id.substr(1), NULL},
        {installs + id + "0", NULL},
        {installs + "g" + id.substr(1), NULL},
        {installs + id + "/deeper", NULL},
        {link + "/" + id, id.c_str()},
        {link + "/../" + id, NULL},
        // An earlier installation set aside, numbered from 1 without
        // leading zeros.
        {installs + earlier, earlier.c_str()},
        {installs + id + "-0", NULL},
        {installs + id + "-012", NULL},
        {installs + id + "-1234567890", NULL},
        {installs + id + "-", NULL},
        {installs, NULL},
        {std::string(getenv("LOCALAPPDATA")) + "/KVET/releases/" + id, NULL},
        {"/elsewhere/KVET/installs/" + id, NULL},
    };
    for (const Case &c : cases) {
        char identity[INSTALLATION_NAME_SIZE] = "";
        int found = StoreIdentityOf(c.Folder.c_str(), identity);
        EXPECT_EQ(found, c.Identity != NULL) << c.Folder;
        if (c.Identity && found) {
            EXPECT_STREQ(identity, c.Identity) << c.Folder;
        }
    }
}

} // namespace
