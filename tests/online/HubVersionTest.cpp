// The hub's version decoder asking the online versions window: a simulated
// HelmBoard with older firmware than the list brings the new-firmware image
// and one update question per run.

#include "HubPtyFixture.h"

#include "link/online/PasswordStore.h"
#include "link/windows/UUpdate.h"

#include "hub/model/HubNeeds.h"

#include <QLabel>

namespace {

// A password store that reads nothing, writes nothing and reports itself unavailable, so the
// window under test holds no credentials.
struct NoStore : online::PasswordStore {
    std::optional<QString> Read(const QString &) override { return std::nullopt; }
    bool Write(const QString &, const QString &) override { return false; }
    bool Available() override { return false; }
};

// questions() counts only messages equal to this text, so any change to the window's wording turns
// that count to zero.
const QString kQuestion = "Your Hovra is using an old firmware.\nThere is an update available !\n\nOpen version list ?";

class HubAsksTheList : public HubPtyFixture {
protected:
    void configureBoards(sim::SimBoards &b) override
    {
        b.Way.present = false;                                  // the HelmBoard answers itself
        // The hex string holds eleven bytes; left(10) keeps the first ten as the HelmBoard's
        // version reply.
        b.Helm.version = QByteArray::fromHex("02160b0000000000000000").left(10);   // V2.22a
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubPtyFixture::SetUp());
        // The window comes first: the hooks below capture this and call through update, so they
        // need it to exist.
        update = std::make_unique<TFUpdate>(nullptr, &store);
        // A one-entry list naming V2.23a; ParseVersionList must run before CheckNewestVersion has
        // anything to compare against.
        update->Versions().VersionList = QStringList{"###", "HelmBoard V2.23a", "http://h/hb.hex", "", "", "newer"};
        update->ParseVersionList();
        hub::HubNeeds &s = hub::Needs();
        s.CheckNewestVersion = [this](const QString &p, int a, int b, int c) { return update->CheckNewestVersion(p, a, b, c); };
        s.ShowFirmwareNotice = [this](const QString &p, int a, int b, int c) { return update->ShowFirmwareNotice(p, a, b, c); };
        s.ShowUpdateInfoTicked = [this] { return update->CBShowUpdateInfo->isChecked(); };
        // Counts the calls instead of opening the list, so a test can check it ran exactly once.
        s.ShowUpdateList = [this] { ++listShown; };
    }
    void TearDown() override
    {
        // The hub, link and simulator go before update, so nothing still running reaches the
        // hooks' window after it is gone.
        hubWindow.reset();
        link.reset();
        sim.reset();
        update.reset();
        HubPtyFixture::TearDown();
    }
    int questions() const
    {
        int n = 0;
        for (const auto &m : dialogs.messages)
            n += m.text == kQuestion;
        return n;
    }
    NoStore store;
    std::unique_ptr<TFUpdate> update;
    int listShown = 0;
};

TEST_F(HubAsksTheList, OlderFirmwareBringsTheImageAndOneQuestion)
{
    // One queued answer, for the one question the test expects.
    dialogs.answers.push_back(platform::IDYES);
    TFDebug &h = startHub();
    ASSERT_TRUE(waitUntil([&] { return h.LHBVersion->text() == "V2.22a"; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return questions() == 1; }, 3000));
    EXPECT_TRUE(h.ImgNewHBFirmware->isVisibleTo(&h));
    EXPECT_EQ(listShown, 1);
    // Another version frame in the same run asks nothing more: judged once
    // a debug frame the board sends after it shows on the hub.
    const std::size_t before = dialogs.messages.size();
    sim->Send('V', 1, sim->Helm.version);
    sim->Helm.analog[0] = 4321;
    ASSERT_TRUE(waitUntil([&] { return h.AnalogValueTexts[0] == "4321"; }, 5000));
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(dialogs.messages.size(), before);
}

TEST_F(HubAsksTheList, UntickedBoxShowsTheImageOnly)
{
    // Unticked before the hub starts, so ShowUpdateInfoTicked already answers false when the
    // version frame arrives.
    update->CBShowUpdateInfo->setChecked(false);
    TFDebug &h = startHub();
    ASSERT_TRUE(waitUntil([&] { return h.LHBVersion->text() == "V2.22a"; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return h.ImgNewHBFirmware->isVisibleTo(&h); }, 3000));
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(listShown, 0);
}

} // namespace
