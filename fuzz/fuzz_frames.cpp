// Received bytes as a board's stream reaches the port: the packet splitter cuts
// them, the frame receiver checks and decodes the packets and dispatches them
// through every row of its table into the hub's and the map window's record
// decoders.
//
// Input: byte 0 holds the conditions of the rows (bit 0 scope running, 1 debug
// console visible, 2 map window exists, 3 status window awaits a version, 4
// GSM link mode, 5 the parameter set's revision differs), byte 1 the size of
// each read from the port (0: everything in one read); the rest is the stream.

#include "FuzzSupport.h"

#include "hub/model/BoardVersions.h"
#include "hub/model/LiveData.h"
#include "link/protocol/FrameLink.h"
#include "navigation/model/OsdDisplay.h"
#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>

#include <cstring>

using boardlink::FrameLink;
using boardlink::FramePayload;

namespace {

FrameLink *g_link = nullptr;
// The revision warning's box: kept, not printed for every input.
platform::ScriptedDialogs *g_dialogs = nullptr;

// A decoder must stay inside the receive slot its payload lies in.
void CheckInSlot(FramePayload p)
{
    FUZZ_CHECK(p.size >= 0 && p.size <= boardlink::kReceiveSlotSize);
    if (p.size == 0)
        return;
    const std::uint8_t *first = &g_link->ReceiveSlots[0][0];
    FUZZ_CHECK(p.data >= first);
    const std::ptrdiff_t at = p.data - first;
    const std::ptrdiff_t slot = at / boardlink::kReceiveSlotSize;
    FUZZ_CHECK(slot < boardlink::kReceiveSlots);
    FUZZ_CHECK(at + p.size <= (slot + 1) * boardlink::kReceiveSlotSize);
}

// A handler that waits lets further packets in; its payload must stay as it
// was meanwhile.
template <typename Wait>
void WaitKeepingPayload(FramePayload p, Wait wait)
{
    const QByteArray before(reinterpret_cast<const char *>(p.data), p.size);
    wait();
    if (p.size > 0)
        FUZZ_CHECK(std::memcmp(before.constData(), p.data, std::size_t(p.size)) == 0);
}

// Reads every payload byte, so a payload reaching past its data shows.
unsigned Touch(FramePayload p)
{
    CheckInSlot(p);
    unsigned sum = 0;
    for (int i = 0; i < p.size; ++i)
        sum += p[i];
    return sum;
}

// The hub's state that the decoders change, as its windows keep it.
struct Hub {
    std::uint8_t flags = 0;
    int scopeSamples = 0;
    std::int32_t activity = 0;
    int nextLabel = 0;
    QStringList names;
    QString lines[4];
    hub::Attitude attitude;
    nav::OsdDecoder osd;
    unsigned sink = 0;
    int noDataResets = 0;

    bool flag(int bit) const { return flags & (1u << bit); }

    void reset(std::uint8_t f)
    {
        *this = Hub();
        flags = f;
        for (int i = 0; i < hub::kAnalogCount; ++i)
            names << QString();
    }

    void version(FramePayload p, std::uint8_t address)
    {
        CheckInSlot(p);
        const auto v = hub::BoardVersionInfo::Parse(p.data, p.size);
        if (!v)
            return;
        // The status window waits before it looks at the record.
        WaitKeepingPayload(p, [] { platform::Delay(500); });
        const hub::VersionPlan plan = hub::PlanVersion(address, *v, flag(4));
        sink += plan.incompatible + plan.hb.value_or(QString()).size() + plan.sb.value_or(QString()).size();
        sink += hub::VersionText(*v).size() + hub::SpinBoardText(v->SpinBoard()).size();
        sink += hub::LabelCacheFileName(address, v->bytes).size();
    }
};

Hub g_hub;

void Install(FrameLink &link)
{
    boardlink::FrameHandlers &h = link.Handlers;
    auto touch = [](FramePayload p) { g_hub.sink += Touch(p); };

    h.ResetNoDataTicks = [] { ++g_hub.noDataResets; };
    h.ScopeRunning = [] { return g_hub.flag(0); };
    h.UpdateScopeAxis = [] { ++g_hub.scopeSamples; };
    h.ShowDebugData = [](FramePayload p) {
        CheckInSlot(p);
        const auto rec = hub::DebugDataRecord::Parse(p);
        if (!rec)
            return;
        for (int lamp = 0; lamp < 4; ++lamp)
            g_hub.sink += int(hub::LampFor(*rec, lamp).state);
        for (std::int16_t v : rec->Values)
            g_hub.sink += QString::number(v).size();
        g_hub.sink += hub::ActivityChar(g_hub.activity++).unicode();
        if (g_link->LastFrameAddress != g_link->LastLabelAddress)
            g_hub.nextLabel = 0;
    };
    h.ShowAnalogLabel = [](std::uint8_t index, FramePayload rest) {
        CheckInSlot(rest);
        if (index != g_hub.nextLabel || index >= hub::kAnalogCount)
            return;
        ++g_hub.nextLabel;
        const QString name = hub::AnalogLabelName(rest);
        // The hub lets events in before it shows the name.
        WaitKeepingPayload(rest, [] { platform::ProcessMessages(); });
        g_hub.names[index] = name;
        if (index + 1 == hub::kAnalogCount)
            g_hub.lines[2] = hub::BoardLine(g_link->LastFrameAddress);
    };
    h.Show3DData = [](FramePayload p) {
        CheckInSlot(p);
        const auto rec = hub::AttitudeRecord::Parse(p);
        if (!rec)
            return;
        g_hub.attitude = hub::AttitudeOf(*rec);
        const auto deg = hub::AttitudeDegrees(*rec);
        const hub::RasterCell cell = hub::BalanceCell(rec->StickNick, rec->StickRoll);
        FUZZ_CHECK(cell.row >= 0 && cell.row < 32 && cell.column >= 0 && cell.column < 32);
        g_hub.sink += unsigned(deg[0] + deg[1] + deg[2]);
    };
    h.ShowDisplayText = [](FramePayload p) {
        CheckInSlot(p);
        for (int l = 0; l < 4; ++l) {
            g_hub.lines[l] = hub::DisplayLine(p, l);
            FUZZ_CHECK(g_hub.lines[l].size() <= 20);
        }
    };
    h.ShowVersionInfo = [](FramePayload p) { g_hub.version(p, g_link->LastFrameAddress); };
    h.StatusAwaitingVersion = [] { return g_hub.flag(3); };
    h.HandleVersionReply = [](FramePayload p, std::uint8_t address) { g_hub.version(p, address); };

    h.DebugConsoleVisible = [] { return g_hub.flag(1); };
    h.ShowDebugConsole = [] {};
    h.AddDebugText = [](FramePayload p, std::uint8_t) {
        CheckInSlot(p);
        g_hub.sink += platform::FromCp1252(QByteArrayView(p.data, p.size)).size();
    };
    h.OnWaypointReceived = touch;
    h.OnWaypointAck = touch;
    h.SBHandleWriteReply = touch;
    h.SBHandleReadReply = touch;
    h.HandleSaveReply = touch;
    h.HandleFileReply = touch;
    h.HandleTempReply = touch;
    h.OnParameterReply = touch;
    h.HandleMenuInfo = touch;
    h.HandleMenuDisplay = touch;
    h.HandleMenuCount = touch;
    h.OnMixerReceived = touch;
    h.DecodeMotorStatus = [](FramePayload p) {
        CheckInSlot(p);
        if (const auto m = nav::DecodeMotorStatus(p.data, p.size, g_hub.osd))
            g_hub.sink += m->caption.size();
    };
    h.OnMixerWritten = touch;
    h.OnChannelsReceived = touch;
    h.NavExists = [] { return g_hub.flag(2); };
    h.DecodeOsdData = [](FramePayload p) {
        CheckInSlot(p);
        nav::OsdView v;
        g_hub.sink += unsigned(g_hub.osd.DecodeOsdData(p.data, p.size, v)) + v.satText.size();
    };
    h.OnParamSetWritten = touch;
    h.ExpectedRevision = [] { return g_hub.flag(5) ? 0 : FrameLink::kDefaultRevision; };
    h.OnParamSetAccepted = touch;
    h.ClearParamSetValid = [] {};
    h.AfterRevisionWarning = [] {};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Queued delivery and the waits need an event loop.
    static int appArgc = 1;
    static char appName[] = "fuzz_frames";
    static char *appArgv[] = {appName, nullptr};
    new QCoreApplication(appArgc, appArgv);
    // Waits inside handlers only let the queued packets in.
    platform::SetDelayScale(0);
    g_dialogs = new platform::ScriptedDialogs;
    platform::SetDialogProvider(g_dialogs);
    g_link = new FrameLink();
    Install(*g_link);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    FrameLink &link = *g_link;
    g_hub.reset(data[0]);
    g_dialogs->messages.clear();
    const std::size_t chunk = data[1] ? data[1] : size;
    data += 2;
    size -= 2;

    link.ComDataPacket1.ResetBuffer();
    link.ReceiveSlotIndex = 0;
    link.LastFrameAddress = 255;
    link.LastLabelAddress = 255;
    std::memset(link.ReceiveSlots, 0, sizeof link.ReceiveSlots);

    // Each read is followed by the queued deliveries of the packets cut so
    // far, as the event loop runs them (without polling for other events).
    for (std::size_t at = 0; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        link.ComDataPacket1.RxBuf(reinterpret_cast<const char *>(data + at), int(n));
        QCoreApplication::sendPostedEvents();
    }
    // Every packet cut is delivered in the end.
    for (std::size_t round = 0; round <= size && link.ComDataPacket1.PendingPackets() > 0; ++round)
        QCoreApplication::sendPostedEvents();
    FUZZ_CHECK(link.ComDataPacket1.PendingPackets() == 0);
    FUZZ_CHECK(link.ReceiveSlotIndex >= 0 && link.ReceiveSlotIndex < boardlink::kReceiveSlots);
    return 0;
}
