#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// What tells one state of a file from another: a file rewritten in place
// keeps its device and inode but not its size or times (nanoseconds), one
// renamed over it has another inode. The change time moves with every write
// and cannot be set back by a program that would hide one.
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

// Whether the file open as `fd` and named `path` is still the one whose
// state was `before`: not written, cut, grown or replaced since. A reader
// takes the state once it has opened the file and asks this once it has read
// it: a file written meanwhile may read as a mix of two versions.
bool UnchangedSince(const std::optional<FileState> &before, int fd, const QString &path);

// The reason given for a file that changed while it was read.
QString ChangedWhileReadReason();

} // namespace platform
