// The link against simulated boards on a real pseudo-terminal, through the
// real port code.
#include "LinkPtyFixture.h"
#include "../support/AsOrdinaryUser.h"
#include "../support/LaterEvents.h"
#include "../support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/stat.h>

using namespace boardlink;

namespace {

class LinkPty : public LinkPtyFixture {};

// Whether `send` went on to build and write its frame: a frame is followed by
// the event processing that a send without a port chosen leaves out.
template <class Send>
bool BuildsAFrame(Send send)
{
    bool eventsRan = false;
    // Goes with this call, and with it a call not yet run.
    QObject context;
    QTimer::singleShot(0, &context, [&eventsRan] { eventsRan = true; });
    send();
    return eventsRan;
}

TEST_F(LinkPty, WritesFramesAt57600WithTwoStopBits)
{
    EXPECT_EQ(sim->Pty.LineSpeed(), 57600);
    EXPECT_EQ(sim->Pty.StopBits(), 2);
    link->SendFrame('R', 0);
    ASSERT_TRUE(sim->WaitFor('R', 2000));
    EXPECT_EQ(sim->RawLog.toHex(), QByteArray("23615240530d0d0d"));
}

TEST_F(LinkPty, AHandlerThatWaitsReceivesTheNextFrameAndKeepsItsPayload)
{
    QByteArray mixer;
    bool mixerArrived = false;
    QByteArray setBefore, setAfter;
    int depth = 0, maxDepth = 0;
    const auto mixers = link->Subscribe({'N', Sender::OtherBoard}, [&](FramePayload p) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        mixer = QByteArray(reinterpret_cast<const char *>(p.data), 77);
        mixerArrived = true;
        --depth;
    });
    const auto sets = link->Subscribe({'Q', Sender::HelmBoard}, [&](FramePayload p) {
        ++depth;
        setBefore = QByteArray(reinterpret_cast<const char *>(p.data), 179);
        // Ask for the mixer and wait for it inside this handler.
        link->SendFrame('n', HelmBoard);
        platform::DelayUntil(5000, [&] { return mixerArrived; });
        setAfter = QByteArray(reinterpret_cast<const char *>(p.data), 179);
        --depth;
    });
    sim->Helm.mixer[1] = 'M';
    link->SendFrame('q', HelmBoard, QByteArray(1, char(2)));
    QElapsedTimer t;
    t.start();
    while (!mixerArrived && t.elapsed() < 5000)
        letEventsRun(10);
    ASSERT_TRUE(mixerArrived);
    EXPECT_EQ(maxDepth, 2);               // the 'N' handler ran inside the 'Q' handler
    EXPECT_EQ(mixer[1], 'M');
    EXPECT_EQ(setBefore, sim->Helm.paramSets[1]);
    EXPECT_EQ(setAfter, setBefore);       // the outer payload is intact
}

TEST_F(LinkPty, ALostLineReconnectsWhenThePeerComesBack)
{
    sim->Stop();
    // The peer comes back while the link is retrying.
    QTimer::singleShot(60, [&] { ASSERT_TRUE(sim->Start()); });
    link->SendFrame('v', 0);
    EXPECT_FALSE(link->PortFault);
    EXPECT_TRUE(link->ComPort1.Connected());
    EXPECT_EQ(env.display, QStringList({"--= Skyvane      =--", "", "[  Reconnecting... ]", "[HW connection lost]"}));
    EXPECT_TRUE(env.terminalText.contains("\n\rReconnecting comport..."));

    const std::size_t before = sim->Received.size();
    link->SendFrame('v', 0);
    EXPECT_TRUE(sim->WaitFor('v', 2000, before));
}

// A second program on the line would poll the boards beside this one: every
// request twice, half of the answers taken away. Whatever name it opens the
// device by, it is refused while this link has it, and gets it once closed.
TEST_F(LinkPty, TheLineTakesOneProgramByAnyNameOfTheDevice)
{
    const struct {
        const char *name;
        QString path;
    } names[] = {{"the link the link opened", sim->DevicePath()}, {"the device itself", sim->Pty.SlavePath()}};
    for (const auto &n : names) {
        platform::TComPort other;
        other.SetPort(n.path);
        EXPECT_FALSE(other.Open()) << n.name;
        EXPECT_FALSE(other.Connected()) << n.name;
        // Held, not forbidden: no word of the user's groups.
        EXPECT_EQ(other.ErrorString(), "The port is in use by another program") << n.name;
    }
    // This link's frames still reach the boards.
    const std::size_t before = sim->Received.size();
    link->SendFrame('v', 0);
    EXPECT_TRUE(sim->WaitFor('v', 2000, before));

    link->ComPort1.Close();
    for (const auto &n : names) {
        platform::TComPort other;
        other.SetPort(n.path);
        EXPECT_TRUE(other.Open()) << n.name << ": " << other.ErrorString().toStdString();
    }
}

// A device this user may not open asks for the group that may; the line
// itself stays with the link.
TEST_F(LinkPty, ADeviceTheUserMayNotOpenNamesTheGroup)
{
    const QByteArray device = QFile::encodeName(sim->Pty.SlavePath());
    struct stat before {};
    ASSERT_EQ(::stat(device.constData(), &before), 0);
    ASSERT_EQ(::chmod(device.constData(), 0), 0);
    const PieceResult result = RunAsOrdinaryUser([&](QString &why) {
        platform::TComPort other;
        other.SetPort(sim->Pty.SlavePath());
        const bool opened = other.Open();
        why = other.ErrorString();
        return opened;
    });
    ::chmod(device.constData(), before.st_mode & 07777);
    ASSERT_TRUE(result.ran);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.why.contains("add your user to the group 'dialout'")) << result.why.toStdString();
}

TEST_F(LinkPty, GivesUpAfterFiveTriesWithThePortClosed)
{
    sim->Stop();
    link->SendFrame('v', 0);
    EXPECT_FALSE(link->PortFault);
    EXPECT_FALSE(link->ComPort1.Connected());
    EXPECT_EQ(env.terminalText.count("Reconnecting comport..."), 5);
    // The next frame is built but nothing is written.
    EXPECT_TRUE(BuildsAFrame([&] { link->SendFrame('v', 0); }));
    EXPECT_FALSE(link->PortFault);
}

TEST_F(LinkPty, RxOnlyAndNoPortWriteNothing)
{
    link->RawRxCount = 5;
    env.readOnly = true;
    link->SendFrame('v', 0);
    EXPECT_EQ(link->RawRxCount, 0u); // emptied all the same
    env.readOnly = false;
    env.port.clear();
    link->RawRxCount = 5;
    EXPECT_FALSE(BuildsAFrame([&] { link->SendFrame('d', 0); })) << "'d' was not even built";
    EXPECT_EQ(link->RawRxCount, 5u);
    ASSERT_TRUE(sim->Pty.ReadAllWritten());
    EXPECT_TRUE(sim->RawLog.isEmpty());
}

TEST_F(LinkPty, RawBytesCollectOnlyWhileNothingIsBound)
{
    // Bound splitter: bytes go to it, not to the raw buffer.
    sim->SendRaw("abc");
    ASSERT_TRUE(LinkReadAllSent(*link, *sim));
    EXPECT_EQ(link->RawRxCount, 0u);

    link->ComDataPacket1.SetComPort(nullptr);
    sim->SendRaw("abc");
    link->WaitRawBytes(3, 20);
    sim->SendRaw(QByteArray("d\0fg", 4));
    link->WaitRawBytes(7, 20);
    EXPECT_EQ(link->RawRxCount, 7u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(link->RawRxBuffer), 8), QByteArray("abcd\0fg\0", 8));

    // No answer: the wait ends after its tries.
    link->ClearRawRx();
    QElapsedTimer t;
    t.start();
    link->WaitRawBytes(2, 3);
    EXPECT_EQ(link->RawRxCount, 0u);
    EXPECT_GE(t.elapsed(), 3 * 200 * 0.05 - 5);

    // Enough bytes already: no pause at all, not one event processed.
    link->RawRxCount = 2;
    LaterEvents later;
    later.Start();
    link->WaitRawBytes(2, 20);
    link->WaitRawBytes(0, 20);
    EXPECT_EQ(later.Stop(), 0);
}

TEST_F(LinkPty, FramesAreTheSameHoweverTheirBytesArrive)
{
    auto record = [](int size, int seed) {
        QByteArray r(size, '\0');
        for (int i = 0; i < size; ++i)
            r[i] = char(i * 37 + seed);
        return r;
    };
    const QByteArray live = record(66, 1), large = record(1122, 2), display = record(80, 3);
    // Noise in front, between and behind; text too long for a packet, with
    // a frame right behind the point where the splitter gives it up.
    const QByteArray stream = "\r\r~junk" + sim::EncodeFrame('D', HelmBoard, live) + "\x01\xff\r"
                              + sim::EncodeFrame('D', WayBoard, large) + "#" + QByteArray(2048, 'x')
                              + sim::EncodeFrame('H', HelmBoard, display) + "#bH=";
    // (Payloads decode in groups of three bytes: the display text gets one zero.)
    const QByteArrayList expected{"D" + live, "D" + large, "H" + display + '\0'};

    QByteArrayList got;
    const auto data = link->Subscribe({'D'}, [&](FramePayload p) { got << "D" + QByteArray(reinterpret_cast<const char *>(p.data), p.size); });
    const auto text = link->Subscribe({'H'}, [&](FramePayload p) { got << "H" + QByteArray(reinterpret_cast<const char *>(p.data), p.size); });
    for (int piece : {1, 7, int(stream.size())}) {
        got.clear();
        link->ComDataPacket1.ResetBuffer();
        for (int at = 0; at < stream.size(); at += piece) {
            link->ComDataPacket1.RxBuf(stream.constData() + at, int(std::min<qsizetype>(piece, stream.size() - at)));
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(waitUntil([&] { return got.size() >= expected.size(); }, 5000)) << "read by " << piece;
        EXPECT_EQ(got, expected) << "read by " << piece;
    }
    // And written by the boards' side of a pseudo-terminal, read by the port.
    got.clear();
    link->ComDataPacket1.ResetBuffer();
    sim->SendRaw(stream);
    ASSERT_TRUE(waitUntil([&] { return got.size() >= expected.size(); }, 5000));
    EXPECT_EQ(got, expected);
}

TEST_F(LinkPty, RawWaitsEndAsSoonAsTheBytesAreThere)
{
    link->ComDataPacket1.SetComPort(nullptr);
    // One pause takes 20 s here; the answer comes at once, and the wait ends
    // within a few passes of the event loop once its bytes are in.
    platform::SetDelayScale(100);
    LaterEvents later;
    later.Start([&] { sim->SendRaw("Y\x01\x02"); }, [&] { return link->RawRxCount >= 3; });
    link->WaitRawBytes(3, 1);
    EXPECT_LT(later.Stop(), LaterEvents::kEnd) << "the wait ran on after its bytes came";
    EXPECT_EQ(link->RawRxCount, 3u);
}

TEST(BaudRateValue, MapsTheSpeedSettings)
{
    using platform::BaudRate;
    EXPECT_EQ(BaudRateValue(int(BaudRate::br57600)), 57600);
    EXPECT_EQ(BaudRateValue(int(BaudRate::brCustom)), 500000);
    EXPECT_EQ(BaudRateValue(int(BaudRate::br56000)), 0);
    EXPECT_EQ(BaudRateValue(int(BaudRate::br128000)), 0);
    EXPECT_EQ(BaudRateValue(int(BaudRate::br256000)), 256000);
    EXPECT_EQ(BaudRateValue(-1), 0);
    EXPECT_EQ(BaudRateValue(99), 0);
}

} // namespace
