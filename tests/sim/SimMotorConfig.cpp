/*
 * Simulates motor controllers for reads ('u') and writes ('w'). Handle logs each request, then
 * applies Silent and ForcedError before any other check. A read builds an 8-byte record and
 * appends its check byte. A write first validates the check byte and its targets, then applies the
 * masked fields through write.
 */
#include "SimMotorConfig.h"

namespace sim {

SimMotorConfig::SimMotorConfig()
{
    // Four controllers; the even ones have the extended set (10 kHz, 18 degrees).
    for (int i = 0; i < 4; ++i) {
        Controller &c = Motors[std::size_t(i)];
        c = Defaults();
        c.present = true;
        // Indexes 1 and 3 are motors 2 and 4, which get the extended revision 6 and config 0x50;
        // the others keep the defaults.
        if (i % 2 == 1) {
            c.revision = 6;
            c.config = 0x50;
        }
    }
}

SimMotorConfig::Controller SimMotorConfig::Defaults()
{
    return Controller{};
}

std::uint8_t SimMotorConfig::CheckByte(const QByteArray &record)
{
    // Starts at 0xAA, adds bytes 1..7 and keeps the low 8 bits; all zero bytes give 0xAA. The
    // record needs at least 8 bytes.
    unsigned sum = 0xAA;
    for (int i = 1; i <= 7; ++i)
        sum += std::uint8_t(record[i]);
    return std::uint8_t(sum);
}

void SimMotorConfig::write(Controller &c, const QByteArray &r)
{
    const auto byte = [&r](int i) { return std::uint8_t(r[i]); };
    const std::uint8_t mask = byte(2);
    // Exactly 0x40 restores the defaults but keeps presence and the revision's low nibble, which
    // clears the test-tone bit.
    if (mask == 0x40) {
        const bool present = c.present;
        const std::uint8_t revision = c.revision;
        c = Defaults();
        c.present = present;
        c.revision = std::uint8_t(revision & 0x0F);
        return;
    }
    if (mask & 0x01)
        c.pwmScaling = byte(3);
    if (mask & 0x02)
        c.currentLimit = byte(4);
    if (mask & 0x04)
        c.tempLimit = byte(5);
    if (mask & 0x08)
        c.currentScaling = byte(6);
    if (mask & 0x10) {
        // Direction and, on an extended controller, frequency, speed control,
        // timing and the test tone.
        const std::uint8_t keep = (c.revision & 0x0F) == 6 ? 0x0E : 0xFE;
        // A basic controller takes only config bit 0. An extended one takes bits 0 and 4..7 and
        // keeps bits 1..3. Example: config 0x50 with byte 7 = 0x01 gives 0x01. Bit 0x10 of byte 1
        // sets the test-tone bit.
        c.config = std::uint8_t((c.config & keep) | (byte(7) & ~keep));
        if ((c.revision & 0x0F) == 6)
            c.revision = std::uint8_t((c.revision & ~0x10) | (byte(1) & 0x10));
    }
    // Mask 0x20 takes config bits 1..3, so 0x10 and 0x20 together replace the whole byte.
    if (mask & 0x20)
        c.config = std::uint8_t((c.config & ~0x0E) | (byte(7) & 0x0E));
}

bool SimMotorConfig::Handle(const SimFrame &f, const Sender &send)
{
    if (f.letter == 'u') {
        // An empty payload counts as motor 0, which gets error 6.
        const std::uint8_t motor = f.payload.isEmpty() ? 0 : std::uint8_t(f.payload[0]);
        Reads.push_back(motor);
        if (Silent)
            return true;
        if (ForcedError) {
            send('U', error(ForcedError));
            return true;
        }
        if (motor == 0) {
            send('U', error(6));
            return true;
        }
        // The range check comes before indexing; motor 17 and above give error 2.
        if (motor > Motors.size() || !Motors[motor - 1].present) {
            send('U', error(2));
            return true;
        }
        const Controller &c = Motors[motor - 1];
        if (c.running) {
            send('U', error(1));
            return true;
        }
        QByteArray record;
        for (std::uint8_t b : {motor, c.revision, c.mask, c.pwmScaling, c.currentLimit, c.tempLimit, c.currentScaling,
                               c.config})
            record.append(char(b));
        record.append(char(CheckByte(record)));
        // Success is 1, 0, then the nine-byte record.
        send('U', QByteArray("\x01\x00", 2) + record);
        return true;
    }
    if (f.letter == 'w') {
        // Only the first 9 bytes are kept and logged.
        const QByteArray r = f.payload.left(9);
        Writes.push_back(r);
        if (Silent)
            return true;
        if (ForcedError) {
            send('W', error(ForcedError));
            return true;
        }
        if (r.size() < 9 || CheckByte(r) != std::uint8_t(r[8])) {
            send('W', error(5));
            return true;
        }
        const std::uint8_t motor = std::uint8_t(r[0]);
        std::vector<Controller *> targets;
        // Motor 0 addresses every present controller.
        if (motor == 0) {
            for (Controller &c : Motors)
                if (c.present)
                    targets.push_back(&c);
        } else if (motor <= Motors.size() && Motors[motor - 1].present) {
            targets.push_back(&Motors[motor - 1]);
        }
        if (targets.empty()) {
            send('W', error(2));
            return true;
        }
        // Every target is checked before any is written, so one running controller leaves all of
        // them unchanged.
        for (Controller *c : targets)
            if (c->running) {
                send('W', error(1));
                return true;
            }
        for (Controller *c : targets)
            write(*c, r);
        send('W', QByteArray("\x01\x00", 2));
        return true;
    }
    return false;
}

} // namespace sim
