#pragma once

#include "SimFrameCodec.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// The WayBoard's telemetry menus, answering 'n' by its first payload byte:
//   2                         -> 'N' [2, number of menus]
//   0, index                  -> 'N' [0, the menu's description, 78 bytes]
//   1, index, value (LE), keys -> 'N' [1, the menu's page, 108 bytes]; with
//                                keys bit 7 the menu takes the value
// Requests for a menu it does not have get no answer. Every request is kept.
class SimTelemetryMenu {
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    struct Menu {
        QByteArray title;                  // up to 21 characters
        std::int16_t minimum = 0, maximum = 0, defaultValue = 0;
        std::uint8_t decimals = 0;
        QByteArray label;                  // up to 16
        std::array<QByteArray, 5> keys;    // up to 6 each
        std::uint16_t flags = 0;
        std::array<QByteArray, 5> lines;   // up to 21 each
        std::int16_t value = 0;
    };
    // A small set to try the window with; tests script their own.
    SimTelemetryMenu();
    static std::vector<Menu> DemoMenus();
    std::vector<Menu> Menus;

    int SkipCountAnswers = 0;   // the next count requests that get no answer
    bool Silent = false;        // no answer to any 'n'

    struct KeysRequest {
        std::uint8_t index = 0;
        std::uint16_t value = 0;
        std::uint8_t keys = 0;
    };
    int CountRequests = 0;
    std::vector<int> InfoRequests;          // index of each description request
    std::vector<KeysRequest> KeyRequests;
    std::vector<char> Order;                // 'c' count, 'i' description, 'k' keys

    // 'N' payloads, sub-type byte included, for a menu under any index.
    static QByteArray InfoRecord(std::uint8_t index, const Menu &m);
    static QByteArray PageRecord(std::uint8_t index, const Menu &m);

    // Handles 'n' with a payload; false for anything else.
    bool Handle(const SimFrame &f, const Sender &send);
};

} // namespace sim
