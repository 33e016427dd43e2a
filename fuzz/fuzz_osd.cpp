// The WayBoard's OSD records and the motor status as the map window decodes
// them: a run of frames 'O' and 'K' into one decoder, so partial records
// merge into each other and into what full records leave behind.
//
// Input: a sequence of payloads, each one byte of length (bit 7: a motor
// status frame 'K', else 'O'; bits 0..6 the length) and that many bytes.

#include "FuzzSupport.h"

#include "navigation/model/OsdDisplay.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void CheckView(const nav::OsdView &v, const nav::OsdDecoder &d)
{
    FUZZ_CHECK(d.LastOsd.Version() == nav::kOsdVersion);
    FUZZ_CHECK(std::isfinite(v.aircraftLon) && std::isfinite(v.aircraftLat));
    FUZZ_CHECK(std::fabs(v.homeLat) <= 215 && std::fabs(v.homeLon) <= 215);
    FUZZ_CHECK(v.voltageMin >= 3 * 29 && v.voltageMax <= 7 * 42 && v.voltageMin < v.voltageMax);
    FUZZ_CHECK((v.chartAxisMin == 1 && v.chartAxisMax == nav::kAltitudeChartWidth)
               || v.chartAxisMax - v.chartAxisMin == nav::kAltitudeChartWidth);
    FUZZ_CHECK(v.flyTimeText.contains(QLatin1Char(':')) && v.speedText.contains(QLatin1Char('.')));
    FUZZ_CHECK(v.errorCode == 0 ? v.errorText.isEmpty() : !v.errorText.isEmpty());
    FUZZ_CHECK(v.lensText.size() == 1);
    FUZZ_CHECK(!v.gpsValid || (v.gpsLatText.startsWith(QLatin1String("Lat: ")) && !v.gpsLatText.contains(QLatin1Char('e'))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    nav::OsdDecoder d;
    std::vector<std::uint8_t> payload;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t head = data[at++];
        const std::size_t n = std::min<std::size_t>(head & 0x7F, size - at);
        // A copy of its own, exactly as long: reading past it shows.
        payload.assign(data + at, data + at + n);
        at += n;
        const std::uint8_t *p = payload.empty() ? nullptr : payload.data();
        if (head & 0x80) {
            const auto m = nav::DecodeMotorStatus(p, int(n), d);
            if (m) {
                FUZZ_CHECK(m->index >= 0 && m->index < nav::kMotorCount);
                FUZZ_CHECK(m->caption.startsWith(QStringLiteral("SB%1:").arg(m->index + 1)));
            }
            continue;
        }
        const nav::OsdData mergedBefore = d.MergedOsd;
        nav::OsdView v;
        switch (d.DecodeOsdData(p, int(n), v)) {
        case nav::OsdDecoder::Outcome::Accepted:
            CheckView(v, d);
            break;
        case nav::OsdDecoder::Outcome::Dropped:
        case nav::OsdDecoder::Outcome::Incompatible:
            // A record that is not taken leaves the merged record alone.
            FUZZ_CHECK(std::memcmp(mergedBefore.b.data(), d.MergedOsd.b.data(), nav::kOsdSize) == 0);
            break;
        }
    }
    return 0;
}
