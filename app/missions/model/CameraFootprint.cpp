/*
 * Checks the camera inputs against their ranges, turns chip size, focal length and altitude into
 * the ground size of one picture and the grid spacings for an overlap, and reads the model list of
 * a camera file. The range check is meant to come before the computation, which divides by the
 * focal length and by both chip sides.
 */
#include "CameraFootprint.h"

#include "platform/IniFile.h"

#include <QFileInfo>

#include <cmath>

namespace missions {

std::optional<CameraInput> FirstInputOutOfRange(const std::array<double, kCameraInputCount> &inputs)
{
    for (int i = 0; i < kCameraInputCount; ++i) {
        const InputRange &r = kCameraInputRanges[i];
        // The test is negated so that a NaN input, which fails every comparison, also counts as
        // out of range.
        if (!(inputs[i] >= r.lowest && inputs[i] <= r.highest))
            return CameraInput(i);
    }
    return std::nullopt;
}

Footprint ComputeFootprint(const std::array<double, kCameraInputCount> &in)
{
    const double w = in[ChipWidth], h = in[ChipHeight];
    const double diagonal = std::sqrt(w * w + h * h);
    const double ground = in[Altitude] * diagonal / in[FocalLength];
    Footprint f;
    // The ground diagonal is split in the chip's proportions, so groundWidth equals
    // ground·w/diagonal. Example: a 3 by 4 chip, focal length 50 and altitude 100 give diagonal 5,
    // ground 10, width 6 and height 8. With both overlaps at 50, the spacings are 4 and 3.
    f.groundWidth = ground / std::sqrt(h * h / (w * w) + 1);
    f.groundHeight = ground / std::sqrt(w * w / (h * h) + 1);
    f.spacingX = int(std::floor((100 - in[OverlapX]) * f.groundHeight / 100 + 0.5));
    f.spacingY = int(std::floor((100 - in[OverlapY]) * f.groundWidth / 100 + 0.5));
    return f;
}

int OverlapPreviewOffset(double percent, int size)
{
    // The percent is cut to a whole number before the integer product. So 30.7% of 200 gives 200 −
    // 30·200/100 = 140.
    return size - int(std::trunc(percent)) * size / 100;
}

std::optional<CameraList> ReadCameraList(const QString &file, const QString &manually)
{
    // Only a list that is not there is no list: one that is there but is no
    // regular file, or cannot be opened, is refused by the reader and said.
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    const platform::TIniFile ini(file, platform::TIniFile::Read, kMaxCameraFileBytes);
    CameraList list;
    if (ini.TooLarge()) {
        list.tooLarge = true;
        return list;
    }
    list.readError = platform::RefusalReason(ini);
    if (!list.readError.isEmpty())
        return list;
    // The manual entry gets a chip as well, so names and chips stay one to one.
    list.names = QStringList{manually} + ini.ReadSections();
    // The count includes the manual entry: 48 sections give 49 names and pass, while 49 sections
    // are refused.
    if (list.names.size() > kMaxCameraEntries) {
        list.names.clear();
        list.tooMany = true;
        return list;
    }
    for (const QString &name : list.names) {
        auto read = [&](const char *key, double fallback) {
            const double v = ini.ReadFloat(name, QLatin1String(key), fallback);
            // A non-finite value falls back to the standard chip side, so no chip holds NaN or
            // infinity.
            return std::isfinite(v) ? v : fallback;
        };
        const Chip standard;
        list.chips.push_back(Chip{read("ChipWidth", standard.width), read("ChipHeight", standard.height)});
    }
    return list;
}

} // namespace missions
