#pragma once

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

// What tells one state of a file from another: a file rewritten in place
// keeps its device and inode but not its size or times (nanoseconds), one
// renamed over it has another inode. A writer can put the modification time
// back (cp --preserve=timestamps, futimens); the change time it cannot.
struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    std::int64_t ctimeSeconds = 0;
    std::int64_t ctimeNanoseconds = 0;
    bool operator==(const FileState &) const = default;
};

// The state of the open file `fd`, or of the file `path` names; nothing when
// it cannot be taken.
std::optional<FileState> FileStateOf(int fd);
std::optional<FileState> FileStateOf(const QString &path);

// The file age the auto-update watch compares: the file's last-write time in
// local time, packed as above; -1 when there is no such file or it is a
// folder.
std::int32_t FileAge(const QString &path);

} // namespace boardlink
