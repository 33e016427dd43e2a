// The firmware file reader: Intel HEX, or the ".svx" container when the name
// says so. Input: byte 0 chooses the kind (bit 0: container), whether the port
// can report (bit 1) and the image (bit 2: a small one, whose end small files
// reach; clearing the full image costs most of a run); the rest is the file.
// The reader's verdict, image and size must equal those of a plain decode of
// the same text, written here without the reader's streaming: the file split
// into lines, each line cut into its records.

#include "FuzzSupport.h"

#include "link/flash/HexFile.h"

#include <QByteArray>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {
fuzz::ScratchFile *g_hex = nullptr;
fuzz::ScratchFile *g_container = nullptr;
constexpr std::uint32_t kSmallImage = 4096;
std::unique_ptr<std::uint8_t[]> g_image;
std::unique_ptr<std::uint8_t[]> g_smallImage;
std::size_t g_reported = 0;
struct Decoded {
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::uint32_t size = 0;
};

int digit(char c)
{
    const QByteArray hex("0123456789ABCDEF0123456789abcdef");
    const qsizetype i = hex.indexOf(c);
    return i < 0 ? -1 : int(i % 16);
}

// The bytes of a record's hex digits; nothing when one is no digit or missing.
std::optional<QByteArray> hexBytes(const QByteArray &text, qsizetype from, int n)
{
    if (from + 2 * n > text.size())
        return std::nullopt;
    QByteArray out;
    for (int k = 0; k < n; ++k) {
        const int hi = digit(text[from + 2 * k]);
        const int lo = digit(text[from + 2 * k + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::optional<Decoded> plainHex(const QByteArray &file, std::uint32_t imageSize)
{
    Decoded d;
    std::uint32_t base = 0;
    // Lines end in CR LF, LF or CR alone.
    QByteArray lines = file;
    lines.replace('\r', '\n');
    for (QByteArray line : lines.split('\n')) {
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        qsizetype pos = 0;
        while (pos < line.size()) {
            if (line[pos] != ':')
                return std::nullopt;
            const auto head = hexBytes(line, pos + 1, 4);
            if (!head)
                return std::nullopt;
            const int count = std::uint8_t(head->at(0));
            const std::uint32_t address = std::uint32_t(std::uint8_t(head->at(1)) << 8 | std::uint8_t(head->at(2)));
            const int type = std::uint8_t(head->at(3));
            // Every type but data has its count fixed.
            const std::map<int, int> fixed = {{1, 0}, {2, 2}, {3, 4}, {4, 2}, {5, 4}};
            if (const auto f = fixed.find(type); f != fixed.end() && f->second != count)
                return std::nullopt;
            const int n = count;
            const auto body = hexBytes(line, pos + 9, n + 1);
            if (!body)
                return std::nullopt;
            pos += 9 + 2 * (n + 1);
            // Every record's checksum counts, whatever its type.
            std::uint8_t sum = 0;
            for (char c : *head + *body)
                sum = std::uint8_t(sum + std::uint8_t(c));
            if (sum != 0)
                return std::nullopt;
            if (type != 0 && type != 1 && type != 2 && type != 4)
                continue; // start addresses and unknown types: nothing for the image
            const auto word = [&] { return std::uint32_t(std::uint8_t(body->at(0)) << 8 | std::uint8_t(body->at(1))); };
            if (type == 1) // a file without a data byte has nothing to flash
                return d.size > 0 ? std::optional(d) : std::nullopt;
            if (type == 2)
                base = word() << 4;
            if (type == 4)
                base = word() << 16;
            // A record without bytes writes nothing, wherever it points.
            for (int k = 0; type == 0 && k < n; ++k) {
                const std::uint64_t at = std::uint64_t(base) + address + std::uint64_t(k);
                if (at >= imageSize || !d.bytes.emplace(std::uint32_t(at), std::uint8_t(body->at(k))).second)
                    return std::nullopt;
                d.size = std::max(d.size, std::uint32_t(at + 1));
            }
        }
    }
    return std::nullopt; // no end-of-file record
}

// Byte values apart by white space and nothing else, whole records of a
// 16-bit length and its bytes: at least one with bytes, then one of length 0.
// A last byte of one digit right after one of two is a cut.
std::optional<Decoded> plainContainer(const QByteArray &file, std::uint32_t imageSize)
{
    QByteArray bytes;
    int digits = 0, digitsBefore = 0;
    for (const QByteArray &item : file.simplified().split(' ')) {
        for (qsizetype i = 0; i < item.size(); i += 2) {
            const auto value = item.size() - i >= 2 ? hexBytes(item, i, 1) : hexBytes(item + '0', i, 1);
            if (!value)
                return std::nullopt;
            digitsBefore = digits;
            digits = item.size() - i >= 2 ? 2 : 1;
            // One digit alone is its own value, not its high half.
            bytes += digits == 2 ? value->at(0) : char(std::uint8_t(value->at(0)) >> 4);
        }
    }
    if (bytes.isEmpty() || bytes.size() > qsizetype(imageSize) || (digits == 1 && digitsBefore == 2))
        return std::nullopt;
    // Records with bytes, then the one of length 0, last.
    std::vector<int> lengths;
    for (qsizetype at = 0; at < bytes.size();) {
        if (at + 2 > bytes.size())
            return std::nullopt;
        lengths.push_back(std::uint8_t(bytes[at]) << 8 | std::uint8_t(bytes[at + 1]));
        at += 2 + lengths.back();
        if (at > bytes.size())
            return std::nullopt;
    }
    if (lengths.size() < 2 || lengths.back() != 0 || std::count(lengths.begin(), lengths.end(), 0) != 1)
        return std::nullopt;
    Decoded d;
    for (char b : bytes)
        d.bytes[d.size++] = std::uint8_t(b);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_hex = new fuzz::ScratchFile(QStringLiteral("firmware.hex"));
    g_container = new fuzz::ScratchFile(QStringLiteral("firmware.svx"));
    // Exactly the image's size: a write past it is a heap overflow.
    g_image = std::make_unique<std::uint8_t[]>(boardlink::kFlashImageSize);
    g_smallImage = std::make_unique<std::uint8_t[]>(kSmallImage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool container = data[0] & 1;
    const bool canReport = data[0] & 2;
    const bool small = data[0] & 4;
    std::uint8_t *image = small ? g_smallImage.get() : g_image.get();
    const std::uint32_t imageSize = small ? kSmallImage : boardlink::kFlashImageSize;
    fuzz::ScratchFile &file = container ? *g_container : *g_hex;
    const QString &path = file.Write(data + 1, size - 1);
    FUZZ_CHECK(boardlink::IsContainerFileName(path) == container);

    boardlink::HexReport report;
    report.Write = [](const QByteArray &text, const QColor &) { g_reported += std::size_t(text.size()); };
    report.Tr = [](const QString &t) { return t; };
    report.CanReport = [canReport] { return canReport; };

    std::uint32_t programSize = 0xFFFFFFFF;
    bool changed = true;
    const bool ok = boardlink::ReadHexFile(path, image, imageSize, programSize, report, &changed);
    FUZZ_CHECK(!changed);
    FUZZ_CHECK(programSize <= imageSize);
    if (ok && container)
        FUZZ_CHECK(programSize <= size - 1);

    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::optional<Decoded> plain = container ? plainContainer(text, imageSize) : plainHex(text, imageSize);
    FUZZ_CHECK(ok == plain.has_value());
    if (!ok)
        return 0;
    FUZZ_CHECK(programSize == plain->size);
    FUZZ_CHECK(programSize > 0);
    // Every byte as decoded, and zero wherever no record wrote.
    auto next = plain->bytes.cbegin();
    for (std::uint32_t a = 0; a < programSize; ++a) {
        const bool written = next != plain->bytes.cend() && next->first == a;
        FUZZ_CHECK(image[a] == (written ? next->second : 0));
        if (written)
            ++next;
    }
    return 0;
}
