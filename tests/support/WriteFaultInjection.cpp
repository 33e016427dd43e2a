// Stands in front of the C library's write-side calls (see WriteFaultInjection.h).
#include "WriteFaultInjection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// g_lock guards the folder, the free bytes, the count of waiting syncs and the release flag.
// g_fault and g_injected are atomics and are read without it.
std::mutex g_lock;
std::string g_folder;
std::atomic<int> g_fault{WriteFaultNone};
// Holds two things, depending on the fault. Under WriteFaultDiskFull it is the room still left,
// which allowance and cutBack change. Under WriteFaultSlowFsync slowSync reads it as the wait in
// milliseconds.
long long g_freeBytes = 0;
// Reset to 0 by each ArmWriteFault, so it counts only the faults of the current arming.
std::atomic<long long> g_injected{0};
// The syncs held by WriteFaultSlowFsync.
std::condition_variable g_syncGo;
long long g_syncsWaiting = 0;
// Set by ReleaseSlowFsync and cleared only by ArmWriteFault. After a release, every later sync
// passes at once until the next arming.
bool g_syncReleased = false;

template <typename F>
F next(const char *name)
{
    // RTLD_NEXT finds the next definition after this library's own, so each wrapper reaches the
    // real call. The wrappers keep the result in a function-local static, so the lookup runs once
    // per wrapper.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Matches whole path components only. With folder "/tmp/a", both "/tmp/a" and "/tmp/a/x" match but
// "/tmp/ab" does not. An empty folder, as after a disarm, matches nothing.
bool underFolder(const std::string &path)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return !g_folder.empty() && path.compare(0, g_folder.size(), g_folder) == 0
           && (path.size() == g_folder.size() || path[g_folder.size()] == '/');
}

// A descriptor has no path of its own, so its /proc/self/fd link is read to get the file it names.
// Link text outside the folder never matches, and a failed readlink gives false.
bool fdHit(int fd, WriteFault fault)
{
    if (g_fault.load() != fault || fd < 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 && underFolder(std::string(target, size_t(n)));
}

// A relative path is joined to the working folder, or to the folder of dirFd, as written.
// Components such as ".." are compared literally, not resolved.
bool pathHit(int dirFd, const char *path, WriteFault fault)
{
    if (g_fault.load() != fault || !path)
        return false;
    if (path[0] == '/')
        return underFolder(path);
    char folder[4096];
    ssize_t n = -1;
    if (dirFd == AT_FDCWD) {
        n = ::getcwd(folder, sizeof folder) ? ssize_t(std::strlen(folder)) : -1;
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
        n = ::readlink(link, folder, sizeof folder - 1);
    }
    return n > 0 && underFolder(std::string(folder, size_t(n)) + '/' + path);
}

// Every injected failure passes through here, so WriteFaultsInjected counts each of them.
int failWith(int error)
{
    ++g_injected;
    errno = error;
    return -1;
}

// The size of a file under the armed "full disk", or -1 for any other descriptor.
long long diskFullSize(int fd)
{
    struct stat st;
    if (!fdHit(fd, WriteFaultDiskFull) || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return (long long)st.st_size;
}

// The bytes a write at `offset` (-1: the descriptor's own position) may
// still take on the "full disk"; -1 when it is not armed for `fd`. As on a
// real disk, only the bytes that grow a file take room: the ones written
// over what a file holds take none.
ssize_t allowance(int fd, size_t wanted, off_t offset)
{
    // Example: a file of 100 bytes with 10 bytes free, and a write of 30 at position 90. growth is
    // 120-100=20, which is more than the room of 10. taken is 30-(20-10)=20, the room drops to 0,
    // and a short write of 20 goes through. The next write at 110 has growth equal to wanted and a
    // room of 0, so taken is 0 and the caller fails with ENOSPC. A write that only overwrites
    // existing bytes has a growth of 0 and always passes.
    const long long size = diskFullSize(fd);
    if (size < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    // An O_APPEND descriptor writes at the end of the file whatever its position is, so its start
    // is the file's size.
    const long long at = flags >= 0 && (flags & O_APPEND) ? size
                         : offset >= 0                    ? (long long)offset
                                                          : (long long)::lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return -1;
    std::lock_guard<std::mutex> hold(g_lock);
    const long long room = g_freeBytes > 0 ? g_freeBytes : 0;
    const long long growth = at + (long long)wanted > size ? at + (long long)wanted - size : 0;
    if (growth <= room) {
        g_freeBytes -= growth;
        return ssize_t(wanted);
    }
    const long long taken = (long long)wanted - (growth - room);
    if (taken <= 0)
        return 0;
    g_freeBytes = 0;
    return ssize_t(taken);
}

// A sync of a file under the folder waits first, as on a slow card.
void slowSync(int fd)
{
    if (!fdHit(fd, WriteFaultSlowFsync))
        return;
    // Counted once per sync, before the wait begins.
    ++g_injected;
    std::unique_lock<std::mutex> hold(g_lock);
    const long long ms = g_freeBytes;
    ++g_syncsWaiting;
    // The predicate is also true once the fault changes, so the notify in DisarmWriteFault frees
    // any sync still waiting.
    const auto released = [] { return g_syncReleased || g_fault.load() != WriteFaultSlowFsync; };
    // A value of 0 or less means no time limit: the sync waits for a release or a disarm.
    if (ms > 0)
        g_syncGo.wait_for(hold, std::chrono::milliseconds(ms), released);
    else
        g_syncGo.wait(hold, released);
    --g_syncsWaiting;
}

// A file under the "full disk" cut back gives its bytes back.
template <typename Truncate>
int cutBack(int fd, long long length, Truncate real)
{
    // The size is taken before the real truncation and is -1 when the disk is not full. A
    // truncation that grows the file takes no room from the free bytes.
    const long long before = diskFullSize(fd);
    const int result = real(fd, length);
    if (result == 0 && before > length) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_freeBytes += before - length;
    }
    return result;
}

// Armed from the start through WRITE_FAULT="<folder>:<fault>[:<free bytes>]"
// (fault: diskfull, write, fsync, close, rename, slowfsync), for trying a
// whole program.
// An object after the state above: it is made after that state is.
struct ArmFromEnvironment {
    ArmFromEnvironment();
} g_armFromEnvironment;

ArmFromEnvironment::ArmFromEnvironment()
{
    // Example: "/data:diskfull:4096" arms the folder "/data" with 4096 free bytes. Without a
    // second colon the free bytes are 0. An unknown kind leaves everything disarmed. The folder
    // ends at the first colon, so a folder name cannot contain one.
    const char *spec = std::getenv("WRITE_FAULT");
    if (!spec)
        return;
    const std::string text(spec);
    const size_t first = text.find(':');
    if (first == std::string::npos)
        return;
    const size_t second = text.find(':', first + 1);
    const std::string kind = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const long long freeBytes = second == std::string::npos ? 0 : std::atoll(text.c_str() + second + 1);
    const struct {
        const char *name;
        WriteFault fault;
    } kinds[] = {{"diskfull", WriteFaultDiskFull}, {"write", WriteFaultWrite}, {"fsync", WriteFaultFsync},
                 {"close", WriteFaultClose}, {"rename", WriteFaultRename}, {"slowfsync", WriteFaultSlowFsync}};
    for (const auto &k : kinds)
        if (kind == k.name)
            ArmWriteFault(text.substr(0, first).c_str(), k.fault, freeBytes);
}

} // namespace

extern "C" {

void ArmWriteFault(const char *folder, enum WriteFault fault, long long freeBytes)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_folder = folder ? folder : "";
        // Trailing slashes are trimmed, so "/tmp/a/" matches like "/tmp/a".
        while (g_folder.size() > 1 && g_folder.back() == '/')
            g_folder.pop_back();
        g_freeBytes = freeBytes;
        g_syncReleased = false;
    }
    g_injected = 0;
    // Stored last, after the folder and the bytes are in place. A wrapper that already sees the
    // fault therefore also finds its settings set.
    g_fault = fault;
}

void DisarmWriteFault(void)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Changed under the lock, so a sync checking its predicate cannot miss this change before
        // the notify below.
        g_fault = WriteFaultNone;
        g_folder.clear();
    }
    g_syncGo.notify_all();
}

long long WriteFaultsInjected(void) { return g_injected.load(); }

long long SlowFsyncsWaiting(void)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_syncsWaiting;
}

void ReleaseSlowFsync(void)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_syncReleased = true;
    }
    g_syncGo.notify_all();
}

ssize_t write(int fd, const void *data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (fdHit(fd, WriteFaultWrite))
        return failWith(EIO);
    // A room of -1 means the disk fault is not armed for fd, so the full size passes. A room of 0
    // fails only a non-empty write, so zero-length writes still reach the C library.
    const ssize_t room = allowance(fd, size, -1);
    if (room == 0 && size > 0)
        return failWith(ENOSPC);
    return real(fd, data, room > 0 ? size_t(room) : size);
}

ssize_t pwrite64(int fd, const void *data, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite64");
    if (fdHit(fd, WriteFaultWrite))
        return failWith(EIO);
    // Uses the explicit offset in place of the descriptor's position; the rest is as in write.
    const ssize_t room = allowance(fd, size, offset);
    if (room == 0 && size > 0)
        return failWith(ENOSPC);
    return real(fd, data, room > 0 ? size_t(room) : size, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (fdHit(fd, WriteFaultWrite))
        return failWith(EIO);
    // Routing through the write wrapper keeps the room accounting and the ENOSPC rule in one
    // place. The result can be shorter than the total the caller asked for.
    if (fdHit(fd, WriteFaultDiskFull) && count > 0)
        return write(fd, parts[0].iov_base, parts[0].iov_len);   // the first part, as far as it fits
    return real(fd, parts, count);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (fdHit(fd, WriteFaultFsync))
        return failWith(EIO);
    slowSync(fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    if (fdHit(fd, WriteFaultFsync))
        return failWith(EIO);
    slowSync(fd);
    return real(fd);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    // The check runs before the real close, because once fd is closed its /proc link is gone. A
    // real close that fails returns its own result and is not counted.
    const bool hit = fdHit(fd, WriteFaultClose);
    const int result = real(fd);
    return hit && result == 0 ? failWith(EIO) : result;
}

int ftruncate(int fd, off_t length)
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    // Under the full disk, the bytes a truncation cuts off return to the free room.
    return cutBack(fd, length, real);
}

int ftruncate64(int fd, off64_t length)
{
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return cutBack(fd, length, real);
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    // Only the destination is checked. Renaming a file from the folder to somewhere outside it
    // goes through.
    if (pathHit(AT_FDCWD, to, WriteFaultRename))
        return failWith(EIO);
    return real(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    if (pathHit(toDir, to, WriteFaultRename))
        return failWith(EIO);
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    if (pathHit(toDir, to, WriteFaultRename))
        return failWith(EIO);
    return real(fromDir, from, toDir, to, flags);
}

int link(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("link");
    // link is failed under the rename fault too, as a link onto the folder.
    if (pathHit(AT_FDCWD, to, WriteFaultRename))
        return failWith(EIO);
    return real(from, to);
}

} // extern "C"
