/*
 * Unpacks a packed map archive into a folder. ReadPackedMapFile records the file's stat, opens the
 * file read-only through the libzip calls loaded at run time, and hands the archive to
 * UnpackPackedMap. UnpackPackedMap picks two JPEG entries and reads both fully into memory. Only
 * then does it prepare the folder, check that the file is unchanged and write the pictures. Each
 * picture goes to a ".part" file that is renamed over its fixed name, so each name either gets the
 * whole new picture or keeps what it had.
 */
#include "PackedMap.h"

#include "RudovoExports.h"
#include "ZipCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rudovo {
namespace {

using Bytes = std::vector<unsigned char>;

bool endsWithNoCase(const std::string &text, const char *tail)
{
    // Only the text side is lowercased, so `tail` must be given in lowercase: "MAP.JPG" matches
    // ".jpg" but would never match ".JPG".
    const std::size_t n = std::strlen(tail);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

std::string baseName(const std::string &path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool isJpegName(const std::string &name)
{
    return endsWithNoCase(name, ".jpg") || endsWithNoCase(name, ".jpeg");
}

bool sameNoCase(const std::string &a, const char *b)
{
    // Equal length plus a whole-string suffix match amounts to equality ignoring case; the fixed
    // picture names are lowercase, as endsWithNoCase needs.
    return a.size() == std::strlen(b) && endsWithNoCase(a, b);
}

// The entry's bytes: whole, undamaged (the checksum is tested at its end),
// no larger than the limit and a JPEG picture; nothing otherwise.
std::optional<Bytes> readPicture(const ZipCalls &zip, zip_t *archive, zip_uint64_t index)
{
    zip_stat_t st;
    zip.statInit(&st);
    // Without a known size the read loop has no target, so such entries are refused.
    if (zip.statIndex(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    // At least three bytes are needed for the marker test below; the upper bound keeps the buffer
    // at kMaxPictureBytes + 1 at most.
    if (st.size < 3 || st.size > zip_uint64_t(rudovo_api::kMaxPictureBytes))
        return std::nullopt;
    zip_file_t *f = zip.fopenIndex(archive, index, 0);
    if (!f)
        return std::nullopt;
    Bytes bytes(std::size_t(st.size) + 1);
    std::size_t got = 0;
    bool failed = false;
    // One byte more than announced is asked for: an entry longer than its
    // announced size is refused, not cut.
    while (got < bytes.size()) {
        const zip_int64_t n = zip.fread(f, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    zip.fclose(f);
    // An entry that ends early also fails here: fread returns 0 before `got` reaches the announced
    // size.
    if (failed || got != st.size)
        return std::nullopt;
    bytes.resize(got);
    // FF D8 FF is the JPEG start-of-image marker followed by the first byte of the next marker.
    if (bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return std::nullopt;
    return bytes;
}

// The folder, created when missing; a link or a file in its place is refused.
bool prepareFolder(const std::string &folder)
{
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // mkdir creates only the last component, so a missing parent folder makes this fail.
    return mkdir(folder.c_str(), 0700) == 0;
}

// Written beside and renamed over: a reader never sees half a picture, and a
// link in the folder is replaced, never followed.
bool writeFile(const std::string &path, const Bytes &bytes)
{
    const std::string part = path + ".part";
    // Removes a leftover ".part" from an earlier failed run, since O_EXCL below refuses any
    // existing name.
    unlink(part.c_str());
    // O_EXCL with O_NOFOLLOW makes the open fail rather than write through an existing file or
    // link at the ".part" name.
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; zero or any other error ends the loop, and the size
        // test below then fails.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool ok = done == bytes.size() && close(fd) == 0;
    if (!ok || rename(part.c_str(), path.c_str()) != 0) {
        unlink(part.c_str());
        return false;
    }
    return true;
}

} // namespace

int UnpackPackedMap(zip_t *archive, const std::string &folder, const std::function<bool()> &unchanged)
{
    const ZipCalls *zip = Zip();
    if (!zip || !archive || folder.empty())
        return 0;
    // libzip returns -1 on error, so the loop does not run, `first` stays empty and the call
    // returns 0.
    const zip_int64_t count = zip->getNumEntries(archive, 0);
    std::optional<zip_uint64_t> first, second, byNameFirst, byNameSecond;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip->getName(archive, zip_uint64_t(i), 0);
        if (!raw)
            continue;
        const std::string name(raw);
        // Folder entries (trailing slash) and non-JPEG names count neither for the name match nor
        // for the order.
        if (name.empty() || name.back() == '/' || !isJpegName(name))
            continue;
        const std::string base = baseName(name);
        // Only the first entry with each name is kept. A named entry still takes its place in the
        // plain order below.
        if (!byNameFirst && sameNoCase(base, rudovo_api::FirstPicture))
            byNameFirst = zip_uint64_t(i);
        else if (!byNameSecond && sameNoCase(base, rudovo_api::SecondPicture))
            byNameSecond = zip_uint64_t(i);
        if (!first)
            first = zip_uint64_t(i);
        else if (!second)
            second = zip_uint64_t(i);
    }
    // Name matches win over order. With only "a/svmapgen1.jpg" and "b.jpg", both pictures come
    // from the former and "b.jpg" is ignored. With a single JPEG and no names, `second` becomes
    // `first`.
    if (byNameFirst || byNameSecond) {
        first = byNameFirst ? byNameFirst : byNameSecond;
        second = byNameSecond ? byNameSecond : byNameFirst;
    } else if (!second) {
        second = first;
    }
    if (!first)
        return 0;
    const std::optional<Bytes> one = readPicture(*zip, archive, *first);
    if (!one)
        return 0;
    std::optional<Bytes> two = one;
    // When both indexes are the same, the entry is read once and its bytes are written to both
    // files.
    if (*second != *first) {
        two = readPicture(*zip, archive, *second);
        if (!two)
            return 0;
    }
    std::string dir = folder;
    // Trailing slashes are stripped, but a lone "/" stays; "maps//" becomes "maps".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // `unchanged` is asked only after both pictures are read and before anything is written; the
    // folder may already have been created by then.
    if (!prepareFolder(dir) || (unchanged && !unchanged()))
        return 0;
    // If the first write fails, the second file is not attempted. If the second fails, the first
    // picture has already been replaced.
    return writeFile(dir + '/' + rudovo_api::FirstPicture, *one)
                   && writeFile(dir + '/' + rudovo_api::SecondPicture, *two)
               ? 1
               : 0;
}

int ReadPackedMapFile(const char *file, const char *folder)
{
    const ZipCalls *zip = Zip();
    // Null or empty names are refused before any file is touched.
    if (!zip || !file || !folder || !*file || !*folder)
        return 0;
    // A file written while it is read could give pictures of two versions.
    struct stat before;
    // Only regular files pass, so a directory or device is never handed to libzip.
    if (stat(file, &before) != 0 || !S_ISREG(before.st_mode))
        return 0;
    // Device, inode, size, and modification and change times to the nanosecond are compared; any
    // difference, or a failed stat, gives false.
    const auto unchanged = [file, &before] {
        struct stat now;
        return stat(file, &now) == 0 && now.st_dev == before.st_dev && now.st_ino == before.st_ino
               && now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec
               && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec && now.st_ctim.tv_sec == before.st_ctim.tv_sec
               && now.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
    };
    int error = 0;
    zip_t *archive = zip->open(file, ZIP_RDONLY, &error);
    if (!archive)
        return 0;
    const int result = UnpackPackedMap(archive, folder, unchanged);
    // zip_discard closes the archive without writing anything back.
    zip->discard(archive);
    return result;
}

} // namespace rudovo
