// Received bytes as a board's stream reaches the port: the packet splitter cuts
// them, the frame receiver checks and decodes the packets and hands them to
// the subscribers of every route, each the decoder the program registers for
// it: the hub's, the status window's, the debug console's and the telemetry
// menu's, the map window's, the parameter editor's, the motor controllers',
// the WayBoard parameters' and the memory card's. Routes no window subscribes
// to only have their payload read.
//
// Input: byte 0 holds the conditions of the rows (bit 0 scope running, 1 debug
// console visible, 2 map window exists, 3 status window awaits a version, 4
// GSM link mode, 5 the parameter set's revision differs), byte 1 the size of
// each read from the port (0: everything in one read); the rest is the stream.

#include "FuzzFrameSlots.h"

#include "hub/model/BoardVersions.h"
#include "hub/model/LiveData.h"
#include "hub/model/StatusReport.h"
#include "hub/model/TelemetryMenu.h"
#include "link/protocol/FrameLink.h"
#include "missions/model/MemoryCard.h"
#include "missions/model/NavCommands.h"
#include "navigation/model/OsdDisplay.h"
#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../tests/support/ScriptedDialogs.h"
#include "settings/model/LiveChannels.h"
#include "settings/model/ParamEditorModel.h"
#include "settings/model/SBConfigRecord.h"
#include "settings/model/WBParamRecords.h"

#include <optional>
#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <vector>

using boardlink::FrameLink;
using boardlink::FramePayload;

namespace {

FrameLink *g_link = nullptr;

void CheckInSlot(FramePayload p) { fuzz::CheckInSlot(*g_link, p); }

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
    std::optional<hub::TelemetryMenuExchange> menu;
    missions::MemoryCard *card = nullptr;

    bool flag(int bit) const { return flags & (1u << bit); }

    void reset(std::uint8_t f)
    {
        missions::MemoryCard *keptCard = card;
        *this = Hub();
        card = keptCard;
        flags = f;
        menu.emplace(hub::TelemetryMenuView{[this](const QByteArray &p) { sink += unsigned(p.size()); }, {}, {},
                                            [] { return 0; }});
        menu->Start();
        for (int i = 0; i < hub::kAnalogCount; ++i)
            names << QString();
    }

    void version(FramePayload p, std::uint8_t address)
    {
        CheckInSlot(p);
        const auto v = hub::BoardVersionInfo::Parse(p.data, p.size);
        if (!v)
            return;
        // The hub waits before it asks for the board behind the sender.
        WaitKeepingPayload(p, [] { platform::Delay(500); });
        const hub::VersionPlan plan = hub::PlanVersion(address, *v, flag(4));
        sink += plan.incompatible + plan.hb.value_or(QString()).size() + plan.sb.value_or(QString()).size();
        sink += hub::VersionText(*v).size() + hub::SpinBoardText(v->SpinBoard()).size();
        sink += hub::LabelCacheFileName(address, v->bytes).size();
    }
};

Hub g_hub;
settings::ParamEditorModel *g_editor = nullptr;

using boardlink::FrameSubscription;
using boardlink::Sender;

// The subscriptions of the program's windows, as they subscribe.
std::vector<FrameSubscription> g_windows;
// The map window exists, the status window waits: subscribed per input.
FrameSubscription g_nav, g_status;

void Install(FrameLink &link)
{
    auto touch = [](FramePayload p) { g_hub.sink += Touch(p); };
    auto add = [&](boardlink::FrameRoute route, auto fn) { g_windows.push_back(link.Subscribe(route, std::move(fn))); };

    add(boardlink::kEveryRoutedFrame, [] { ++g_hub.noDataResets; });
    add({'D'}, [](FramePayload p) {
        CheckInSlot(p);
        if (g_hub.flag(0))
            ++g_hub.scopeSamples;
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
    });
    add({'A'}, [](FramePayload p) {
        if (p.size < 1)
            return;
        const std::uint8_t index = p[0];
        const FramePayload rest = p.from(1);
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
    });
    add({'C'}, [](FramePayload p) {
        CheckInSlot(p);
        const auto rec = hub::AttitudeRecord::Parse(p);
        if (!rec)
            return;
        g_hub.attitude = hub::AttitudeOf(*rec);
        const auto deg = hub::AttitudeDegrees(*rec);
        const hub::RasterCell cell = hub::BalanceCell(rec->StickNick, rec->StickRoll);
        FUZZ_CHECK(cell.row >= 0 && cell.row < 32 && cell.column >= 0 && cell.column < 32);
        g_hub.sink += unsigned(deg[0] + deg[1] + deg[2]);
    });
    add({'H'}, [](FramePayload p) {
        CheckInSlot(p);
        for (int l = 0; l < 4; ++l) {
            g_hub.lines[l] = hub::DisplayLine(p, l);
            FUZZ_CHECK(g_hub.lines[l].size() <= 20);
        }
    });
    add({'V'}, [](FramePayload p) { g_hub.version(p, g_link->LastFrameAddress); });
    add({'0'}, [](FramePayload p, std::uint8_t address) {
        // The debug console's decoder.
        CheckInSlot(p);
        const auto rec = hub::DebugTextRecord::Parse(p);
        if (!rec)
            return;
        FUZZ_CHECK(rec->text.size() <= p.size);
        g_hub.sink += hub::DebugTextLine(address, *rec).size() + int(hub::DebugTextColorOf(rec->flags))
            + (g_hub.flag(1) ? 0 : 1);
    });
    // The telemetry menu's three answers from the WayBoard.
    add({'N', Sender::WayBoard, 0}, [](FramePayload p) {
        CheckInSlot(p);
        g_hub.menu->HandleMenuInfo(p);
    });
    add({'N', Sender::WayBoard, 1}, [](FramePayload p) {
        CheckInSlot(p);
        if (const auto u = g_hub.menu->HandleMenuDisplay(p))
            for (const QString &line : u->Page.Lines)
                g_hub.sink += line.size();
    });
    add({'N', Sender::WayBoard, 2}, [](FramePayload p) {
        CheckInSlot(p);
        g_hub.menu->HandleMenuCount(p);
    });
    // The motor controllers' settings window: read and write answers.
    add({'U'}, [](FramePayload p) {
        CheckInSlot(p);
        settings::SBSettings s;
        const settings::SBReadReply r = settings::DecodeSBReadReply(p, s);
        if (r.kind == settings::SBReadReply::Error)
            g_hub.sink += settings::SBErrorText(r.errorCode, 'U').size();
        g_hub.sink += s.maxCurrent + s.timing + s.Mask();
    });
    add({'W', Sender::OtherBoard}, [](FramePayload p) {
        CheckInSlot(p);
        if (p.size >= 2 && p[0] == 0)
            g_hub.sink += settings::SBErrorText(p[1], 'W').size();
    });
    // The WayBoard parameter and temperature windows.
    auto wbParam = [](FramePayload p) {
        CheckInSlot(p);
        if (const auto r = settings::DecodeWBParamReply(p))
            g_hub.sink += unsigned(r->id + r->value);
    };
    add({'J', Sender::Any, 0xFF}, wbParam);
    add({'J', Sender::Any, boardlink::kOtherFirstByte}, wbParam);
    // The parameter editor's live channels.
    add({'P'}, [](FramePayload p) {
        CheckInSlot(p);
        if (const auto v = settings::DecodeLiveChannels(p))
            for (int index = 0; index <= 40; ++index) {
                const int value = settings::ChannelSelectionValue(index, *v);
                FUZZ_CHECK(value >= -127 && value <= 127);
            }
    });
    // The FTP window's memory card.
    add({'F'}, [](FramePayload p) {
        CheckInSlot(p);
        g_hub.card->HandleFileReply(p);
        FUZZ_CHECK(g_hub.card->FtpDictionary.WordCount <= missions::kDictionaryWords);
        // After a block the amount is its data length (after other answers
        // it is what they report, a block size the upload bounds itself).
        if (p.size >= 1 && p[0] == missions::ReadBlock)
            FUZZ_CHECK(g_hub.card->FtpReplyArea.Amount <= std::min(std::max(0, p.size - 4), missions::kMaxBlockData));
    });
    // Rows no window subscribes to.
    for (const boardlink::FrameRoute route : std::initializer_list<boardlink::FrameRoute>{
             {'X'}, {'W', Sender::WayBoard}})
        add(route, touch);
    // The save-to-card window's answer.
    add({'I', Sender::WayBoard}, [](FramePayload p) {
        CheckInSlot(p);
        if (const auto reply = missions::DecodeSaveReply(p); reply && p.size >= 2) {
            FUZZ_CHECK(reply->index == p[0] && reply->result == p[1]);
            if (const auto m = missions::SaveReplyMessage(reply->index, reply->result, 1))
                g_hub.sink += unsigned(m->text.size());
        }
    });
    add({'K'}, [](FramePayload p) {
        CheckInSlot(p);
        if (const auto m = nav::DecodeMotorStatus(p.data, p.size, g_hub.osd))
            g_hub.sink += m->caption.size();
    });
    // The parameter editor takes 'Q', 'N' from the other boards, 'S' and 'M'
    // itself; its revision is the one the input's bit 5 chooses.
    g_editor = new settings::ParamEditorModel(&link);
    g_editor->BuildFirstShowLists();
    g_editor->FillShowLists();
}

// The windows that subscribe while the input's conditions hold.
void SubscribeByFlags(FrameLink &link)
{
    g_nav.Reset();
    g_status.Reset();
    if (g_hub.flag(2)) {
        g_nav = link.Subscribe({'O', Sender::WayBoard}, [](FramePayload p) {
            CheckInSlot(p);
            nav::OsdView v;
            g_hub.sink += unsigned(g_hub.osd.DecodeOsdData(p.data, p.size, v)) + v.satText.size();
        });
    }
    if (g_hub.flag(3))
        g_status = link.Subscribe({'V'}, [](FramePayload p, std::uint8_t address) {
            // The status window's decoder.
            CheckInSlot(p);
            const auto rec = hub::StatusRecord::Parse(p);
            if (!rec)
                return;
            g_hub.sink += hub::StatusVersionLine(*rec).size() + hub::StatusErrorCodeLine(*rec).size();
            for (const QString &text : hub::StatusErrorTexts(address, *rec))
                g_hub.sink += text.size();
        });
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
    // Boxes a decoder opens answer at once.
    platform::SetDialogProvider(new platform::ScriptedDialogs);
    g_link = new FrameLink();
    g_hub.card = new missions::MemoryCard;
    Install(*g_link);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    FrameLink &link = *g_link;
    g_hub.reset(data[0]);
    SubscribeByFlags(link);
    g_editor->ExpectedRevision = g_hub.flag(5) ? settings::ParamSetRevision - 1 : settings::ParamSetRevision;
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
    for (std::size_t round = 0;
         round <= size && (link.ComDataPacket1.PendingPackets() > 0 || link.HeldRouteFrames() > 0); ++round)
        QCoreApplication::sendPostedEvents();
    FUZZ_CHECK(link.ComDataPacket1.PendingPackets() == 0);
    // A frame kept for a busy route follows once the route is free.
    FUZZ_CHECK(link.HeldRouteFrames() == 0);
    FUZZ_CHECK(link.ReceiveSlotIndex >= 0 && link.ReceiveSlotIndex < boardlink::kReceiveSlots);
    return 0;
}
