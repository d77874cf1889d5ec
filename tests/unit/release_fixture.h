// The start shared by the tests that act on a release: a scratch release
// directory as the program's start directory, with its log places fixed, a
// folder of content to pack with the real rar, a destination beside it,
// fresh entry tables, host recorder and trust records, and the real unrar
// library bound.
#ifndef KVET_RELEASE_FIXTURE_H
#define KVET_RELEASE_FIXTURE_H

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/state.h"
#include "common/text.h"
#include "install/entry_tables.h"
#include "install/extract.h"
#include "install/fingerprint.h"
#include "install/install_log.h"
#include "install/store.h"
#include "install/uninstall.h"
#include "platform/places.h"
#include "platform/trust.h"
#include "startup/startup.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/test_support.h"

// Random-looking bytes that do not compress, so volumes split where asked.
inline std::string Noise(size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        data[i] = (char)(seed >> 16);
    }
    return data;
}

class ReleaseTest : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Release, Destination, Content;
    // A record a test fills by hand, as a run would have.
    InstallRecord Written = {};

    ~ReleaseTest() override { FreeRecord(&Written); }

    void SetUp() override
    {
        BindRealLibrary();
        ResetRecorder();
        TrustRecorderReset();
        Release = Dir / "release";
        Destination = Dir / "dest";
        Content = Dir / "content";
        MakeDirs(Release);
        MakeDirs(Destination);
        MakeDirs(Content);
        memset(&SetupSettings, 0, sizeof SetupSettings);
        ASSERT_TRUE(CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath,
                             Destination.c_str()));
        UseRelease(Release);
    }

    // Makes dir the start directory and finds its folder in the store (by
    // its settings and first volume as they are now).
    void UseRelease(const std::string &dir)
    {
        ASSERT_TRUE(CopyText(SourceDir, sizeof SourceDir, dir.c_str()));
        ASSERT_TRUE(JoinPath(SettingsPath, sizeof SettingsPath, SourceDir, "kvet.ini"));
        ASSERT_TRUE(PrepareStore());
    }

    // The small release most tests act on: two files, one in a folder,
    // named "Demo 1.0", packed by rar with switches into archive, whose
    // first volume is firstVolume.
    void MakeDemoRelease(const std::string &archive, const std::string &switches,
                         const char *firstVolume)
    {
        AddContent("a.bin", Noise(3000, 1));
        AddContent("sub/b.bin", Noise(70000, 2));
        WriteFile(Release + "/kvet.ini", "[KVET]\r\nFiles=2\r\n");
        SetupSettings.ExpectedFileCount = 2;
        ASSERT_TRUE(CopyText(SetupSettings.ArchiveName, sizeof SetupSettings.ArchiveName,
                             firstVolume));
        ASSERT_TRUE(CopyText(SetupSettings.ReleaseName, sizeof SetupSettings.ReleaseName,
                             "Demo 1.0"));
        Pack(archive, switches);
    }

    void AddContent(const std::string &name, const std::string &data)
    {
        std::string path = Content + "/" + name;
        MakeDirs(path.substr(0, path.rfind('/')));
        WriteFile(path, data);
    }

    // Archives Content, stored, with extra rar switches into archive: a
    // name in the release directory, or a full path. Without files, all of
    // Content; with them, those (quoted as needed) in that order.
    void Pack(const std::string &archive, const std::string &switches = "",
              const std::string &files = "")
    {
        std::string path = archive[0] == '/' ? archive : Release + "/" + archive;
        ASSERT_EQ(Shell("cd " + Quote(Content) + " && rar a -idq -m0 " + switches + " " +
                        Quote(path) + " " + (files.empty() ? "-r ." : files) + " >/dev/null"),
                  0);
    }

    // A run of the set whose first volume is archive in the release
    // directory into Destination, as the window asks for it.
    InstallOutcome Install(const std::string &archive)
    {
        InstallRequest request;
        EXPECT_TRUE(MakeInstallRequest(Destination.c_str(), Recorder.DeleteArchives, &request));
        EXPECT_TRUE(JoinPath(request.ArchivePath, sizeof request.ArchivePath, Release.c_str(),
                             archive.c_str()));
        Host host = RecorderHost();
        return RunInstall(&host, &request);
    }

    std::string Log() { return ReadFile(Release + "/Install.log"); }

    // Writes Written as the record of an installation into destination,
    // each of its files fingerprinted as it is now (as a run marks what it
    // wrote): Uninstall deletes no file without a fingerprint.
    void WriteRecordAsFound(const std::string &destination)
    {
        FingerprintUnmarked(&Written, destination.c_str());
        ASSERT_TRUE(WriteInstallLog(&Written, destination.c_str(), LogPath, ReleaseLogPath));
    }

    // The Marks section of a record written by hand whose files (under
    // their keys "0", "1", ...) are names: each one there fingerprinted as
    // it is now.
    std::string MarksAsFound(const std::vector<std::string> &names)
    {
        std::string marks = "[" + std::string(RecordParts[RECORD_MARKS].Section) + "]\r\n";
        for (size_t i = 0; i < names.size(); i++) {
            PlaceMark found;
            if (PlatformExamine((Destination + "/" + names[i]).c_str(), &found) != PLACE_FILE)
                continue;
            FileMark mark = {found.Size, found.Time, 1};
            char text[FILE_MARK_TEXT_SIZE];
            FormatFileMark(&mark, text);
            marks += std::to_string(i) + "=" + text + "\r\n";
        }
        return marks;
    }

    // Why a run failed, as the front ends show it; a run that did not fail
    // says so instead.
    static std::string Failure(const InstallOutcome &outcome)
    {
        if (outcome.Result != INSTALL_FAILED)
            return "(not a failure: result " + std::to_string((int)outcome.Result) + ")";
        return outcome.Text;
    }
};

#endif
