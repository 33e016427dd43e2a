/*
 * Test fixture that builds the FTP window over the card fixture's link, with a password store that
 * holds nothing, user and program folders inside the fixture's directory, and recorders for the
 * poll-timer and link-speed hooks. SetUp stores port 0 and installs the hooks before the window is
 * constructed; TearDown destroys the window before the folders and the base fixture.
 */
#pragma once

// The FTP window on its real widgets (offscreen), with the simulated
// WayBoard behind the link.
#include "CardFixture.h"

#include "missions/windows/UFTPServer.h"

#include "link/online/PasswordStore.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"
#include "../support/PrivateUserFolders.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTcpSocket>

#include <optional>

namespace missionstest {


// Reads nothing and refuses every write, so the window runs as if no keychain were available.
struct NoStore : online::PasswordStore {
    std::optional<QString> Read(const QString &) override { return std::nullopt; }
    bool Write(const QString &, const QString &) override { return false; }
    bool Available() override { return false; }
};

class FtpWindow : public CardFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CardFixture::SetUp());
        server.reset();   // the window brings its own
        userFolders.emplace(dir.path());
        programFolder.emplace(dir.path());
        // Written before the window is built, so the window reads port 0 at construction.
        platform::OpenSettingsStore()->setValue("Setup_FTP/FtpServer1.Port", 0);
        // Each switch is appended in call order, so tests can compare the whole sequence.
        missions::Needs().SetHubPollTimer = [this](bool on) { pollTimer.push_back(on); };
        missions::Needs().RestoreLinkSpeed = [this] { ++speedRestores; };
        window = std::make_unique<TFFTPServer>(nullptr, link.get(), &store);
        window->Timer1->setInterval(kTestTickMs);
    }
    void TearDown() override
    {
        // The window goes first, while the folders and link it was built on still exist.
        window.reset();
        programFolder.reset();
        userFolders.reset();
        CardFixture::TearDown();
    }

    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    NoStore store;
    std::unique_ptr<TFFTPServer> window;
    std::vector<bool> pollTimer;
    int speedRestores = 0;
};

} // namespace missionstest
