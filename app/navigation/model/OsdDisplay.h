#pragma once

#include "OsdRecords.h"

#include "platform/Colors.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// What an OSD record and a motor status change on the map window, worked out
// without the window: the window applies a view to its controls.
namespace nav {

// Colours of the OSD panel.
namespace colors = platform::colors;

constexpr int kAltitudeChartWidth = 600;
constexpr int kNaviErrorTexts = 46;

// The navigation error text of a code ("unknown" from 46 on); not translated.
QString NaviErrorText(int code);
// The text of a double with up to 15 significant digits, fixed-point, "."
// as separator and no trailing zeros (the stored GPS coordinates).
QString CoordinateText(double value);

// Everything an accepted record sets. Texts marked "translate" are keys for
// the translation component; the others are shown as they are.
struct OsdView {
    double aircraftLon = 0, aircraftLat = 0, targetLon = 0, targetLat = 0;
    double homeLon = 0, homeLat = 0, failsafeLon = 0, failsafeLat = 0;
    bool homeMoved = false;            // the overlay's range circles are redrawn

    QColor dataLinkLit;                // LedDataLink's lit colour
    QString flightMode;                // LFlightMode
    bool flightModeManual = false;     // yellow font, else white
    bool gpsFix = false;               // LedGPSFix
    bool varioVisible = true, varioUp = false, varioDown = false;
    QString satText;                   // LNrSat
    int voltage = 0, voltageMin = 0, voltageMax = 0;
    QString voltageText;
    bool lowVoltage = false;           // maroon meter with white font, else black with silver
    bool lowVoltageSound = false;      // the system's information sound
    QString lensText;                  // LLensBoardData
    bool lensRed = false;
    QString fixInfo;                   // LSatFixInfo
    QString altitudeText, setAltitudeText;
    std::optional<std::pair<double, double>> shutterMark;   // lon, lat
    // Altitude chart: a point to add, after clearing the series when set.
    bool chartRecording = false, chartRestart = false;
    int chartX = 0, chartY = 0, chartAxisMin = 1, chartAxisMax = kAltitudeChartWidth;
    int dirToHome = 0, dirToTarget = 0;
    QString homeDistanceText, targetDistanceText;
    int thrust = 0, compassHeading = 0, rcQuality = 0, variometer = 0;
    std::uint8_t waypointIndex = 0, waypointNumber = 0;
    QString capacityText, currentText, powerText;
    bool careFree = false, out1 = false, out2 = false;
    int errorCode = 0;
    QString errorText;                 // the code's text (untranslated)
    bool setpointActive = false;
    std::uint8_t speakHoTT = 0;
    QString flyTimeText, waypointTimeText;
    QString shutterCounterText;
    bool shutterExternal = false;
    QString speedText;
    bool gpsValid = false;             // Menu_GPSLat/Lon are rewritten
    QString gpsLatText, gpsLonText;    // "Lat: ...", "Lon: ..."
};

// The map window's decoding state: the merged and the last record, the
// counters of the battery warning and the altitude chart, the motor texts.
class OsdDecoder {
public:
    enum class Outcome { Dropped, Incompatible, Accepted };

    OsdData MergedOsd;
    OsdData LastOsd;
    double LastHomeLon = 0, LastHomeLat = 0;
    bool AltitudeChartRunning = false;
    std::int32_t AltitudeChartX = 1;
    std::uint32_t LowVoltageCount = 0;
    std::array<QString, kMotorCount> MotorTemperatureTexts;
    std::array<QString, kMotorCount> MotorCurrentTexts;

    // Decodes a frame 'O' payload; on Accepted `view` holds what to show.
    // Dropped: shorter than its record (left to the caller to ignore).
    Outcome DecodeOsdData(const std::uint8_t *data, int size, OsdView &view);

    // The lit colour the data-link lamp had before this record.
    QColor DataLinkLit = colors::kLime;

private:
    QString m_flightModeBase;
};

// What a motor status frame changes on its label LSB<index + 1>.
struct MotorView {
    int index = 0;
    QString caption, hint;
    enum class Tone { Warning, Normal, Fault } tone = Tone::Fault;   // yellow, the list's colour, red
    bool show = false;                 // a hidden label is shown
};

// Nothing for an index above 15 (or a short payload). Records the motor texts.
std::optional<MotorView> DecodeMotorStatus(const std::uint8_t *data, int size, OsdDecoder &state);

} // namespace nav
