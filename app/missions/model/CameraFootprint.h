#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The camera tool's arithmetic: the ground size of one picture from the
// chip, the focal length and the altitude, the distances between the points
// of an area grid for a wanted overlap, and the camera models of
// "camera.ini".
namespace missions {

// The inputs in the order they are checked, each with its allowed range.
enum CameraInput { ChipWidth, ChipHeight, FocalLength, Altitude, OverlapX, OverlapY, kCameraInputCount };
struct InputRange {
    double lowest, highest;
};
inline constexpr std::array<InputRange, kCameraInputCount> kCameraInputRanges{
    {{1, 100}, {1, 100}, {2, 300}, {0, 1000}, {0, 99}, {0, 99}}};

struct Footprint {
    double groundWidth = 0, groundHeight = 0;   // metres, one picture
    int spacingX = 0;   // between the points of a row, from the ground height
    int spacingY = 0;   // between the rows, from the ground width
};

// The first input outside its range, when there is one.
std::optional<CameraInput> FirstInputOutOfRange(const std::array<double, kCameraInputCount> &inputs);
// The footprint; the inputs are within their ranges.
Footprint ComputeFootprint(const std::array<double, kCameraInputCount> &inputs);
// Where the second preview rectangle of a pair starts, from the first's
// edge, so the two overlap by `percent` (cut to whole percent) of `size`.
int OverlapPreviewOffset(double percent, int size);

// What "Copy values to generator" hands to the area generator: the spacings
// of the last footprint, whether the auto trigger takes the row spacing, and
// the altitude the footprint was computed for.
struct CameraValues {
    int spacingX = 0, spacingY = 0;
    bool autoTrigger = false;
    int altitude = 0;
};

// The chip a model list entry stands for, in millimetres.
struct Chip {
    double width = 22.3, height = 14.9;
};

// The model list of "camera.ini": entry 0 is "manually" (translated), then
// one entry per section in file order. More than 48 models: no list.
struct CameraList {
    QStringList names;
    std::vector<Chip> chips;   // one per name
    bool tooMany = false;
    bool tooLarge = false;     // the file is too large to be read: no list
    QString readError;         // why the file could not be read: no list
};
inline constexpr int kMaxCameraEntries = 49;   // "manually" and 48 models
// A larger file is not read (a camera list is a few kilobytes).
inline constexpr qint64 kMaxCameraFileBytes = 1 << 20;

// Nothing when the file does not exist; no names and `tooLarge` when it is
// too large to be a camera list.
std::optional<CameraList> ReadCameraList(const QString &file, const QString &manually);

} // namespace missions
