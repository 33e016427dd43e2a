// The link when the line or the board misbehaves: the far end vanishing, a
// splitter detached with packets still queued, frames that arrive faster than
// their handlers return.
#include "LinkPtyFixture.h"
#include "../support/SlowBoxes.h"
#include "../support/PortWatchClock.h"

#include "hub/windows/RevisionWarning.h"
#include "settings/model/ParamEditorModel.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTimer>

#include <vector>

using namespace boardlink;

namespace {

class LinkFaults : public LinkPtyFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LinkPtyFixture::SetUp());
        link->ComPort1.OnAfterOpen = [this] { ++opens; };
        QObject::connect(link->ComPort1.serial(), &QSerialPort::errorOccurred, link.get(),
                         [this](QSerialPort::SerialPortError e) {
                             readErrors += e == QSerialPort::ReadError || e == QSerialPort::ResourceError;
                         });
    }
    // Packets as the boards send them, cut by the splitter as one read.
    void receive(const QByteArray &bytes) { link->ComDataPacket1.RxBuf(bytes.constData(), int(bytes.size())); }

    platform::ScopedScriptedDialogs dialogs;
    int opens = 0;
    int readErrors = 0;
};

TEST_F(LinkFaults, ALostLineStopsReadingAndReconnectsOnce)
{
    // The far end closes; a new peer appears on the same path.
    sim->Stop();
    ASSERT_TRUE(sim->Start());
    ASSERT_TRUE(waitUntil([&] { return opens > 0; }, 3000)) << "no reconnect; read errors: " << readErrors;
    EXPECT_TRUE(link->ComPort1.Connected());
    EXPECT_FALSE(link->PortFault);
    EXPECT_EQ(env.display, QStringList({"--= Skyvane      =--", "", "[  Reconnecting... ]", "[HW connection lost]"}));
    EXPECT_EQ(env.terminalText.count("Reconnecting comport..."), 1);

    // The new peer hears the link and answers it.
    QByteArray version;
    const auto versions = link->Subscribe({'V'}, [&](FramePayload p) { version = QByteArray(reinterpret_cast<const char *>(p.data), 10); });
    link->SendFrame('v', HelmBoard);
    ASSERT_TRUE(waitUntil([&] { return !version.isEmpty(); }, 2000));
    EXPECT_EQ(version, sim->Helm.version);

    // Until then, no second reconnect and no more reading of the dead line.
    EXPECT_EQ(opens, 1);
    EXPECT_LE(readErrors, 3) << "the port went on reading a dead line";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LinkFaults, ALostLineThatStaysLostIsWatchedForAndReopenedWhenItIsBack)
{
    sim->Stop();
    ASSERT_TRUE(waitUntil([&] { return env.terminalText.count("Reconnecting comport...") == 5 && !link->PortFault; }, 3000))
        << "read errors: " << readErrors;
    EXPECT_FALSE(link->ComPort1.Connected());
    EXPECT_TRUE(link->WatchingPort());
    // Twenty seconds of the program's time without the port: ten looks.
    ASSERT_TRUE(waitUntil([&] { return link->PortWatchLooks >= 20000 / FrameLink::kPortWatchIntervalMs; }, 10000));
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(env.terminalText.count("Reconnecting comport..."), 5);
    EXPECT_EQ(env.display.value(3), "[HW connection lost]");
    EXPECT_EQ(env.hubTimer, std::vector<bool>{false});
    EXPECT_LE(readErrors, 3);

    // Back on the same path: reopened, the hub restarted, no box.
    env.hubVisible = true;
    ASSERT_TRUE(sim->Start());
    ASSERT_TRUE(waitUntil([&] { return opens == 1; }, 5000));
    EXPECT_TRUE(link->ComPort1.Connected());
    EXPECT_FALSE(link->WatchingPort());
    EXPECT_EQ(env.hubTimer, (std::vector<bool>{false, true}));
    EXPECT_EQ(env.hubShows, 1);
    EXPECT_TRUE(dialogs.messages.empty());
    QByteArray version;
    const auto versions = link->Subscribe({'V'}, [&](FramePayload p) { version = QByteArray(reinterpret_cast<const char *>(p.data), 10); });
    link->SendFrame('v', HelmBoard);
    ASSERT_TRUE(waitUntil([&] { return !version.isEmpty(); }, 2000));
}

TEST_F(LinkFaults, ALostPortTheUserClosedIsNotReopened)
{
    sim->Stop();
    ASSERT_TRUE(waitUntil([&] { return link->WatchingPort(); }, 3000));
    env.hubVisible = true;
    link->StopPortWatch();
    EXPECT_FALSE(link->WatchingPort());
    // The hub runs on as with any closed port.
    EXPECT_EQ(env.hubTimer, (std::vector<bool>{false, true}));
    const int looks = link->PortWatchLooks;
    PortWatchClock clock;
    ASSERT_TRUE(clock.Start());
    ASSERT_TRUE(sim->Start());
    ASSERT_TRUE(clock.WaitForAnInterval());
    EXPECT_EQ(link->PortWatchLooks, looks);
    EXPECT_FALSE(link->ComPort1.Connected());
    EXPECT_EQ(opens, 0);
}

TEST_F(LinkFaults, AnAdapterBackUnderAnotherNameIsFoundByItsStableName)
{
    // A by-id folder whose link names the adapter, wherever it appears.
    ASSERT_TRUE(QDir(dir.path()).mkdir("by-id"));
    const QString stable = dir.filePath("by-id/usb-Skyvane_Adapter-if00");
    ASSERT_TRUE(QFile::link(sim->DevicePath(), stable));
    link->StablePortFolder = dir.filePath("by-id");
    link->NotePortOpened();

    sim->Stop();
    ASSERT_TRUE(waitUntil([&] { return link->WatchingPort(); }, 3000));
    auto moved = std::make_unique<sim::SimBoards>(dir.filePath("tty-next"));
    ASSERT_TRUE(moved->Start());
    ASSERT_TRUE(QFile::remove(stable));
    ASSERT_TRUE(QFile::link(moved->DevicePath(), stable));
    ASSERT_TRUE(waitUntil([&] { return opens == 1; }, 5000));
    EXPECT_EQ(link->ComPort1.Port(), stable);
    QByteArray version;
    const auto versions = link->Subscribe({'V'}, [&](FramePayload p) { version = QByteArray(reinterpret_cast<const char *>(p.data), 10); });
    link->SendFrame('v', HelmBoard);
    ASSERT_TRUE(waitUntil([&] { return !version.isEmpty(); }, 2000));
    link->ComPort1.Close();
}

TEST_F(LinkFaults, DetachingTheSplitterDropsWhatItHadCut)
{
    QByteArrayList routed;
    const auto versions = link->Subscribe({'V'}, [&](FramePayload p) { routed << QByteArray(reinterpret_cast<const char *>(p.data), 10); });
    const QByteArray v1 = sim::EncodeFrame('V', HelmBoard, QByteArray(10, '\1'));
    const QByteArray v2 = sim::EncodeFrame('V', HelmBoard, QByteArray(10, '\2'));
    const QByteArray v3 = sim::EncodeFrame('V', HelmBoard, QByteArray(10, '\3'));

    // Two packets cut, a third one begun; then a raw dialogue takes the port.
    receive(v1 + v2 + v3.left(9));
    ASSERT_EQ(link->ComDataPacket1.PendingPackets(), 2);
    link->ComDataPacket1.SetComPort(nullptr);
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_TRUE(routed.isEmpty());
    EXPECT_EQ(link->ComDataPacket1.PendingPackets(), 0);

    // Given back: the rest of the begun packet is no packet.
    link->ComDataPacket1.SetComPort(&link->ComPort1);
    receive(v3.mid(9));
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_TRUE(routed.isEmpty());
    receive(v3);
    ASSERT_TRUE(waitUntil([&] { return !routed.isEmpty(); }, 1000));
    EXPECT_EQ(routed, QByteArrayList({QByteArray(10, '\3')}));
}

TEST_F(LinkFaults, WaitingHandlersNestNoDeeperThanTheSlotsProtect)
{
    platform::SetDelayScale(0.001);
    constexpr int kFrames = 2000;
    // Three letters in turn, each with a handler that waits: the nesting
    // reaches the splitter's ceiling, each route stays within its own.
    const char letters[] = {'V', 'H', 'C'};
    constexpr int kLetters = int(sizeof letters);
    int depth = 0, maxDepth = 0, handled = 0, payloadsChanged = 0, maxPending = 0, maxRouteDepth = 0;
    int routeDepth[kLetters] = {}, lastIndex[kLetters] = {-1, -1, -1};
    std::vector<FrameSubscription> subscriptions;
    for (int l = 0; l < kLetters; ++l) {
        subscriptions.push_back(link->Subscribe({letters[l]}, [&, l](FramePayload p) {
            maxDepth = std::max(maxDepth, ++depth);
            maxRouteDepth = std::max(maxRouteDepth, ++routeDepth[l]);
            maxPending = std::max(maxPending, link->ComDataPacket1.PendingPackets());
            const QByteArray copy(reinterpret_cast<const char *>(p.data), 10);
            lastIndex[l] = std::uint8_t(copy[0]) | std::uint8_t(copy[1]) << 8;
            ++handled;
            platform::Delay(5000);   // the version decoder's wait
            payloadsChanged += QByteArray(reinterpret_cast<const char *>(p.data), 10) != copy;
            --routeDepth[l];
            --depth;
        }));
    }
    QByteArray burst;
    for (int i = 0; i < kFrames; ++i) {
        QByteArray v = sim->Way.version;
        v[0] = char(i & 0xFF);
        v[1] = char(i >> 8);
        burst += sim::EncodeFrame(letters[i % kLetters], WayBoard, v);
    }
    receive(burst);   // one read
    EXPECT_EQ(link->ComDataPacket1.PendingPackets(), kMaxHeldFrames);
    EXPECT_EQ(link->ComDataPacket1.DroppedPackets(), kFrames - kMaxHeldFrames);

    ASSERT_TRUE(waitUntil([&] {
        return link->ComDataPacket1.PendingPackets() == 0 && link->HeldRouteFrames() == 0 && depth == 0;
    }, 20000)) << "handled " << handled;
    EXPECT_EQ(maxDepth, 1 + kMaxNestedFrames);
    EXPECT_EQ(maxRouteDepth, kMaxRouteDepth);
    EXPECT_LE(maxPending, kMaxHeldFrames);
    // The oldest went; of each route the newest frame was handled last.
    EXPECT_LE(handled, kMaxHeldFrames);
    for (int l = 0; l < kLetters; ++l)
        EXPECT_EQ(lastIndex[l], kFrames - 1 - (kFrames - 1 - l) % kLetters) << letters[l];
    EXPECT_EQ(payloadsChanged, 0);
}

TEST_F(LinkFaults, AStreamOfOneLetterLeavesLiveDataFlowingAndFreesTheLinkSoonAfter)
{
    platform::SetDelayScale(0.05);   // the version decoder's 5000 ms wait takes 250 ms
    int versionDepth = 0, maxVersionDepth = 0, waits = 0;
    const auto versions = link->Subscribe({'V'}, [&](FramePayload) {
        maxVersionDepth = std::max(maxVersionDepth, ++versionDepth);
        ++waits;
        platform::Delay(5000);   // waits for the follow-up, as the version decoder does
        --versionDepth;
    });
    int liveData = 0, liveDataDuringWaits = 0;
    QByteArray lastLive;
    const auto live = link->Subscribe({'D'}, [&](FramePayload p) {
        ++liveData;
        liveDataDuringWaits += versionDepth > 0;
        lastLive = QByteArray(reinterpret_cast<const char *>(p.data), p.size);
    });
    link->SendFrame('d', HelmBoard, QByteArray(1, char(2)));   // live data every 20 ms
    ASSERT_TRUE(waitUntil([&] { return liveData > 0; }, 3000));

    // 'V' every 4 ms until live data has gone on through many of the waits.
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stream, &QTimer::timeout, [&] { sim->Send('V', HelmBoard, sim->Helm.version); });
    stream.start(4);
    sim->Helm.analog[0] = 1234;
    const bool flowing = waitUntil([&] { return waits >= 4 && liveDataDuringWaits >= 40; }, 30000);
    stream.stop();
    ASSERT_TRUE(flowing) << "live data during the waits: " << liveDataDuringWaits << ", waits " << waits;
    EXPECT_LE(maxVersionDepth, kMaxRouteDepth);
    // The live record carries the values the board sends now.
    ASSERT_GE(lastLive.size(), 4);
    EXPECT_EQ(std::uint8_t(lastLive[2]) | std::uint8_t(lastLive[3]) << 8, 1234);

    // After the stream: the waits running and one for the newest frame kept,
    // plus a frame or two still on the line; then the link is free.
    const int waitsAtEnd = waits;
    ASSERT_TRUE(waitUntil([&] {
        return versionDepth == 0 && link->HeldRouteFrames() == 0 && link->ComDataPacket1.PendingPackets() == 0;
    }, 10000)) << "depth " << versionDepth;
    EXPECT_LE(waits - waitsAtEnd, kMaxRouteDepth + 1);
    EXPECT_GT(link->ReplacedRouteFrames(), 0);
    const int before = liveData;
    ASSERT_TRUE(waitUntil([&] { return liveData > before + 5; }, 3000));
}

TEST_F(LinkFaults, AStreamOfParameterSetsWaitsForTheMixerOnce)
{
    platform::SetDelayScale(0.05);   // the mixer's six-second wait takes 300 ms
    // The board never answers the mixer request: each wait runs to its end.
    int mixerRequests = 0;
    sim->OnFrame = [&](const sim::SimFrame &f) {
        mixerRequests += f.letter == 'n';
        return f.letter == 'n';
    };
    settings::ParamEditorModel editor(link.get());
    editor.BuildFirstShowLists();
    editor.FillShowLists();
    // Count the nesting around the editor's own handler.
    int depth = 0, maxDepth = 0, handled = 0;
    const auto sets = link->Subscribe({'Q', Sender::HelmBoard}, [&](FramePayload p) {
        maxDepth = std::max(maxDepth, ++depth);
        ++handled;
        editor.OnParamSetRead(p);
        --depth;
    });
    QByteArray set = sim->Helm.paramSets[0];
    set[1] = char(settings::ParamSetRevision);
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stream, &QTimer::timeout, [&] { sim->Send('Q', HelmBoard, set); });
    stream.start(4);
    const bool waited = waitUntil([&] { return handled >= 20; }, 10000);
    stream.stop();
    ASSERT_TRUE(waited) << "handled " << handled;
    ASSERT_TRUE(waitUntil([&] { return depth == 0 && link->HeldRouteFrames() == 0; }, 10000)) << depth;
    EXPECT_LE(maxDepth, kMaxRouteDepth);
    // One wait with its tries, not one per set.
    EXPECT_GE(mixerRequests, 1);
    EXPECT_LE(mixerRequests, settings::ParamEditorModel::kReadMixerTiming.tries);
    EXPECT_EQ(editor.ParamSetBuffer[0], std::uint8_t(set[0]));
}

TEST_F(LinkFaults, ARevisionWarningIsShownOneAtATime)
{
    // Open until the splitter has handed every frame on.
    SlowBoxes boxes([&] { return link->ComDataPacket1.PendingPackets() == 0; });
    platform::SetDialogProvider(&boxes);
    // As the parameter editor refuses a set of another revision.
    int cleared = 0, after = 0;
    const auto sets = link->Subscribe({'Q', Sender::HelmBoard}, [&](FramePayload p) {
        ++cleared;
        if (hub::WarnIncompatibleRevision(nullptr, p[1], 115, {}))
            ++after;
    });
    QByteArray set(179, '\0');
    set[0] = 1;
    set[1] = char(114);   // another revision
    QByteArray burst;
    for (int i = 0; i < 20; ++i)
        burst += sim::EncodeFrame('Q', HelmBoard, set);
    receive(burst);
    // The warning comes once a frame's handler has returned.
    ASSERT_TRUE(waitUntil([&] { return cleared == 20 && !boxes.messages.empty() && boxes.open == 0; }, 5000));
    ASSERT_TRUE(waitForQueuedCalls());
    platform::SetDialogProvider(&dialogs);
    EXPECT_EQ(boxes.maxOpen, 1);
    EXPECT_LT(int(boxes.messages.size()), 20);
    EXPECT_EQ(after, int(boxes.messages.size()));
}

} // namespace
