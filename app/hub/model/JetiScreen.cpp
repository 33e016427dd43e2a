/*
 * Turns a raw JetiBox screen into its two display lines as QStrings.
 */
#include "JetiScreen.h"

#include "platform/Cp1252.h"

namespace hub {

std::array<QString, 2> JetiScreenLines(const QByteArray &screen)
{
    QByteArray bytes = screen.left(kJetiScreenBytes);
    // After this the buffer holds exactly 32 bytes, so mid(kJetiLineChars) always yields a full
    // second line.
    bytes.append(QByteArray(kJetiScreenBytes - bytes.size(), ' '));
    for (char &c : bytes) {
        if (c == char(0x7E))
            c = '>';
        else if (c == char(0x7F))
            c = '<';
    }
    return {platform::FromCp1252(bytes.left(kJetiLineChars)), platform::FromCp1252(bytes.mid(kJetiLineChars))};
}

} // namespace hub
