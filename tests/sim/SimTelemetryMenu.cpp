/*
 * Serves the telemetry menus from the Menus list and records every 'n' request in arrival order.
 * Handle reads the sub-type from the first payload byte, logs the request, and answers with
 * InfoRecord or PageRecord. Those two lay a menu out in fixed-width, zero-padded fields behind the
 * sub-type byte.
 */
#include "SimTelemetryMenu.h"
#include "SimBytes.h"

namespace sim {

namespace {

void put(QByteArray &record, int at, const QByteArray &text, int size)
{
    // Copies at most size bytes and adds no terminator. A longer text is cut: a 25-character title
    // keeps its first 21. A shorter text leaves the record's zeros after it.
    for (int i = 0; i < size && i < text.size(); ++i)
        record[at + i] = text[i];
}

} // namespace

SimTelemetryMenu::SimTelemetryMenu()
    : Menus(DemoMenus())
{
}

std::vector<SimTelemetryMenu::Menu> SimTelemetryMenu::DemoMenus()
{
    std::vector<Menu> menus(3);
    Menu &gps = menus[0];
    gps.title = "GPS status";
    gps.lines = {"GPS: 3D fix  Sats: 9", "Lat:  48.1371 N", "Lon:  11.5754 E", "HDOP: 1.2   Speed: 0", ""};
    Menu &alt = menus[1];
    alt.title = "Altitude limit";
    alt.label = "Max. altitude m";
    alt.minimum = 0;
    alt.maximum = 500;
    alt.defaultValue = 120;
    alt.value = 120;
    alt.flags = 0x0A;
    alt.keys = {"Reset", "", "", "", ""};
    alt.lines = {"Altitude limit", "", "Limit:  120 m", "Now:     37 m", "Range 0..500 m 100%"};
    Menu &cam = menus[2];
    cam.title = "Camera tilt";
    cam.label = "Tilt";
    cam.minimum = -10;
    cam.maximum = 10;
    cam.flags = 0x11;
    cam.keys = {"Up", "Down", "Home", "", ""};
    cam.lines = {"Camera", "", "Tilt:   0 deg", "", "Up/Down/Home"};
    return menus;
}

QByteArray SimTelemetryMenu::InfoRecord(std::uint8_t index, const Menu &m)
{
    // 79 bytes: sub-type 0, then the 78-byte description.
    QByteArray r(1 + 78, '\0');
    r[0] = 0;
    QByteArray body(78, '\0');
    body[0] = char(index);
    put(body, 1, m.title, 21);
    // Signed limits travel as their 16-bit two's complement, so the camera's -10 is sent as
    // 0xFFF6.
    PutLe16(body, 22, std::uint16_t(m.minimum));
    PutLe16(body, 24, std::uint16_t(m.maximum));
    PutLe16(body, 26, std::uint16_t(m.defaultValue));
    body[28] = char(m.decimals);
    put(body, 29, m.label, 16);
    // Five key captions of 6 bytes each fill bytes 45 to 74; the flags follow at 76.
    for (int k = 0; k < 5; ++k)
        put(body, 45 + 6 * k, m.keys[size_t(k)], 6);
    PutLe16(body, 76, m.flags);
    r.replace(1, 78, body);
    return r;
}

QByteArray SimTelemetryMenu::PageRecord(std::uint8_t index, const Menu &m)
{
    // Five 21-byte lines fill bytes 1 to 105 and the value follows at 106, making 109 bytes with
    // the sub-type.
    QByteArray body(108, '\0');
    body[0] = char(index);
    for (int l = 0; l < 5; ++l)
        put(body, 1 + 21 * l, m.lines[size_t(l)], 21);
    PutLe16(body, 106, std::uint16_t(m.value));
    return QByteArray(1, char(1)) + body;
}

bool SimTelemetryMenu::Handle(const SimFrame &f, const Sender &send)
{
    if (f.letter != 'n' || f.payload.isEmpty())
        return false;
    const QByteArray &p = f.payload;
    // Missing payload bytes read as 0, so the one-byte request [0] asks for menu 0's description.
    auto at = [&p](int i) { return i < p.size() ? std::uint8_t(p[i]) : std::uint8_t(0); };
    switch (at(0)) {
    case 2:
        ++CountRequests;
        Order.push_back('c');
        if (Silent)
            break;
        // Silent is checked first, so a skipped answer is used up only while not silent.
        if (SkipCountAnswers > 0) {
            --SkipCountAnswers;
            break;
        }
        send('N', QByteArray(1, char(2)) + QByteArray(1, char(Menus.size())));
        break;
    case 0: {
        const int index = at(1);
        InfoRequests.push_back(index);
        Order.push_back('i');
        // An out-of-range index is still recorded but gets no answer.
        if (!Silent && index < int(Menus.size()))
            send('N', InfoRecord(std::uint8_t(index), Menus[size_t(index)]));
        break;
    }
    case 1: {
        KeysRequest k;
        k.index = at(1);
        // The value is little-endian: [1, 1, 0x2C, 0x01, 0x80] sets menu 1 to 300.
        k.value = std::uint16_t(at(2) | (at(3) << 8));
        k.keys = at(4);
        KeyRequests.push_back(k);
        Order.push_back('k');
        if (k.index >= Menus.size())
            break;
        Menu &m = Menus[k.index];
        if (k.keys & 0x80)
            m.value = std::int16_t(k.value);
        if (!Silent)
            send('N', PageRecord(k.index, m));
        break;
    }
    default:
        break;
    }
    // Any 'n' with a payload counts as handled, even one with an unknown sub-type.
    return true;
}

} // namespace sim
