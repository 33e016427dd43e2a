#include "BoardSwitching.h"

namespace hub {

std::array<std::uint8_t, 2> UbxChecksum(const QByteArray &classToPayloadEnd)
{
    std::uint8_t a = 0, b = 0;
    for (const char c : classToPayloadEnd) {
        a = std::uint8_t(a + std::uint8_t(c));
        b = std::uint8_t(b + a);
    }
    return {a, b};
}

QByteArray UbxNavSvInfoMessage(int bitsPerSecond)
{
    // CFG-MSG, 8 bytes: message class and id, then one rate per receiver port.
    // The receivers on the 57600 bit/s links are set up with these rates.
    static const char kAt57600[] = {0x01, 0x30, 0x00, 0x01, 0x00, 0x00, 0x3F, 0x6E};
    static const char kOther[] = {0x01, 0x30, 0x00, 0x05, 0x00, 0x00, 0x3F, 0x00};
    QByteArray body = QByteArray::fromHex("06010800");
    body.append(bitsPerSecond == 57600 ? kAt57600 : kOther, 8);
    const auto sum = UbxChecksum(body);
    QByteArray message = QByteArray::fromHex("b562") + body;
    message.append(char(sum[0]));
    message.append(char(sum[1]));
    return message;
}

QString StatusBoardName(std::uint8_t address)
{
    static const char *const kNames[] = {"invalid", "Helm-Board", "Way-Board", "NorthBoard", "unknown", "Spin-Board"};
    return QString::fromLatin1(kNames[LimitStatusTarget(address)]);
}

SettingsMenuState SettingsMenuFor(std::uint8_t a)
{
    SettingsMenuState s;
    s.helmBoard = a == 1 || a == 2;
    s.temperature = s.helmBoard;
    s.spinBoard = a == 1 || a == 2 || a == 5;
    return s;
}

} // namespace hub
