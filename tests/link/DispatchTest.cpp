#include "link/protocol/FrameLink.h"

#include "platform/Dialogs.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace boardlink;

namespace {

QByteArray packetOf(char letter, std::uint8_t address, const QByteArray &payload)
{
    const QByteArray frame = BuildFrame(letter, address, payload);
    return frame.mid(1, frame.size() - 4);
}

// Registers a recording handler on every row: the log shows which handler
// ran, with the payload's first byte, and where the no-data counter was reset.
struct Recorder {
    QStringList log;
    bool scopeRunning = false, consoleVisible = true, navExists = true, awaitingVersion = false;

    FrameHandler rec(const char *name)
    {
        return [this, name](FramePayload p) {
            log << QString("%1:%2").arg(name).arg(p.size > 0 ? int(p[0]) : -1);
        };
    }

    void install(FrameLink &l)
    {
        FrameHandlers &h = l.Handlers;
        h.ResetNoDataTicks = [this] { log << "reset"; };
        h.ScopeRunning = [this] { return scopeRunning; };
        h.UpdateScopeAxis = [this] { log << "UpdateScopeAxis"; };
        h.ShowDebugData = rec("ShowDebugData");
        h.ShowAnalogLabel = [this](std::uint8_t i, FramePayload rest) {
            log << QString("ShowAnalogLabel:%1:%2").arg(i).arg(rest.size > 0 ? int(rest[0]) : -1);
        };
        h.Show3DData = rec("Show3DData");
        h.DebugConsoleVisible = [this] { return consoleVisible; };
        h.ShowDebugConsole = [this] { log << "ShowDebugConsole"; };
        h.AddDebugText = [this](FramePayload, std::uint8_t a) { log << QString("AddDebugText@%1").arg(a); };
        h.OnWaypointReceived = rec("OnWaypointReceived");
        h.OnWaypointAck = rec("OnWaypointAck");
        h.SBHandleWriteReply = rec("SBHandleWriteReply");
        h.SBHandleReadReply = rec("SBHandleReadReply");
        h.HandleSaveReply = rec("HandleSaveReply");
        h.HandleFileReply = rec("HandleFileReply");
        h.HandleTempReply = rec("HandleTempReply");
        h.OnParameterReply = rec("OnParameterReply");
        h.ShowDisplayText = rec("ShowDisplayText");
        h.HandleMenuInfo = rec("HandleMenuInfo");
        h.HandleMenuDisplay = rec("HandleMenuDisplay");
        h.HandleMenuCount = rec("HandleMenuCount");
        h.OnMixerReceived = rec("OnMixerReceived");
        h.DecodeMotorStatus = rec("DecodeMotorStatus");
        h.OnMixerWritten = rec("OnMixerWritten");
        h.OnChannelsReceived = rec("OnChannelsReceived");
        h.NavExists = [this] { return navExists; };
        h.DecodeOsdData = rec("DecodeOsdData");
        h.StatusAwaitingVersion = [this] { return awaitingVersion; };
        h.HandleVersionReply = [this](FramePayload, std::uint8_t a) { log << QString("HandleVersionReply@%1").arg(a); };
        h.ShowVersionInfo = rec("ShowVersionInfo");
        h.OnParamSetWritten = rec("OnParamSetWritten");
        h.OnParamSetAccepted = rec("OnParamSetAccepted");
        h.ClearParamSetValid = [this] { log << "ClearParamSetValid"; };
        h.AfterRevisionWarning = [this] { log << "AfterRevisionWarning"; };
    }
};

struct Row {
    char letter;
    std::uint8_t address;
    QByteArray payload;
    QStringList expected;
};

} // namespace

TEST(Dispatch, EveryRowCallsItsHandlerWithItsCounterRule)
{
    const QByteArray p7(1, char(7)), pFF(1, char(0xFF));
    const Row rows[] = {
        {'D', 1, p7, {"ShowDebugData:7", "reset"}},
        {'A', 1, QByteArray("\x05" "Name"), {"reset", "ShowAnalogLabel:5:78", "reset"}},
        {'C', 1, p7, {"Show3DData:7", "reset"}},
        {'0', 2, p7, {"AddDebugText@2", "reset"}},
        {'X', 2, p7, {"OnWaypointReceived:7", "reset"}},
        {'W', 2, p7, {"OnWaypointAck:7", "reset"}},
        {'W', 5, p7, {"SBHandleWriteReply:7", "reset"}},
        {'I', 2, p7, {"HandleSaveReply:7", "reset"}},
        {'I', 1, p7, {"reset"}},
        {'F', 2, p7, {"reset", "HandleFileReply:7", "reset"}},
        {'U', 5, p7, {"reset", "SBHandleReadReply:7"}},
        {'J', 2, pFF, {"reset", "HandleTempReply:255"}},
        {'J', 1, pFF, {"reset", "HandleTempReply:255"}},
        {'J', 2, p7, {"reset", "OnParameterReply:7"}},
        {'H', 1, p7, {"ShowDisplayText:7", "reset"}},
        {'N', 2, QByteArray("\x00\x09", 2), {"reset", "HandleMenuInfo:9"}},
        {'N', 2, QByteArray("\x01\x09", 2), {"reset", "HandleMenuDisplay:9"}},
        {'N', 2, QByteArray("\x02\x09", 2), {"reset", "HandleMenuCount:9"}},
        {'N', 2, QByteArray("\x03\x09", 2), {"reset"}},
        {'N', 1, p7, {"reset", "OnMixerReceived:7"}},
        {'K', 1, p7, {"reset", "DecodeMotorStatus:7"}},
        {'M', 2, p7, {"reset"}},
        {'M', 1, p7, {"reset", "OnMixerWritten:7"}},
        {'P', 1, p7, {"OnChannelsReceived:7", "reset"}},
        {'O', 2, p7, {"reset", "DecodeOsdData:7"}},
        {'O', 1, p7, {"reset"}},
        {'V', 3, p7, {"reset", "ShowVersionInfo:7"}},
        {'S', 1, p7, {"OnParamSetWritten:7", "reset"}},
        {'Q', 1, QByteArray("\x02\x73", 2), {"reset", "OnParamSetAccepted:2"}},
        {'Q', 0, QByteArray("\x02\x73", 2), {}},
        {'Z', 1, p7, {}},
    };
    for (const Row &r : rows) {
        FrameLink l;
        Recorder rec;
        rec.install(l);
        l.ComDataPacket1Packet(packetOf(r.letter, r.address, r.payload));
        EXPECT_EQ(rec.log, r.expected) << r.letter << " from " << int(r.address);
    }
}

TEST(Dispatch, ConditionsOfTheRows)
{
    FrameLink l;
    Recorder rec;
    rec.install(l);

    rec.scopeRunning = true;
    l.ComDataPacket1Packet(packetOf('D', 3, QByteArray(1, '\x01')));
    EXPECT_EQ(rec.log, QStringList({"UpdateScopeAxis", "ShowDebugData:1", "reset"}));
    EXPECT_EQ(l.LastFrameAddress, 3);

    rec.log.clear();
    rec.consoleVisible = false;
    l.ComDataPacket1Packet(packetOf('0', 1, "x"));
    EXPECT_EQ(rec.log, QStringList({"ShowDebugConsole", "AddDebugText@1", "reset"}));

    rec.log.clear();
    rec.navExists = false;
    l.ComDataPacket1Packet(packetOf('O', 2, "x"));
    EXPECT_EQ(rec.log, QStringList({"reset"}));

    // 'V' while the status window waits goes there only, with the address.
    rec.log.clear();
    rec.awaitingVersion = true;
    l.ComDataPacket1Packet(packetOf('V', 2, "x"));
    EXPECT_EQ(rec.log, QStringList({"reset", "HandleVersionReply@2"}));
    EXPECT_EQ(l.LastFrameAddress, 2);

    l.ComDataPacket1Packet(packetOf('A', 4, "\x01" "abc"));
    EXPECT_EQ(l.LastLabelAddress, 4);
    EXPECT_EQ(l.LastFrameAddress, 4);
}

TEST(Dispatch, SlotsRotateAndBadPacketsLeaveThemAlone)
{
    FrameLink l;
    QList<const std::uint8_t *> seen;
    l.Handlers.ShowDebugData = [&](FramePayload p) { seen << p.data; };
    QList<int> slotSeq;
    for (int i = 0; i < 6; ++i) {
        l.ComDataPacket1Packet(packetOf('D', 1, QByteArray(1, char(i))));
        slotSeq << l.ReceiveSlotIndex;
    }
    EXPECT_EQ(slotSeq, QList<int>({1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(seen[0], seen[5]);   // the sixth overwrites the first
    EXPECT_EQ(*seen[0], 5);

    // An unknown letter still moves the slot; a bad packet does not.
    l.ComDataPacket1Packet(packetOf('Z', 1, "x"));
    EXPECT_EQ(l.ReceiveSlotIndex, 2);
    QByteArray bad = packetOf('D', 1, "x");
    bad[2] = char(bad[2] + 1);
    l.ComDataPacket1Packet(bad);
    EXPECT_EQ(l.ReceiveSlotIndex, 2);
}

TEST(Dispatch, AWaitingHandlersPayloadOutlastsTheFramesItsWaitLetsIn)
{
    // Each handler's wait lets a frame in, nested one deeper while the slots
    // last, and another after that one returned: the fifth handler returns
    // while four wait, and the next frame must not take a waiting one's slot.
    FrameLink l;
    int next = 0, depth = 0, maxDepth = 0, handled = 0, changed = 0;
    auto deliverNext = [&] { l.ComDataPacket1Packet(packetOf('D', 1, QByteArray(40, char(next++)))); };
    l.Handlers.ShowDebugData = [&](FramePayload p) {
        const QByteArray before(reinterpret_cast<const char *>(p.data), p.size);
        maxDepth = std::max(maxDepth, ++depth);
        ++handled;
        if (depth < kReceiveSlots) {
            deliverNext();
            deliverNext();
        }
        changed += QByteArray(reinterpret_cast<const char *>(p.data), p.size) != before;
        --depth;
    };
    deliverNext();
    EXPECT_EQ(maxDepth, kReceiveSlots);
    EXPECT_EQ(handled, 31);
    EXPECT_EQ(changed, 0);
}

TEST(Dispatch, ShortPayloadsPassTheirDecodedLength)
{
    FrameLink l;
    int size = -1;
    l.Handlers.ShowDebugData = [&](FramePayload p) { size = p.size; };
    l.ComDataPacket1Packet(packetOf('D', 1, "ab"));
    EXPECT_EQ(size, 3); // two bytes and the zero fill of their group
    l.ComDataPacket1Packet(packetOf('D', 1, {}));
    EXPECT_EQ(size, 0);
}

TEST(Dispatch, ParameterSetOfAnotherRevisionIsRefusedWithAWarning)
{
    platform::ScopedScriptedDialogs dialogs;
    struct Env : LinkEnvironment {
        int stops = 0;
        void StopAutoUpdateTimer() override { ++stops; }
    } env;
    FrameLink l(&env);
    Recorder rec;
    rec.install(l);
    l.ComDataPacket1Packet(packetOf('Q', 1, QByteArray("\x03\x72", 2)));
    EXPECT_EQ(rec.log, QStringList({"reset", "ClearParamSetValid", "AfterRevisionWarning"}));
    EXPECT_EQ(env.stops, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "WARNING");
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Helm-Board is NOT compatible to this Skyvane-Tool ! (HB:114, PC:115)"));
}
