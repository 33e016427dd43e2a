// A disk that fills up, for a test run with this library preloaded
// (LD_PRELOAD): once armed, a file below the armed folder holds no more than
// `room` bytes. A write that would go past it writes what still fits and the
// next one fails with ENOSPC, as a full file system does. Everything else is
// written as usual.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

char g_folder[PATH_MAX] = {};
long long g_room = -1;

bool below(int fd)
{
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    const std::size_t length = std::strlen(g_folder);
    return std::strncmp(path, g_folder, length) == 0 && path[length] == '/';
}

} // namespace

extern "C" {

// `room` < 0 disarms.
__attribute__((visibility("default"))) void FullDiskArm(const char *folder, long long room)
{
    std::strncpy(g_folder, folder, sizeof g_folder - 1);
    g_room = room;
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void *data, size_t count)
{
    if (g_room >= 0 && count > 0 && below(fd)) {
        const int saved = errno;
        const off_t at = lseek(fd, 0, SEEK_CUR);
        errno = saved;
        if (at >= 0 && at + static_cast<long long>(count) > g_room) {
            if (at >= g_room) {
                errno = ENOSPC;
                return -1;
            }
            count = static_cast<size_t>(g_room - at);
        }
    }
    return syscall(SYS_write, fd, data, count);
}

} // extern "C"
