#pragma once

#include "link/protocol/FrameLink.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// The boards' live-data records and their decoding, without widgets.
namespace hub {

constexpr int kAnalogCount = 32;

// Payload of 'D'.
struct DebugDataRecord {
    std::uint8_t BoardPresentBits = 0;
    std::uint8_t BoardErrorBits = 0;
    std::array<std::int16_t, kAnalogCount> Values{};
    static constexpr int kSize = 2 + 2 * kAnalogCount;
    static std::optional<DebugDataRecord> Parse(boardlink::FramePayload p);
};

// One status lamp (0 HelmBoard, 1 SpinBoard, 2 WayBoard, 3 NorthBoard).
enum class LampState { Off, Ok, Error };
struct Lamp {
    LampState state = LampState::Off;
    bool details = false;   // the "Details..." button is shown
    QString hint;           // untranslated
};
Lamp LampFor(const DebugDataRecord &r, int lamp);

// The activity character after `step` frames.
QChar ActivityChar(std::int32_t step);

// Payload of 'A' after its index byte: the name, cut at the first zero byte
// or after 16 bytes and trimmed of blanks.
QString AnalogLabelName(boardlink::FramePayload rest);

// Payload of 'C'.
struct AttitudeRecord {
    std::int16_t Nick = 0, Roll = 0, Yaw = 0;   // tenths of a degree
    std::int8_t StickNick = 0, StickRoll = 0, StickYaw = 0, StickGas = 0;
    std::array<std::int16_t, 12> DebugValues{};
    static constexpr int kSize = 38;
    static std::optional<AttitudeRecord> Parse(boardlink::FramePayload p);
};

// Angles as the 3D view takes them: nick and yaw negated, in degrees.
struct Attitude {
    float Nick = 45, Roll = 45, Yaw = 45;
};
Attitude AttitudeOf(const AttitudeRecord &r);
// Whole degrees for the 3D view (yaw, nick, roll), truncated toward zero.
std::array<int, 3> AttitudeDegrees(const AttitudeRecord &r);

// The lit cell of the 32 x 32 balance raster for the HelmBoard's balance
// bytes; values beyond the raster are held at its edge.
struct RasterCell {
    int row = 0, column = 0;
    QColor color;
};
RasterCell BalanceCell(std::int8_t nick, std::int8_t roll);

// One line of the remote display (20 bytes in the display's character code).
QString DisplayLine(boardlink::FramePayload page, int line);
constexpr int kDisplayPageSize = 80;

// Display line 3 after the names of a board arrived.
QString BoardLine(std::uint8_t address);

// The analog-name cache: "LabelCache/<address><proto minor><major><minor><patch>.dat".
QString LabelCacheFileName(std::uint8_t address, const std::array<std::uint8_t, 10> &versionKey);
bool SaveLabelFile(const QString &path, const QStringList &names, QString *error = nullptr);
// The 32 names of a cache file; nothing when it holds fewer or cannot be
// read whole. Far more than 32 names of a line each.
constexpr qint64 kMaxLabelFileBytes = 64 * 1024;
std::optional<QStringList> LoadLabelFile(const QString &path);

} // namespace hub
