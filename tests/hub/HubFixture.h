/*
 * Gives each hub test a fresh temporary folder that serves as both the user folders and the
 * program folder, plus scripted dialogs, shortened delays and a FrameLink on a fake environment
 * whose port is "none". makeHub builds a TFDebug on that link and runs FormPaint before any show.
 * TearDown destroys the hub, then the link, then the folder scopes.
 */
#pragma once

#include "hub/windows/UDebug.h"
#include "../support/FakeLinkEnvironment.h"
#include "link/protocol/FrameLink.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/FormStorage.h"
#include "platform/ProgramFolder.h"
#include "../support/PrivateUserFolders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A hub on a link whose environment the test controls; settings, program
// folder and dialogs are the test's own.
class HubFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        programFolder.emplace(dir.path());
        // A scale of 0.02 turns a 5000 ms delay into 100 ms; a test may set its own scale after
        // this SetUp.
        platform::SetDelayScale(0.02);
        env.port = QStringLiteral("none");
        link = std::make_unique<boardlink::FrameLink>(&env);
    }
    void TearDown() override
    {
        hubWindow.reset();
        link.reset();
        programFolder.reset();
        userFolders.reset();
    }
    TFDebug &makeHub()
    {
        hubWindow = std::make_unique<TFDebug>();
        hubWindow->AttachLink(link.get());
        hubWindow->FormPaint();
        return *hubWindow;
    }
    // Declared first, so it is destroyed after the folder scopes that point into it.
    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    platform::ScopedScriptedDialogs dialogs;
    FakeLinkEnvironment env;
    std::unique_ptr<boardlink::FrameLink> link;
    std::unique_ptr<TFDebug> hubWindow;
};
