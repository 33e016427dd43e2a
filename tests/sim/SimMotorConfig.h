#pragma once

#include "SimFrameCodec.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// The motor controllers behind the HelmBoard, answering
//   'u' motor            -> 'U' [1, 0, motor, revision, mask, PWM scaling,
//                           current limit, temperature limit, current scaling,
//                           configuration, check] or 'U' [0, error]
//   'w' 9-byte record    -> takes the values its mask names (motor 0: every
//                           controller present; mask 0x40: the defaults) and
//                           answers 'W' [1, 0], or 'W' [0, error]
// Errors: 1 a motor runs, 2 no such motor, 5 the record's check byte is
// wrong, 6 a read of motor 0; tests may force any code.
class SimMotorConfig {
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    struct Controller {
        bool present = false;
        bool running = false;
        std::uint8_t revision = 2;    // low nibble 2 basic, 6 extended; 0x10 test tone off
        std::uint8_t mask = 0x3F;     // what its answer reports in the mask byte
        std::uint8_t pwmScaling = 255;
        std::uint8_t currentLimit = 40;
        std::uint8_t tempLimit = 100;
        std::uint8_t currentScaling = 128;
        std::uint8_t config = 0;
    };
    SimMotorConfig();

    std::array<Controller, 16> Motors;   // motor 1 at index 0; 1..4 present, 2 and 4 extended
    static Controller Defaults();

    int ForcedError = 0;     // non-zero: every answer is this error
    bool Silent = false;     // no answer at all

    // What the program sent.
    std::vector<std::uint8_t> Reads;     // motor byte of each 'u'
    std::vector<QByteArray> Writes;      // each 'w' payload, 9 bytes

    // The check byte a controller expects over record bytes 1..7.
    static std::uint8_t CheckByte(const QByteArray &record);

    // Handles 'u' and 'w'; false for any other letter.
    bool Handle(const SimFrame &f, const Sender &send);

private:
    void write(Controller &c, const QByteArray &record);
    static QByteArray error(int code) { return QByteArray(1, '\0') + char(code); }
};

} // namespace sim
