/*
 * Builds the raw byte strings of the special modes. The modem lines are converted to CP1252 and
 * end with a CR.
 */
#include "SpecialModes.h"

#include "platform/Cp1252.h"

namespace boardlink {

QByteArray PassThroughEscape() { return QByteArray::fromHex("1b1b55aa00"); }

QByteArray UartRedirectMagic() { return PassThroughEscape() + '\r'; }

QByteArray ModemInitLine(const QString &init)
{
    if (init.isEmpty())
        return QByteArray();
    return platform::ToCp1252(init) + '\r';
}

QByteArray ModemDialLine(const QString &dialCommand, const QString &number)
{
    return platform::ToCp1252(dialCommand) + platform::ToCp1252(number) + '\r';
}

const std::array<ModemStep, 3> &ModemHangUpSteps()
{
    // Built once on the first call and kept. A caller writes each step's bytes and then waits its
    // time; the last step, the hang-up, waits nothing.
    static const std::array<ModemStep, 3> steps = {{
        {QByteArrayLiteral("+++"), kModemGuardMs},
        {QByteArrayLiteral("+++"), kModemGuardMs},
        {QByteArrayLiteral("ATH\r"), 0},
    }};
    return steps;
}

} // namespace boardlink
