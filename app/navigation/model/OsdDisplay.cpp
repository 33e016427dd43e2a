/*
 * Turns OSD and motor status payloads into views that the map window applies to its controls.
 * DecodeOsdData gets a record through OsdRecordOf, which merges partial records into the decoder's
 * MergedOsd. It then fills a fresh OsdView. The decoder keeps the state that must outlast one
 * record: the last home position, the blinking data-link colour, the flight mode text, the
 * low-voltage count, the altitude chart's x and the lens and trigger bytes in LastOsd.
 * DecodeMotorStatus fills a MotorView and stores that motor's texts in the same decoder.
 */
#include "OsdDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nav {

namespace {

// Indexed by error code; NaviErrorText checks the range before reading.
const char *const kNaviErrors[kNaviErrorTexts] = {
    "No Error", "Not compatible", "NorthBoard not comp.", "No HB communic.", "NorthBoard communic.",
    "GPS communic.", "compass value", "RC Signal lost", "HB spi rx error", "No WB communic.", "HB Nick Gyro",
    "HB Roll Gyro", "HB Yaw Gyro", "HB Nick ACC", "HB Roll ACC", "HB Z-ACC", "Pressure sensor",
    "I2C HB->Spin-Board", "Sb Missing", "Mixer Error", "Carefree Error", "GPS Fix lost", "Magnet Error",
    "Motor restart", "SB Limitation", "Waypoint range", "ERR:No SD-Card", "SD Log aborted", "Flight Range",
    "ERR:Max Altitude", "ERR:NO GPS fix", "compass not cal.", "SB-Selftest", "No ext. compass", "Compass sensor",
    "Failsafe postion", "No Redundancy!", "Redundancy test", "GPS Update rate", "ERR:Canbus", "ERR: 5V RC-Supply",
    "ERR:Power-Supply", "ACC not calibr.", "ERR:Parachute!", "Outside Flyzone", "ERR:No Flyzone",
};

// Fix types 1 to 5.
constexpr int kFixTypes = 5;
// Fix type n reads entry n - 1.
const char *const kFixTexts[kFixTypes] = {"2D", "3D", "3D+D", "float", "FIX"};

// The battery gauge: cells as the board reports them, clamped, and a cell's
// full and empty voltage in 0.1 V.
constexpr int kMinCells = 3, kMaxCells = 7;
// With 4 cells the gauge runs from 116 to 168, that is 11.6 V to 16.8 V.
constexpr int kCellFullDeciVolts = 42, kCellEmptyDeciVolts = 29;
// The low-voltage sound plays on every tenth record with the warning.
constexpr std::uint32_t kLowVoltageSoundEvery = 10;

// The trigger position's status byte: a new shutter position, then seen.
constexpr std::uint8_t kTriggerNew = 1, kTriggerSeen = 0;

// "%d:%02d" of seconds.
QString minutesText(int seconds)
{
    // 125 seconds reads "2:05".
    return QString::asprintf("%d:%02d", seconds / 60, seconds % 60);
}

} // namespace

QString NaviErrorText(int code)
{
    return code >= 0 && code < kNaviErrorTexts ? QString::fromLatin1(kNaviErrors[code]) : QStringLiteral("unknown");
}

QString CoordinateText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double magnitude = std::fabs(value);
    // Counts the digits before the point so the text keeps 15 significant digits: 48.12 has 2,
    // leaving 13 decimals. Values below 1 count as one digit.
    const int whole = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
    QString t = QString::number(value, 'f', std::max(0, 15 - whole));
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // A small negative value that trims to "-0" is shown as "0".
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

OsdDecoder::Outcome OsdDecoder::DecodeOsdData(const std::uint8_t *data, int size, OsdView &v)
{
    // A record of the current version goes on to OsdRecordOf, which also handles the short partial
    // indexes.
    if (size < 1)
        return Outcome::Dropped;
    // A full record of another version is known to be incompatible from its
    // first byte, however long it is.
    if (data[0] < kFirstShortIndex && data[0] != kOsdVersion)
        return Outcome::Incompatible;
    const std::optional<OsdData> got = OsdRecordOf(data, size, MergedOsd);
    if (!got)
        return Outcome::Dropped;
    const OsdData &r = *got;
    if (r.Version() != kOsdVersion)
        return Outcome::Incompatible;

    // The view starts from its defaults, so nothing carries over from the last record; state that
    // must persist lives in the decoder.
    v = OsdView{};
    const OsdPosition aircraft = r.Position(osd::CurrentPosition), target = r.Position(osd::TargetPosition);
    const OsdPosition home = r.Position(osd::HomePosition), failsafe = r.Position(osd::FailsafePosition);
    v.aircraftLat = aircraft.LatDeg();
    v.aircraftLon = aircraft.LonDeg();
    v.targetLat = target.LatDeg();
    v.targetLon = target.LonDeg();
    v.homeLat = home.LatDeg();
    v.homeLon = home.LonDeg();
    v.failsafeLat = failsafe.LatDeg();
    v.failsafeLon = failsafe.LonDeg();
    // The comparison is exact, so any change marks the home as moved. The first record whose home
    // is not (0, 0) always does, because the stored home starts there.
    if (v.homeLon != LastHomeLon || v.homeLat != LastHomeLat) {
        LastHomeLon = v.homeLon;
        LastHomeLat = v.homeLat;
        v.homeMoved = true;
    }

    const std::uint8_t wb = r.WB_Flags(), sv = r.SV_Flags(), s2 = r.StatusFlags2();
    const QColor other = (wb & osd::wb::RxOnly) ? colors::kYellow : colors::kDarkGreen;
    // Alternates on each record between lime and the other colour, so the lamp blinks; the other
    // colour is yellow when the board flags receive-only.
    DataLinkLit = DataLinkLit == colors::kLime ? other : colors::kLime;
    v.dataLinkLit = DataLinkLit;

    // The mode keeps its last text when no mode bit is set; the suffixes are
    // those of this record only.
    if (wb & osd::wb::FreeMode)
        m_flightModeBase = QStringLiteral("FREE");
    else if (wb & osd::wb::PositionHold)
        m_flightModeBase = QStringLiteral("PH");
    else if (wb & osd::wb::ComingHome)
        m_flightModeBase = QStringLiteral("CH");
    v.flightMode = m_flightModeBase;
    v.gpsFix = wb & osd::wb::GpsFix;
    v.flightModeManual = wb & osd::wb::Manual;
    if (v.flightModeManual)
        v.flightMode += QStringLiteral("(man)");
    if (r.U8(osd::BoatMode) != 0)
        v.flightMode += QStringLiteral(" boat");

    // The vario arrows hide only when both climb bits are set together.
    v.varioVisible = (sv & (osd::sv::ClimbUp | osd::sv::ClimbDown)) != (osd::sv::ClimbUp | osd::sv::ClimbDown);
    v.varioUp = sv & osd::sv::ClimbUp;
    v.varioDown = sv & osd::sv::ClimbDown;

    // The lens and trigger bytes below are read from and written to this copy, not to MergedOsd.
    LastOsd = r;
    v.satText = QStringLiteral("#Sat ") + QString::number(r.U8(osd::Sats));

    const int voltage = r.U16(osd::Voltage);
    // The reported count is clamped, so 0 counts as 3 cells and 9 as 7.
    const int cells = std::clamp(int(r.U8(osd::LipoVellCount)), kMinCells, kMaxCells);
    v.voltage = voltage;
    v.voltageMax = cells * kCellFullDeciVolts;
    v.voltageMin = cells * kCellEmptyDeciVolts;

    // A zero lens byte is shown as a space.
    if (LastOsd.U8(osd::LensBoardStatus) == 0)
        LastOsd.SetU8(osd::LensBoardStatus, ' ');
    const char lens = char(LastOsd.U8(osd::LensBoardStatus));
    v.lensText = QString(QLatin1Char(lens));
    v.lensRed = lens == 'R';

    if (sv & osd::sv::LowVoltage) {
        ++LowVoltageCount;
        v.lowVoltage = true;
        // The count grows on every warning record and is never reset here. The sound therefore
        // plays on the 10th, 20th and later such records, and never while the voltage reads 0.
        v.lowVoltageSound = LowVoltageCount % kLowVoltageSoundEvery == 0 && voltage != 0;
    }

    const int fix = r.U8(osd::GpsFixType);
    // A fix type outside 1 to 5 gives no text.
    v.fixInfo = fix >= 1 && fix <= kFixTypes ? QString::fromLatin1(kFixTexts[fix - 1]) : QString();
    v.altitudeText = QString::number(r.S16(osd::Altimeter)) + QStringLiteral("m");
    v.setAltitudeText = QString::number(r.S16(osd::SetpointAltitude)) + QStringLiteral("m");

    // Status 1 marks a new shutter position. It is cleared in LastOsd so that this copy shows the
    // mark once.
    if (LastOsd.U8(osd::TriggerPosition + osd::Status) == kTriggerNew) {
        LastOsd.SetU8(osd::TriggerPosition + osd::Status, kTriggerSeen);
        const OsdPosition trigger = r.Position(osd::TriggerPosition);
        v.shutterMark = std::make_pair(trigger.LonDeg(), trigger.LatDeg());
    }

    if (sv & osd::sv::Recording) {
        v.chartRecording = true;
        // The first recording record after a pause clears the series and restarts at x = 1.
        if (!AltitudeChartRunning) {
            AltitudeChartRunning = true;
            v.chartRestart = true;
            AltitudeChartX = 1;
        }
        v.chartX = AltitudeChartX;
        v.chartY = r.S16(osd::Altimeter);
        ++AltitudeChartX;
        // Past 600 points the axis slides: after the 600th point, x is 601 and the axis shows 1 to
        // 601.
        if (AltitudeChartX > kAltitudeChartWidth) {
            v.chartAxisMax = AltitudeChartX;
            v.chartAxisMin = AltitudeChartX - kAltitudeChartWidth;
        }
    } else {
        AltitudeChartRunning = false;
    }

    v.dirToHome = r.S16(osd::HomeBearing);
    v.dirToTarget = r.S16(osd::TargetBearing);
    // Voltage is in 0.1 V: 126 reads "12.6V".
    v.voltageText = QString::asprintf("%d.%dV", voltage / 10, voltage % 10);
    // Distances arrive in 0.1 m: 1234 reads "123m".
    v.homeDistanceText = QString::asprintf("%dm", r.S16(osd::HomeDistance) / 10);
    v.targetDistanceText = QString::asprintf("%dm", r.S16(osd::TargetDistance) / 10);

    v.thrust = r.U8(osd::Thrust);
    v.compassHeading = r.S16(osd::CompassHeading);
    v.waypointIndex = r.U8(osd::WaypointIndex);
    v.waypointNumber = r.U8(osd::WaypointNumber);
    v.rcQuality = r.U8(osd::RCQuality);

    const int current = r.U16(osd::Current);
    v.capacityText = QString::number(r.U16(osd::UsedCapacity)) + QStringLiteral("mAh");
    v.currentText = QString::asprintf("%2.1fA", current / 10.0);
    // Current in 0.1 A times voltage in 0.1 V, divided by 100, gives watts: 150 and 126 give 189
    // W.
    v.powerText = QString::asprintf("%2.0fW", double(current) * voltage / 100.0);
    v.variometer = r.S16(osd::Variometer);

    v.careFree = s2 & osd::status2::CareFree;
    v.out1 = s2 & osd::status2::Out1;
    v.out2 = s2 & osd::status2::Out2;

    v.errorCode = r.U8(osd::Errorcode);
    if (v.errorCode != 0)
        v.errorText = NaviErrorText(v.errorCode);
    v.setpointActive = s2 & osd::status2::SetpointActive;
    v.speakHoTT = r.U8(osd::SpeakHoTT);

    v.flyTimeText = minutesText(r.U16(osd::FlyingTime));
    v.waypointTimeText = minutesText(r.U8(osd::WaypointHoldTime));
    v.shutterCounterText = QString::number(r.U16(osd::ShutterCounter));
    v.shutterExternal = r.U8(osd::ShutterExternal) != 0;
    const int speed = r.U16(osd::GroundSpeed);
    // Speed is in hundredths: 1234 reads "12.3".
    v.speedText = QString::asprintf("%0d.%d", speed / 100, (speed / 10) % 10);

    v.gpsValid = wb & osd::wb::GpsFix;
    if (v.gpsValid) {
        v.gpsLatText = QStringLiteral("Lat: ") + CoordinateText(v.aircraftLat);
        v.gpsLonText = QStringLiteral("Lon: ") + CoordinateText(v.aircraftLon);
    }
    return Outcome::Accepted;
}

std::optional<MotorView> DecodeMotorStatus(const std::uint8_t *data, int size, OsdDecoder &state)
{
    const std::optional<MotorStatus> m = MotorStatus::Parse(data, size);
    // Motor indexes from kMotorCount on are dropped, so the text arrays are never indexed past
    // their end.
    if (!m || m->index >= kMotorCount)
        return std::nullopt;
    MotorView v;
    v.index = m->index;
    const int n = m->index + 1;
    // 0xB0 is the degree sign; the current is in 0.1 A and is shown whole.
    v.caption = QString::asprintf("SB%d: %2d", n, m->temperature) + QChar(0xB0) + QString::asprintf("C %2dA", m->current / 10);
    v.hint = QString::asprintf("SB%d: I2C errors: %d", n, m->BusErrors());
    // State 40 warns, 250 and above is normal, and any other value is a fault.
    v.tone = m->state == 40 ? MotorView::Tone::Warning
             : m->state >= 250 ? MotorView::Tone::Normal
                               : MotorView::Tone::Fault;
    v.show = m->Present();
    // Kept in the decoder for other readers; the texts are overwritten by each frame of the same
    // motor.
    state.MotorTemperatureTexts[m->index] = QString::number(m->temperature);
    state.MotorCurrentTexts[m->index] = QString::number(m->current / 10);
    return v;
}

} // namespace nav
