// The board settings windows' readers of outside bytes: the motor
// controllers' answers 'U' and 'W', the WayBoard's parameter answer 'J' and
// the parameter name file "wbparameter.txt".
//
// Input: byte 0 picks the reader (0 'U', 1 'W' texts, 2 'J', 3 name file);
// the rest is the payload or the file.
//
// Checks: a settings answer leaves every value inside what a byte holds,
// start PWM in 0..7 and the timing on a list item, and its mask comes back
// unchanged in the next write; an error text is never empty; a 'J' value is
// the payload's signed 16 bits; the name file gives one name a line.

#include "FuzzSupport.h"

#include "settings/model/SBConfigRecord.h"
#include "settings/model/WBParamRecords.h"

#include <algorithm>

namespace {

void readReply(const std::uint8_t *data, std::size_t size)
{
    settings::SBSettings s;
    const settings::SBReadReply r = settings::DecodeSBReadReply({data, int(size)}, s);
    if (r.kind == settings::SBReadReply::Error) {
        FUZZ_CHECK(!settings::SBErrorText(r.errorCode, 'U').isEmpty());
        return;
    }
    if (r.kind != settings::SBReadReply::Settings)
        return;
    for (int v : {s.maxCurrent, s.tempLimit, s.pwmScaling, s.currentScaling})
        FUZZ_CHECK(v >= 0 && v <= 255);
    FUZZ_CHECK(s.startPwm >= 0 && s.startPwm <= 7);
    FUZZ_CHECK(s.timing >= 0 && s.timing < int(settings::SBTimingItems.size()));
    const settings::SBConfigRecord w = settings::BuildSBConfigRecord(1, s, r.extended, false);
    FUZZ_CHECK((w.mask & 0x3F) == (data[4] & 0x3F));
    FUZZ_CHECK(w.Bytes()[8] == w.CheckByte());
    FUZZ_CHECK(r.extended ? (w.revision & 0x0F) == 6 : w.revision == 2);
}

void writeReply(const std::uint8_t *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        FUZZ_CHECK(!settings::SBErrorText(data[i], 'W').isEmpty());
        FUZZ_CHECK(!settings::SBErrorText(data[i], 'U').isEmpty());
    }
}

void paramReply(const std::uint8_t *data, std::size_t size)
{
    const auto r = settings::DecodeWBParamReply({data, int(size)});
    FUZZ_CHECK(r.has_value() == (size >= 3));
    if (r)
        FUZZ_CHECK(std::uint16_t(r->value) == (data[1] | (data[2] << 8)) && r->id == data[0]);
}

void nameFile(const std::uint8_t *data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList names = settings::ParseWBParameterNames(file);
    const qsizetype breaks = file.count('\n') + file.count('\r') - file.count("\r\n");
    FUZZ_CHECK(names.size() == breaks || names.size() == breaks + 1);
    for (const QString &n : names)
        FUZZ_CHECK(!n.contains(QLatin1Char('\n')) && !n.contains(QLatin1Char('\r')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 4) {
    case 0: readReply(data + 1, size - 1); break;
    case 1: writeReply(data + 1, size - 1); break;
    case 2: paramReply(data + 1, size - 1); break;
    default: nameFile(data + 1, size - 1); break;
    }
    return 0;
}
