/*
 * Writes each received OSD record as a GPX track point while the board's start flag is set, with
 * one file per flight in a day folder. LogGpxPoint drives the recording: a rising flag starts a
 * file through StartGpxLog, and a falling flag enables the stop timer once. StopTimerFired, Stop
 * or SetEnabled(false) end the recording through endRecording. m_heldFlight keeps a failed or
 * manually stopped flight from restarting until the flag drops, and failed() keeps only the first
 * failure since the last start.
 */
#include "GpxLogger.h"
#include "OsdDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace nav {

namespace {

QString num(long long v) { return QString::number(v); }

// Two upper-case hex digits: 10 gives "0x0A".
QString hex2(std::uint8_t v) { return QString::asprintf("0x%02X", unsigned(v)); }

// A decimal number with an optional sign, or "$" and hexadecimal digits.
bool readsAsInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^([+-]?[0-9]+|\\$[0-9A-Fa-f]+)$"));
    return integer.match(text).hasMatch();
}

} // namespace

std::vector<std::pair<QString, QString>> GpxPointExtensions(const GpxPointSource &s)
{
    const OsdData &r = s.record;
    // Voltage and current are in tenths: 125 gives "12.5". A hold of 75 seconds gives "1:15".
    const int voltage = r.U16(osd::Voltage);
    const int hold = r.U8(osd::WaypointHoldTime);
    return {
        {QStringLiteral("Altimeter"), num(r.S16(osd::Altimeter))},
        {QStringLiteral("Set_Altitude"), num(r.S16(osd::SetpointAltitude))},
        {QStringLiteral("Variometer"), num(r.S16(osd::Variometer))},
        {QStringLiteral("Course"), num(r.S16(osd::Heading))},
        {QStringLiteral("GroundSpeed"), num(r.U16(osd::GroundSpeed))},
        {QStringLiteral("VerticalSpeed"), num(r.S16(osd::TopSpeed))},
        {QStringLiteral("FlightTime"), s.flightTime},
        {QStringLiteral("Voltage"), num(voltage / 10) + QLatin1Char('.') + num(voltage % 10)},
        {QStringLiteral("Current"), QString::asprintf("%2.1f", r.U16(osd::Current) / 10.0)},
        {QStringLiteral("Capacity"), num(r.U16(osd::UsedCapacity))},
        {QStringLiteral("RCQuality"), num(r.U8(osd::RCQuality))},
        {QStringLiteral("RSSI"), num(r.U8(osd::RCQuality))},
        {QStringLiteral("Compass"), num(r.S16(osd::CompassHeading))},
        {QStringLiteral("NickAngle"), num(r.S8(osd::NickAngle))},
        {QStringLiteral("RollAngle"), num(r.S8(osd::RollAngle))},
        {QStringLiteral("WBFlag"), hex2(r.U8(osd::WB_Flags))},
        {QStringLiteral("HBFlags2"), hex2(r.U8(osd::SV_Flags)) + QLatin1Char(',') + hex2(r.U8(osd::StatusFlags2))},
        {QStringLiteral("Thrust"), num(r.U8(osd::Thrust))},
        {QStringLiteral("ErrorCode"), num(r.U8(osd::Errorcode))},
        {QStringLiteral("WaypointIndex"), s.waypointName + num(r.U8(osd::WaypointIndex))},
        {QStringLiteral("WaypointTotal"), num(r.U8(osd::WaypointNumber))},
        {QStringLiteral("WaypointHoldTime"), QString::asprintf("%d:%02d", hold / 60, hold % 60)},
        {QStringLiteral("OperatingRadius"), num(r.U16(osd::OperatingRange))},
        // Decimetres to whole metres, truncated toward zero.
        {QStringLiteral("HomeDistance"), num(r.S16(osd::HomeDistance) / 10)},
        {QStringLiteral("TargetBearing"), num(r.S16(osd::TargetBearing))},
        {QStringLiteral("TargetDistance"), num(r.S16(osd::TargetDistance) / 10)},
    };
}

QString AnalogElementName(const QString &caption, int index)
{
    QString name;
    name.reserve(caption.size());
    for (QChar c : caption) {
        // Drops spaces, brackets, dots and percent signs and turns '-' into '_': "Motor-Temp [%]"
        // becomes "Motor_Temp".
        if (c == u' ' || c == u'[' || c == u'.' || c == u']' || c == u'%')
            continue;
        name += c == u'-' ? QChar(u'_') : c;
    }
    // A name that is empty, reads as a number such as "12" or "$1F", or is not an XML name after
    // cleaning gets "Value_" plus its position instead.
    if (name.isEmpty() || readsAsInteger(name) || !IsXmlName(GpxWriter::CleanName(name)))
        return QStringLiteral("Value_") + QString::number(index);
    return name;
}

QString GpxDescription(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    // The patch number becomes a letter counted from 'a': 2.1 with patch 3 gives "WB SW:2.1d".
    return QStringLiteral("WB SW:") + num(major) + QLatin1Char('.') + num(minor) + QChar(char16_t(u'a' + patch));
}

QString GpxDayFolder(const QString &logFolder, const QDateTime &utc)
{
    return QDir(logFolder).filePath(utc.toString(QStringLiteral("yyyyMMdd")));
}

QString GpxFilePath(const QString &dayFolder, const QDateTime &utc)
{
    const QString base = QDir(dayFolder).filePath(utc.toString(QStringLiteral("yyyy_MM_dd__hh_mm_ss")));
    QString path = base + QStringLiteral(".gpx");
    // A taken name gets _2, _3 and so on, so two files started in the same second both survive.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".gpx");
    return path;
}

void GpxLogger::failed()
{
    GpxLogging = false;
    GpxStatusText = Tr(QStringLiteral("ERROR"));
    // Only the first failure since the last start is kept, together with its path and error text.
    if (!m_failureReported) {
        m_failureReported = true;
        m_failure = Failure{Writer.Path(), Writer.ErrorText()};
    }
}

bool GpxLogger::StartGpxLog()
{
    const QDateTime t = UtcNow();
    const QString folder = GpxDayFolder(LogFolder(), t);
    // A folder that cannot be made shows as the file that cannot be created.
    QDir().mkpath(folder);
    const std::array<std::uint8_t, 3> v = BoardVersion();
    // A recording still running ends first, its failure said as a stop's.
    if (!Writer.CloseFile())
        failed();
    // Cleared after the close, so a failing create is recorded too, replacing any failure the
    // close left.
    m_failureReported = false;
    if (!Writer.CreateFile(GpxFilePath(folder, t), VersionText(), GpxDescription(v[0], v[1], v[2]))) {
        failed();
        return false;
    }
    GpxLogging = true;
    return true;
}

void GpxLogger::LogGpxPoint(GpxPointSource &s)
{
    if (GpxPointBusy)
        GpxPointCounter += 1000;
    GpxPointBusy = true;
    const QDateTime t = s.arrived.isValid() ? s.arrived.toUTC() : UtcNow();
    const bool flag = s.record.SV_Flags() & kStartFlag;
    // The flag dropping ends any hold, so the next flight can start a file.
    if (!flag)
        m_heldFlight = false;
    if (!GpxLogging && flag && !m_heldFlight && !StartGpxLog())
        m_heldFlight = true;
    if (flag)
        GpxStopArmed = true;
    // Armed while the flag is up, the stop timer is enabled once when the flag falls; the file
    // ends when that timer fires.
    if (GpxLogging && GpxStopArmed && !flag) {
        EnableStopTimer();
        GpxStopArmed = false;
    }
    if (GpxLogging) {
        ++GpxPointCounter;
        GpxStatusText = QStringLiteral("logging... ") + QString::number(GpxPointCounter);
        bool ok = Writer.AddPoint(CoordinateText(s.lat), CoordinateText(s.lon));
        ok = ok && Writer.AddData(QStringLiteral("ele"), num(s.record.S16(osd::Altimeter)));
        ok = ok && Writer.AddData(QStringLiteral("time"), t.toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss'Z'")));
        ok = ok && Writer.AddData(QStringLiteral("sat"), num(s.record.U8(osd::Sats)));
        for (const auto &[name, value] : GpxPointExtensions(s))
            ok = ok && Writer.AddExtData(name, value);
        auto joined = [](std::array<QString, kMotorCount> *texts) {
            QStringList parts;
            for (int i = 0; i < kMotorCount; ++i) {
                // A missing array gives all zeros. Empty entries are set to "0" in the array
                // itself before joining.
                QString *text = texts ? &(*texts)[std::size_t(i)] : nullptr;
                if (text && text->isEmpty())
                    *text = QStringLiteral("0");
                parts << (text ? *text : QStringLiteral("0"));
            }
            return parts.join(QLatin1Char(','));
        };
        ok = ok && Writer.AddExtData(QStringLiteral("MotorCurrent"), joined(s.motorCurrents));
        ok = ok && Writer.AddExtData(QStringLiteral("SB_Temperature"), joined(s.motorTemperatures));
        if (s.logAnalog) {
            // Up to 32 analog values are written, with an absent caption or value counting as
            // empty. Writing stops at the first failed write.
            for (int i = 0; i < 32 && ok; ++i) {
                const QString caption = i < s.analogNames.size() ? s.analogNames[i] : QString();
                const QString value = i < s.analogValues.size() ? s.analogValues[i] : QString();
                ok = Writer.AddExtData(AnalogElementName(caption, i), value);
            }
        }
        // Each point reaches the disk as it is made.
        ok = ok && Writer.Flush();
        if (!ok) {
            failed();
            // A failure during a flight holds it, so the next record does not open a new file.
            if (flag)
                m_heldFlight = true;
        }
    }
    GpxPointBusy = false;
}

void GpxLogger::endRecording()
{
    GpxLogging = false;
    if (Writer.CloseFile())
        GpxStatusText = Tr(QStringLiteral("stopped"));
    else
        failed();
}

void GpxLogger::Start()
{
    m_heldFlight = false;
    // A manual start clears any hold, and the counter restarts at 0 whether or not the file
    // opened.
    if (StartGpxLog())
        GpxStatusText = Tr(QStringLiteral("logging..."));
    GpxPointCounter = 0;
}

void GpxLogger::Stop()
{
    // Held until the flag rises again: the next record of this flight
    // would start a new file at once.
    endRecording();
    m_heldFlight = true;
}

void GpxLogger::StopTimerFired()
{
    // Unlike Stop, this sets no hold, so the next rising flag starts a new file.
    endRecording();
}

void GpxLogger::SetEnabled(bool on)
{
    // Turning on changes only the status text.
    if (on) {
        GpxStatusText = Tr(QStringLiteral("ON"));
        return;
    }
    GpxStatusText = Tr(QStringLiteral("OFF"));
    GpxLogging = false;
    // A recording still running ends, its failure said as a stop's.
    if (!Writer.CloseFile())
        failed();
}

} // namespace nav
