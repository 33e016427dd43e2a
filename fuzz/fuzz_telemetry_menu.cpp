// The WayBoard's telemetry menu answers ('N' from the WayBoard, after the
// sub-type byte) through the exchange, as the frame receiver hands them over.
//
// Input: a sequence of answers, each one byte of sub-type (taken modulo 3),
// one byte of length and that many payload bytes; between the answers the
// exchange ticks and the keys are pressed as the input's bits say.

#include "FuzzSupport.h"

#include "hub/model/TelemetryMenu.h"

#include <QByteArray>

#include <vector>

namespace {

void CheckLine(const QString &line)
{
    FUZZ_CHECK(line.size() == hub::kMenuLineChars);
    for (QChar c : line)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() <= 0x7E);
}

void CheckField(const QString &field, int length)
{
    FUZZ_CHECK(field.size() <= length);
    if (!field.isEmpty()) {
        FUZZ_CHECK(field.front().unicode() > 0x20);
        FUZZ_CHECK(field.back().unicode() > 0x20);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<QByteArray> sent;
    hub::TelemetryMenuExchange x(
        hub::TelemetryMenuView{[&sent](const QByteArray &p) { sent.push_back(p); }, {}, {}, [] { return -70000; }});
    x.Start();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const int subType = data[at] % 3;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        // The handler sees exactly the payload's bytes: a copy of just that size.
        const std::vector<std::uint8_t> bytes(data + at + 2, data + at + 2 + length);
        const boardlink::FramePayload p{bytes.data(), int(bytes.size())};
        const std::uint8_t action = data[at];
        at += 2 + length;

        switch (subType) {
        case 0: {
            x.HandleMenuInfo(p);
            if (const auto info = hub::TelemetryMenuInfo::Parse(p)) {
                CheckField(info->Title, 21);
                CheckField(info->Label, 16);
                for (const QString &k : info->Keys)
                    CheckField(k, 6);
            }
            break;
        }
        case 1:
            if (const auto u = x.HandleMenuDisplay(p)) {
                FUZZ_CHECK(u->Entry != nullptr);
                FUZZ_CHECK(x.ShownMenu == u->Page.Index);
                for (const QString &line : u->Page.Lines)
                    CheckLine(line);
                const hub::MenuEditorLayout l = hub::MenuEditorLayout::For(*u->Entry);
                FUZZ_CHECK(l.TickFrequency >= 0);
            }
            break;
        default:
            x.HandleMenuCount(p);
            break;
        }
        FUZZ_CHECK(x.MenuCount >= -1 && x.MenuCount <= 255);
        if (action & 0x08)
            x.Tick();
        if (action & 0x10)
            x.PressSoftKey((action >> 5) % 5);
        if (action & 0x20)
            x.NextMenu();
        if (action & 0x40)
            x.PreviousMenu();
        FUZZ_CHECK(x.CurrentMenu >= 0);
    }
    for (const QByteArray &p : sent) {
        FUZZ_CHECK(!p.isEmpty());
        FUZZ_CHECK((p[0] == 2 && p.size() == 1) || (p[0] == 0 && p.size() == 2) || (p[0] == 1 && p.size() == 5));
    }
    return 0;
}
