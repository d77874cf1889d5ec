// The start shared by the tests that act on a release: a scratch release
// directory as the program's start directory, with its log places fixed, a
// destination beside it, fresh entry tables, host recorder and trust
// records, and the real unrar library bound.
#ifndef KVET_RELEASE_FIXTURE_H
#define KVET_RELEASE_FIXTURE_H

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/state.h"
#include "common/text.h"
#include "platform/trust.h"
#include "startup/startup.h"
#include "tests/unit/host_recorder.h"
#include "tests/unit/test_support.h"

class ReleaseTest : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Release, Destination;

    void SetUp() override
    {
        BindRealLibrary();
        ResetRecorder();
        TrustRecorderReset();
        ReleaseEntryTables();
        ASSERT_TRUE(ReserveEntryTables());
        Release = Dir / "release";
        Destination = Dir / "dest";
        MakeDirs(Release);
        MakeDirs(Destination);
        memset(&SetupSettings, 0, sizeof SetupSettings);
        ASSERT_TRUE(CopyText(SetupSettings.DestinationPath, sizeof SetupSettings.DestinationPath,
                             Destination.c_str()));
        UseRelease(Release);
    }

    // Makes dir the start directory, its log places fixed.
    void UseRelease(const std::string &dir)
    {
        ASSERT_TRUE(CopyText(SourceDir, sizeof SourceDir, dir.c_str()));
        ASSERT_TRUE(PrepareLogPlaces());
    }
};

#endif
