#pragma once

#include "GpxWriter.h"
#include "OsdRecords.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The map window's GPX track log: a file a flight, started by the first OSD
// record with the HelmBoard's start flag set and ended 3 s after the flag
// clears (the window's one-shot timer), or started and stopped by hand; one
// point per record with the telemetry as extension elements. A stop by hand
// holds for the rest of the flight: the next start is the flag's next rise
// or a start by hand.
namespace nav {

// What one point is made of, gathered by the window.
struct GpxPointSource {
    OsdData record;                       // the last decoded OSD record
    double lat = 0, lon = 0;              // the aircraft
    QString flightTime;                   // the flight-time display
    QString waypointName;                 // the waypoint-name label
    // Empty entries become "0", in the arrays themselves.
    std::array<QString, kMotorCount> *motorCurrents = nullptr;
    std::array<QString, kMotorCount> *motorTemperatures = nullptr;
    bool logAnalog = false;               // "Log AnalogDebug Values"
    QStringList analogNames, analogValues;   // the hub's 32 channels
    // When the record came in: its point's time however late it is
    // handled (invalid: the clock's time when handled).
    QDateTime arrived;
};

// The extension elements "Altimeter" to "TargetDistance" of a point, in order.
std::vector<std::pair<QString, QString>> GpxPointExtensions(const GpxPointSource &s);

// The element name of analog channel `index`: the caption without blanks,
// "[", ".", "]" and "%", "-" as "_"; "Value_<index>" when that is empty, a
// number, or (after the writer's cleaning) still no XML name.
QString AnalogElementName(const QString &caption, int index);

// The file's description: "WB SW:" and the WayBoard's software version.
QString GpxDescription(std::uint8_t major, std::uint8_t minor, std::uint8_t patch);

// The day folder below the log folder and the file name of a recording
// started at `utc` ("yyyymmdd", "yyyy_mm_dd__hh_mm_ss.gpx"); a name already
// taken gets "_2", "_3"... so no recording replaces another.
QString GpxDayFolder(const QString &logFolder, const QDateTime &utc);
QString GpxFilePath(const QString &dayFolder, const QDateTime &utc);

class GpxLogger {
public:
    static constexpr std::uint8_t kStartFlag = osd::sv::Recording;   // bit 1 of SV_Flags
    static constexpr int kStopDelayMs = 3000;

    bool GpxLogging = false;
    bool GpxStopArmed = false;
    std::int32_t GpxPointCounter = 0;
    bool GpxPointBusy = false;
    QString GpxStatusText;
    GpxWriter Writer;

    // Seams: the system clock (local time with its zone), the log folder
    // ("GPX_LOG"), the program's version, the WayBoard's software version
    // (major, minor, patch), the stop timer (enabled; an enabled timer runs
    // on), translation.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    std::function<QString()> LogFolder = [] { return QString(); };
    std::function<QString()> VersionText = [] { return QString(); };
    std::function<std::array<std::uint8_t, 3>()> BoardVersion = [] { return std::array<std::uint8_t, 3>{}; };
    std::function<void()> EnableStopTimer = [] {};
    std::function<QString(const QString &)> Tr = [](const QString &t) { return t; };

    QDateTime UtcNow() const { return Clock().toUTC(); }
    // Starts a file; false (status "ERROR", a failure to report) when it
    // could not be created.
    bool StartGpxLog();
    // One OSD record: the start and stop rule, then a point while logging.
    void LogGpxPoint(GpxPointSource &source);

    // The menu's and the timer's work.
    void Start();                 // "Start Logging"
    void Stop();                  // "Stop Logging"
    void StopTimerFired();        // the stop timer
    void SetEnabled(bool on);     // "Logging Enabled"

    // A failure to show, once per recording: the file and the system's reason.
    struct Failure {
        QString path, reason;
    };
    std::optional<Failure> TakeFailure() { return std::exchange(m_failure, std::nullopt); }

private:
    void endRecording();
    void failed();

    std::optional<Failure> m_failure;
    bool m_failureReported = false;
    // A recording that failed or was stopped by hand is not restarted by
    // the same flight's records.
    bool m_heldFlight = false;
};

} // namespace nav
