// Preloaded into a test program (LD_PRELOAD), it makes the opening or the
// reading of one file fail as a failing disk, a missing permission or a full
// table of file handles would, or has the file grow once it is opened, as
// another program writing it would. Streams of the C library (fopen, fread,
// ferror) meet the same faults: the library reads them without our read(). The test names the file and the fault
// through InjectReadFaults(), looked up with dlsym; every other file is left
// alone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { kMaxPath = 4096, kMaxFds = 1024 };

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static char faultPath[kMaxPath];
static int openErrno;          // open() of the file fails with this; 0: it opens
static long long readBytes;    // bytes read of the file before its reads fail; < 0: never
static int readErrno;
static long long growBytes;    // appended to the file before its first read
static long long delivered[kMaxFds]; // bytes read so far per handle of the file; -1: no such handle

static void forgetAll(void)
{
    for (int i = 0; i < kMaxFds; ++i)
        delivered[i] = -1;
}

__attribute__((constructor)) static void start(void) { forgetAll(); }

// `path`: the file that fails, as the program names it (NULL: none).
// `openError`: errno of its open() (0: opens). `afterBytes`: its reads fail
// with `readError` once that many bytes were read (< 0: never). `grow`: lines
// of that many bytes in all are appended to it just before its first read.
__attribute__((visibility("default"))) void InjectReadFaults(const char *path, int openError, long long afterBytes,
                                                             int readError, long long grow)
{
    pthread_mutex_lock(&lock);
    faultPath[0] = 0;
    if (path)
        strncat(faultPath, path, kMaxPath - 1);
    openErrno = openError;
    readBytes = afterBytes;
    readErrno = readError;
    growBytes = grow;
    forgetAll();
    pthread_mutex_unlock(&lock);
}

static void *next(const char *name)
{
    return dlsym(RTLD_NEXT, name);
}

// -1 with errno set when the open of `path` is to fail; 0 otherwise.
static int openFault(const char *path, int *watched)
{
    pthread_mutex_lock(&lock);
    *watched = faultPath[0] && path && strcmp(path, faultPath) == 0;
    const int error = *watched ? openErrno : 0;
    pthread_mutex_unlock(&lock);
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

static int opened(int fd, int watched)
{
    if (fd >= 0 && fd < kMaxFds) {
        pthread_mutex_lock(&lock);
        delivered[fd] = watched ? 0 : -1;
        pthread_mutex_unlock(&lock);
    }
    return fd;
}

static mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

// `params`: the call's parameters, ending in `int flags, ...`; `args`: the
// real call's arguments, ending in `flags, mode`.
#define OPEN_WRAPPER(name, params, args)                                                                              \
    int name params                                                                                                  \
    {                                                                                                                \
        va_list more;                                                                                                \
        va_start(more, flags);                                                                                       \
        const mode_t mode = modeOf(flags, more);                                                                     \
        va_end(more);                                                                                                \
        int watched = 0;                                                                                             \
        if (openFault(path, &watched) != 0)                                                                          \
            return -1;                                                                                               \
        int(*real) params = (int(*) params)next(#name);                                                              \
        return opened(real args, watched);                                                                           \
    }

OPEN_WRAPPER(open, (const char *path, int flags, ...), (path, flags, mode))
OPEN_WRAPPER(open64, (const char *path, int flags, ...), (path, flags, mode))
OPEN_WRAPPER(openat, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))
OPEN_WRAPPER(openat64, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))

// What fortified builds call for an open() without a mode.
#define OPEN2_WRAPPER(name)                                                                                           \
    int name(const char *path, int flags)                                                                            \
    {                                                                                                                \
        int watched = 0;                                                                                             \
        if (openFault(path, &watched) != 0)                                                                          \
            return -1;                                                                                               \
        int (*real)(const char *, int) = (int (*)(const char *, int))next(#name);                                   \
        return opened(real(path, flags), watched);                                                                   \
    }

OPEN2_WRAPPER(__open_2)
OPEN2_WRAPPER(__open64_2)

int close(int fd)
{
    opened(fd, 0);
    int (*real)(int) = (int (*)(int))next("close");
    return real(fd);
}

// How much of a read of `count` bytes may go through on `fd`; -1 with errno
// set when it fails.
static ssize_t allowed(int fd, size_t count)
{
    if (fd < 0 || fd >= kMaxFds)
        return (ssize_t)count;
    pthread_mutex_lock(&lock);
    ssize_t allow = (ssize_t)count;
    int error = 0;
    if (delivered[fd] >= 0 && readBytes >= 0) {
        const long long left = readBytes - delivered[fd];
        if (left <= 0)
            error = readErrno;
        else if ((long long)count > left)
            allow = (ssize_t)left;
    }
    pthread_mutex_unlock(&lock);
    if (error == 0)
        return allow;
    errno = error;
    return -1;
}

static ssize_t counted(int fd, ssize_t n)
{
    if (n > 0 && fd >= 0 && fd < kMaxFds) {
        pthread_mutex_lock(&lock);
        if (delivered[fd] >= 0)
            delivered[fd] += n;
        pthread_mutex_unlock(&lock);
    }
    return n;
}

// Appends the growth to the watched file once, before its first read.
static void grow(int fd)
{
    if (fd < 0 || fd >= kMaxFds)
        return;
    pthread_mutex_lock(&lock);
    long long bytes = delivered[fd] == 0 ? growBytes : 0;
    growBytes = bytes > 0 ? 0 : growBytes;
    char path[kMaxPath];
    memcpy(path, faultPath, sizeof path);
    pthread_mutex_unlock(&lock);
    if (bytes <= 0)
        return;
    int (*realOpen)(const char *, int, ...) = (int (*)(const char *, int, ...))next("open");
    ssize_t (*realWrite)(int, const void *, size_t) = (ssize_t (*)(int, const void *, size_t))next("write");
    int (*realClose)(int) = (int (*)(int))next("close");
    const int out = realOpen(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out < 0)
        return;
    static const char line[] = ";grown\n";
    for (; bytes > 0; bytes -= (long long)(sizeof line - 1))
        if (realWrite(out, line, bytes < (long long)(sizeof line - 1) ? (size_t)bytes : sizeof line - 1) <= 0)
            break;
    realClose(out);
}

ssize_t read(int fd, void *buffer, size_t count)
{
    grow(fd);
    const ssize_t allow = allowed(fd, count);
    if (allow < 0)
        return -1;
    ssize_t (*real)(int, void *, size_t) = (ssize_t (*)(int, void *, size_t))next("read");
    return counted(fd, real(fd, buffer, (size_t)allow));
}

// What fortified builds call for read().
ssize_t __read_chk(int fd, void *buffer, size_t count, size_t size)
{
    (void)size;
    return read(fd, buffer, count);
}

// Streams: the C library reads them through its own calls, never through
// read() above, so their reads are counted and failed here.
static int streamFailed[kMaxFds]; // a read of the stream's handle failed: ferror() says so

#define FOPEN_WRAPPER(name)                                                                                           \
    FILE *name(const char *path, const char *mode)                                                                   \
    {                                                                                                                \
        int watched = 0;                                                                                             \
        if (openFault(path, &watched) != 0)                                                                          \
            return NULL;                                                                                             \
        FILE *(*real)(const char *, const char *) = (FILE * (*)(const char *, const char *)) next(#name);            \
        FILE *f = real(path, mode);                                                                                  \
        if (f) {                                                                                                     \
            opened(fileno(f), watched);                                                                              \
            if (fileno(f) >= 0 && fileno(f) < kMaxFds)                                                               \
                streamFailed[fileno(f)] = 0;                                                                         \
        }                                                                                                            \
        return f;                                                                                                    \
    }

FOPEN_WRAPPER(fopen)
FOPEN_WRAPPER(fopen64)

size_t fread(void *buffer, size_t size, size_t count, FILE *stream)
{
    size_t (*real)(void *, size_t, size_t, FILE *) = (size_t (*)(void *, size_t, size_t, FILE *))next("fread");
    const int fd = stream ? fileno(stream) : -1;
    if (size == 0 || fd < 0 || fd >= kMaxFds)
        return real(buffer, size, count, stream);
    grow(fd);
    const ssize_t allow = allowed(fd, size * count);
    if (allow < 0) {
        streamFailed[fd] = 1;
        return 0;
    }
    const size_t n = real(buffer, 1, (size_t)allow, stream);
    counted(fd, (ssize_t)n);
    return n / size;
}

int ferror(FILE *stream)
{
    int (*real)(FILE *) = (int (*)(FILE *))next("ferror");
    const int fd = stream ? fileno(stream) : -1;
    return real(stream) || (fd >= 0 && fd < kMaxFds && streamFailed[fd]);
}

int fclose(FILE *stream)
{
    const int fd = stream ? fileno(stream) : -1;
    if (fd >= 0 && fd < kMaxFds) {
        streamFailed[fd] = 0;
        opened(fd, 0);
    }
    int (*real)(FILE *) = (int (*)(FILE *))next("fclose");
    return real(stream);
}
