// The GPS monitor against the simulated u-blox receiver behind the WayBoard's
// pass-through on a pseudo-terminal: the receiver's UBX messages reach the
// table, the clock, the bars, LEDs and numbers and the deviation map through
// the real port; the monitor polls the version and ends the pass-through when
// it closes.
#include "../support/Contrast.h"
#include "../support/PrivateUserFolders.h"
#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"

#include "SimPassThrough.h"
#include "SimUbx.h"

#include "navigation/model/NavNeeds.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UGPS.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/LedMatrix.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <optional>

using sim::SimUbxReceiver;

namespace {

const QByteArray kEscape = QByteArray::fromHex("1b1b55aa00");
const QByteArray kSvInfoOff = QByteArray::fromHex("b562060106000130000000003e6b");
const QByteArray kPoll = QByteArray::fromHex("b5620a0400000e34");
// A message none of the monitor's splitters takes (NAV-STATUS): its sync pair
// ends the packet before it, as the receiver's next message would.
const QByteArray kNext = sim::UbxMessage(0x01, 0x03, QByteArray(16, '\0'));

QColor digitsOf(const QLabel *n) { return n->palette().color(QPalette::WindowText); }
int numberOf(const QLabel *n) { return n->text().toInt(); }

// A status colour as the digits show it: the same hue (a grey stays grey),
// light enough to read on black.
void ExpectReadableForm(const QColor &shown, const QColor &status)
{
    EXPECT_GE(Contrast(shown, Qt::black), 7.0) << shown.name().toStdString() << " for " << status.name().toStdString();
    EXPECT_EQ(shown.hsvHue() < 0, status.hsvHue() < 0) << shown.name().toStdString();
    if (status.hsvHue() >= 0) {
        EXPECT_LE(std::abs(shown.hsvHue() - status.hsvHue()), 8) << shown.name().toStdString() << " for "
                                                                 << status.name().toStdString();
    }
}

class GpsMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        nav::Needs().Link = [this] { return link.get(); };
        nav::Needs().SetHubPollTimer = [this](bool on) { hubTimer.push_back(on); };
        nav::Needs().ShowDevMap = [this] { devMap->show(); };
        nav::Needs().HideDevMap = [this] { devMap->hide(); };
        link = std::make_unique<boardlink::FrameLink>(&env);
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, env.port));
        pass = std::make_unique<sim::SimPassThrough>(*sim);
        pass->SetReached(sim::SimPassThrough::Target::Gps);
        receiver = std::make_unique<SimUbxReceiver>(*sim, *pass);
        receiver->Sending = false;
        devMap = std::make_unique<TFDevMap>();
        FDevMap = devMap.get();
        w = std::make_unique<TFGPS>();
    }
    void TearDown() override
    {
        w.reset();
        FDevMap = nullptr;
        devMap.reset();
        receiver.reset();
        pass.reset();
        link.reset();
        sim.reset();
        userFolders.reset();
    }

    void send(const QByteArray &message) { sim->SendRaw(message + kNext); }
    QString info(TFGPS::InfoRow row) const { return w->Info(row); }
    // Sends a NAV-SOL and waits until the monitor counted it.
    ::testing::AssertionResult navSol(std::uint32_t iTOW, int fix, int flags, int numSV)
    {
        const QString next = QString::number(w->NavSolCount);
        send(SimUbxReceiver::NavSol(iTOW, std::uint8_t(fix), std::uint8_t(flags), std::uint8_t(numSV)));
        if (!waitUntil([&] { return info(TFGPS::RowDataCount) == next; }))
            return ::testing::AssertionFailure() << "NAV-SOL " << next.toStdString() << " not shown";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult svInfo(const std::vector<SimUbxReceiver::Channel> &channels, int numCh = -1)
    {
        const int shown = numCh < 0 ? int(channels.size()) : numCh;
        // The table may show that count already: a marker in column 31 shows the new message.
        w->SVInfo->SetBar(31, 50);
        send(SimUbxReceiver::NavSvInfo(channels, numCh));
        if (!waitUntil([&] { return info(TFGPS::RowChannels) == QString::number(shown) && w->SVInfo->Bar(31) != 50; }))
            return ::testing::AssertionFailure() << "NAV-SVINFO with " << shown << " channels not shown";
        return ::testing::AssertionSuccess();
    }
    QByteArray bytesSince(qsizetype from) const { return sim->TimedBytesSoFar().mid(from); }
    static QByteArray withoutPolls(QByteArray bytes) { return bytes.replace(kPoll, QByteArray()); }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    FakeLinkEnvironment env;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<sim::SimPassThrough> pass;
    std::unique_ptr<SimUbxReceiver> receiver;
    std::unique_ptr<boardlink::FrameLink> link;
    std::unique_ptr<TFDevMap> devMap;
    std::unique_ptr<TFGPS> w;
    std::vector<bool> hubTimer;
};

TEST_F(GpsMonitor, ShowingStopsTheHubAndBuildsTheColumnsOnce)
{
    w->show();
    EXPECT_EQ(hubTimer, std::vector<bool>{false});
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->SatInfo->item(TFGPS::RowSwVersion, 0)->text(), "SW-Version");
    ASSERT_NE(w->SignalNumbers[31], nullptr);
    const QLabel *first = w->SignalNumbers[0];
    // Each signal number within its bar's column, a pixel apart from the
    // next; the three-digit ids of neighbouring columns in two rows.
    EXPECT_EQ(first->geometry(), QRect(0, 205, 17, 12));
    EXPECT_EQ(w->SatelliteIds[1]->geometry(), QRect(15, 229, 25, 12));
    EXPECT_EQ(w->SatelliteIds[2]->geometry(), QRect(33, 217, 25, 12));
    EXPECT_EQ(w->SystemFlags[2]->geometry(), QRect(38, 3, 18, 12));
    EXPECT_EQ(w->ComDataPacket_NAVSOL.Packets.ComPort(), &link->ComPort1);
    const auto labels = w->findChildren<QLabel *>().size();
    w->close();
    w->show();
    EXPECT_EQ(w->SignalNumbers[0], first);
    EXPECT_EQ(w->findChildren<QLabel *>().size(), labels);
}

// NAV-SOL: the first message counts 0; a message with a wrong checksum is
// not counted; the clock is UTC, 18 s behind GPS time, and stands at zero
// without both time flags.
TEST_F(GpsMonitor, NavSolShowsCountSatellitesFixAndUtcClock)
{
    w->show();
    ASSERT_TRUE(navSol(5000, 3, 0x0C, 7));
    EXPECT_EQ(info(TFGPS::RowDataCount), "0");
    EXPECT_EQ(info(TFGPS::RowSatellites), "7");
    EXPECT_EQ(info(TFGPS::RowFixMode), "3D-Fix");
    EXPECT_EQ(w->GpsTime, QTime(23, 59, 47));

    QByteArray wrong = SimUbxReceiver::NavSol(6000, 2, 0x0C, 8);
    wrong[wrong.size() - 1] = char(wrong[wrong.size() - 1] ^ 0x01);
    send(wrong);
    ASSERT_TRUE(navSol(5000, 2, 0x04, 5));
    EXPECT_EQ(info(TFGPS::RowDataCount), "1");
    EXPECT_EQ(info(TFGPS::RowSatellites), "5");
    EXPECT_EQ(w->GpsTime, QTime(0, 0, 0));

    struct Case {
        int fix, flags;
        const char *text;
    } cases[] = {{0, 0x0C, "no Fix!"}, {2, 0x0C, "2D-Fix"}, {3, 0x0E, "3D-Fix+D"},
                 {1, 0x0C, ""},        {5, 0x0C, ""},       {1, 0x0E, "+D"}, {5, 0x02, "+D"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(navSol(100000, c.fix, c.flags, 4));
        EXPECT_EQ(info(TFGPS::RowFixMode), QString::fromLatin1(c.text)) << c.fix;
    }
    EXPECT_EQ(info(TFGPS::RowDataCount), "8");
}

TEST_F(GpsMonitor, SatellitesReachBarsLedsNumbersAndTheDeviationMap)
{
    w->show();
    const std::vector<SimUbxReceiver::Channel> sky = receiver->Channels;
    ASSERT_GE(sky.size(), 12u);
    ASSERT_TRUE(svInfo(sky));
    for (std::size_t i = 0; i < sky.size(); ++i) {
        const SimUbxReceiver::Channel &c = sky[i];
        nav::SvChannel ch;
        ch.svid = c.svid;
        ch.flags = c.flags;
        ch.quality = c.quality;
        ch.cno = c.cno;
        const nav::SatelliteLook look = nav::LookOf(ch, [](const QString &t) { return t; });
        const int col = int(i);
        SCOPED_TRACE(c.svid);
        EXPECT_EQ(w->SVInfo->Bar(col), c.cno);
        EXPECT_EQ(numberOf(w->SignalNumbers[i]), c.cno);
        EXPECT_EQ(numberOf(w->SatelliteIds[i]), c.svid);
        EXPECT_EQ(w->SV_Leds->Cell(col), bool(c.flags & 1));
        ExpectReadableForm(digitsOf(w->SatelliteIds[i]), look.color);
        ExpectReadableForm(digitsOf(w->SignalNumbers[i]), look.signalColor);
        EXPECT_EQ(w->SystemFlags[i]->pixmap().isNull(), look.flagIndex < 0);
        EXPECT_EQ(devMap->Sky().HintOf(c.svid), look.hint);
    }
    EXPECT_EQ(w->SVInfo->Bar(int(sky.size())), 0);

    // Fewer channels: the columns above reset, keeping colours and flags.
    const QColor kept = digitsOf(w->SatelliteIds[6]);
    ASSERT_FALSE(w->SystemFlags[6]->pixmap().isNull());
    ASSERT_TRUE(w->SV_Leds->Cell(6));
    ASSERT_TRUE(svInfo({sky.begin(), sky.begin() + 3}));
    EXPECT_FALSE(w->SV_Leds->Cell(6));
    EXPECT_EQ(w->SVInfo->Bar(6), 0);
    EXPECT_EQ(numberOf(w->SignalNumbers[6]), 0);
    EXPECT_EQ(numberOf(w->SatelliteIds[6]), 0);
    EXPECT_EQ(digitsOf(w->SatelliteIds[6]), kept);
    EXPECT_FALSE(w->SystemFlags[6]->pixmap().isNull());

    // More than 32: the first 32 are shown.
    std::vector<SimUbxReceiver::Channel> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({std::uint8_t(i + 1), 0x01, 7, std::uint8_t(10 + i), 30, std::int16_t(i * 9)});
    ASSERT_TRUE(svInfo(many));
    EXPECT_EQ(info(TFGPS::RowChannels), "40");
    EXPECT_EQ(w->SVInfo->Bar(31), 41);
    EXPECT_EQ(numberOf(w->SatelliteIds[31]), 32);
    EXPECT_GE(devMap->Sky().IndexOf(32), 0);
    EXPECT_LT(devMap->Sky().IndexOf(33), 0);

    // numCh 20 in a message holding two blocks: nothing past the message is read.
    ASSERT_TRUE(svInfo({sky[0], sky[1]}, 20));
    EXPECT_EQ(info(TFGPS::RowChannels), "20");
    EXPECT_EQ(w->SVInfo->Bar(1), sky[1].cno);
    for (int col = 2; col < 32; ++col) {
        EXPECT_EQ(w->SVInfo->Bar(col), 0) << col;
        EXPECT_FALSE(w->SV_Leds->Cell(col)) << col;
        EXPECT_EQ(numberOf(w->SignalNumbers[size_t(col)]), 0) << col;
    }
}

// The numbers under the bars read as the rest of the window does: digits as
// tall as the window's font draws them, whole in their places, in a colour
// that stands out from the black.
TEST_F(GpsMonitor, NumbersUnderTheBarsReadLikeTheRestOfTheWindow)
{
    w->show();
    const std::vector<SimUbxReceiver::Channel> sky = receiver->Channels;
    ASSERT_TRUE(svInfo(sky));
    const int digitHeight = QFontMetrics(w->font()).tightBoundingRect(QStringLiteral("0123456789")).height();
    for (std::size_t i = 0; i < sky.size(); ++i) {
        for (const QWidget *number : {static_cast<QWidget *>(w->SignalNumbers[i]), static_cast<QWidget *>(w->SatelliteIds[i])}) {
            SCOPED_TRACE(QStringLiteral("column %1, %2").arg(i).arg(number == w->SignalNumbers[i] ? "signal" : "id").toStdString());
            const QImage drawn = w->grab(number->geometry()).toImage();
            QRect ink;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (QColor(drawn.pixel(x, y)).lightness() > 40)
                        ink |= QRect(x, y, 1, 1);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_GE(ink.height(), digitHeight - 1);
            EXPECT_GT(ink.left(), 0);
            EXPECT_LT(ink.right(), drawn.width() - 1);
            EXPECT_GE(DrawnTextContrast(drawn), 4.5);
        }
    }
}

// A sync pair inside a payload cuts the message short, which then fails its
// checksum; a packet longer than the working copy is dropped.
TEST_F(GpsMonitor, CutAndOversizedPacketsAreDropped)
{
    w->show();
    ASSERT_TRUE(navSol(5000, 3, 0x0C, 7));
    QByteArray payload = SimUbxReceiver::NavSol(5000, 3, 0x0C, 7).mid(6, 52);
    payload[20] = char(0xB5);
    payload[21] = char(0x62);
    send(sim::UbxMessage(0x01, 0x06, payload));
    ASSERT_TRUE(navSol(5000, 3, 0x0C, 6));
    EXPECT_EQ(info(TFGPS::RowDataCount), "1");

    std::vector<SimUbxReceiver::Channel> oversized(99, {77, 0x01, 7, 44, 10, 10});
    const QByteArray big = SimUbxReceiver::NavSvInfo(oversized);
    ASSERT_EQ(big.size() + 2, 1206);
    send(big);
    ASSERT_TRUE(svInfo({{5, 0x01, 7, 33, 40, 40}}));
    EXPECT_LT(devMap->Sky().IndexOf(77), 0);
    EXPECT_EQ(w->SVInfo->Bar(1), 0);
}

TEST_F(GpsMonitor, PositionsReachTheDeviationMap)
{
    w->show();
    send(SimUbxReceiver::NavPosLlh(11.4041, 47.2692));
    ASSERT_TRUE(waitUntil([&] { return !devMap->Track().Points().empty(); }));
    EXPECT_DOUBLE_EQ(devMap->Track().RefLat, 47.2692);
}

// The version is polled every tick until the receiver's answer fills "SW-Version".
TEST_F(GpsMonitor, VersionIsPolledOnlyWhileUnknown)
{
    w->Timer1->setInterval(50);
    const qsizetype from = sim->TimedBytesSoFar().size();
    w->show();
    ASSERT_TRUE(waitUntil([&] { return info(TFGPS::RowSwVersion) == "7.03"; }));
    EXPECT_EQ(info(TFGPS::RowHwVersion), "00040007");
    EXPECT_GE(receiver->MonVerPolls, 1);
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    const int polls = int(bytesSince(from).count(kPoll));
    // Three more ticks of the monitor, each of which would poll.
    int ticks = 0;
    const QMetaObject::Connection counting = QObject::connect(w->Timer1, &QTimer::timeout, [&] { ++ticks; });
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
    QObject::disconnect(counting);
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(int(bytesSince(from).count(kPoll)), polls);
    EXPECT_GE(polls, 1);
}

// Exit, the close box and Esc: NAV-SVINFO off, 250 ms, the escape, 250 ms,
// the escape again, once however often the user closes meanwhile; the hub's
// poll runs again and the WayBoard is back.
TEST_F(GpsMonitor, ClosingSwitchesTheReceiverOffAndEndsThePassThrough)
{
    const std::function<void()> closers[] = {
        [&] {
            QTest::mouseClick(w->VrDemoButton1, Qt::LeftButton);
            waitUntil([&] { return !w->isVisible(); });
        },
        [&] {
            // The close box and Esc again during the waits: the same close.
            QTimer::singleShot(100, w.get(), [&] {
                w->close();
                QTest::keyClick(w.get(), Qt::Key_Escape);
            });
            w->close();
        },
        [&] { QTest::keyClick(w.get(), Qt::Key_Escape); },
    };
    for (const auto &closeIt : closers) {
        pass->SetReached(sim::SimPassThrough::Target::Gps);
        hubTimer.clear();
        w->show();
        w->BDevMapClick();
        const qsizetype from = sim->TimedBytesSoFar().size();
        QElapsedTimer closing;
        closing.start();
        closeIt();
        EXPECT_FALSE(w->isVisible());
        // The window goes only after its three waits.
        EXPECT_GE(closing.elapsed(), 600);
        ASSERT_TRUE(BoardsReadAllWritten(*sim));
        const QByteArray sent = bytesSince(from);
        const qsizetype off = sent.indexOf(kSvInfoOff);
        ASSERT_GE(off, 0);
        EXPECT_EQ(withoutPolls(sent.mid(off)), kSvInfoOff + kEscape + kEscape);
        const qsizetype esc1 = from + sent.indexOf(kEscape, off);
        const qsizetype esc2 = from + sent.lastIndexOf(kEscape);
        // The simulator stamps bytes as it reads them, and on a busy machine an
        // early byte may be read late: the lower bounds take half of each pause.
        EXPECT_GE(sim->ArrivalMs(esc1) - sim->ArrivalMs(from + off), 125);
        EXPECT_GE(sim->ArrivalMs(esc2) - sim->ArrivalMs(esc1), 125);
        EXPECT_EQ(pass->Reached(), sim::SimPassThrough::Target::WayBoard);
        EXPECT_EQ(hubTimer.back(), true);
        EXPECT_EQ(w->ComDataPacket_SVINFO.Packets.ComPort(), nullptr);
        EXPECT_FALSE(w->Timer1->isActive());
        EXPECT_FALSE(devMap->isVisible());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

// "Exit" with Alt held leaves the receiver reachable: nothing is written and
// the experts' message says so; a later close box does the same.
TEST_F(GpsMonitor, AltExitKeepsThePassThrough)
{
    w->show();
    const qsizetype from = sim->TimedBytesSoFar().size();
    QTest::mouseClick(w->VrDemoButton1, Qt::LeftButton, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Information");
    EXPECT_TRUE(dialogs.messages[0].text.contains("This option is only for EXPERTS !"));
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Ublox module and WayBoard are still in gps debug mode. \n\r"));
    w->show();
    w->close();
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(withoutPolls(bytesSince(from)).isEmpty());
    EXPECT_EQ(pass->Reached(), sim::SimPassThrough::Target::Gps);
    EXPECT_EQ(hubTimer.back(), true);
}

// The line lost while the monitor is shown: one clear message, the window
// goes on working and closes cleanly.
TEST_F(GpsMonitor, LostLineGivesOneMessageAndTheWindowStaysUsable)
{
    platform::SetDelayScale(0.1);
    w->Timer1->setInterval(30);
    w->show();
    ASSERT_TRUE(navSol(5000, 3, 0x0C, 7));
    sim->Stop();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_TRUE(dialogs.messages[0].text.contains("lost"));
    // The link's tries to reconnect end in the watch for the port.
    ASSERT_TRUE(waitUntil([&] { return link->WatchingPort(); }));
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(info(TFGPS::RowSatellites), "7");
    EXPECT_FALSE(hubTimer.back());
    QTest::mouseClick(w->BDevMap, Qt::LeftButton);
    EXPECT_TRUE(devMap->isVisible());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(devMap->isVisible());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

} // namespace
