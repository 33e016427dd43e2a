/*
 * Turns a file's modification time, taken in local time, into one 32-bit value with the FAT date
 * in the high half and the FAT time in the low half; -1 means no file, a folder, or a time it
 * cannot pack.
 */
#include "FlashFileAge.h"

#include <QDateTime>
#include <QFileInfo>

namespace boardlink {

std::int32_t PackFatDateTime(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    // The year field holds 7 bits, so 1980 plus 0 to 127.
    if (!d.isValid() || !t.isValid() || d.year() < 1980 || d.year() > 2107)
        return -1;
    const std::uint32_t date = std::uint32_t(d.year() - 1980) << 9 | std::uint32_t(d.month()) << 5 | std::uint32_t(d.day());
    const std::uint32_t time = std::uint32_t(t.hour()) << 11 | std::uint32_t(t.minute()) << 5 | std::uint32_t(t.second() / 2);
    return std::int32_t(date << 16 | time);
}

std::int32_t FileAge(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return -1;
    return PackFatDateTime(info.lastModified().toLocalTime());
}

} // namespace boardlink
