#pragma once

#include "platform/FileState.h"

#include <QString>

#include <cstdint>
#include <optional>

class QDateTime;

namespace boardlink {

// A local date and time packed like a FAT directory entry: date in the upper
// 16 bits (years since 1980, month, day), time in the lower 16 (hours,
// minutes, seconds / 2). -1 outside the years 1980 to 2107, which the format
// cannot hold.
std::int32_t PackFatDateTime(const QDateTime &local);

// The state of a file, as the platform layer takes it.
using platform::FileState;
using platform::FileStateOf;

// The file age the auto-update watch compares: the file's last-write time in
// local time, packed as above; -1 when there is no such file or it is a
// folder.
std::int32_t FileAge(const QString &path);

} // namespace boardlink
