#include "JpegLayout.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace nav {

namespace {

struct Component {
    int h = 1; // sampling factors
    int v = 1;
};

struct Frame {
    int width = 0;
    int height = 0;
    bool progressive = false;
    std::vector<Component> components;
};

// The markers of a stream, read as libjpeg reads them: bytes up to the next
// 0xFF are skipped, fill bytes too.
class MarkerWalk {
public:
    explicit MarkerWalk(QByteArrayView b)
        : m_b(b)
    {
    }
    // The next marker, or nothing at the end.
    std::optional<int> next()
    {
        while (m_at < m_b.size() && byte(m_at) != 0xFF)
            ++m_at;
        while (m_at < m_b.size() && byte(m_at) == 0xFF)
            ++m_at;
        if (m_at >= m_b.size())
            return std::nullopt;
        return byte(m_at++);
    }
    // The segment after a marker without its length field; nothing when
    // the length cannot be one or the data end first.
    std::optional<QByteArrayView> segment()
    {
        if (m_at + 2 > m_b.size())
            return std::nullopt;
        const int length = byte(m_at) << 8 | byte(m_at + 1);
        if (length < 2 || m_at + length > m_b.size())
            return std::nullopt;
        const QByteArrayView body = m_b.sliced(m_at + 2, length - 2);
        m_at += length;
        return body;
    }

private:
    int byte(qsizetype i) const { return std::uint8_t(m_b[i]); }
    QByteArrayView m_b;
    qsizetype m_at = 0;
};

int at(QByteArrayView b, qsizetype i) { return std::uint8_t(b[i]); }

bool isFrame(int marker)
{
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<Frame> frame(int marker, QByteArrayView s)
{
    if (s.size() < 6)
        return std::nullopt;
    Frame f;
    f.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    f.height = at(s, 1) << 8 | at(s, 2);
    f.width = at(s, 3) << 8 | at(s, 4);
    const int count = at(s, 5);
    if (count == 0 || s.size() < 6 + 3 * count)
        return std::nullopt;
    for (int c = 0; c < count; ++c) {
        const int factors = at(s, 6 + 3 * c + 1);
        // libjpeg refuses factors outside 1..4; these keep the sum finite.
        f.components.push_back({std::clamp(factors >> 4, 1, 4), std::clamp(factors & 15, 1, 4)});
    }
    return f;
}

qint64 roundUp(qint64 n, int step) { return (n + step - 1) / step * step; }

// Every component's blocks, each line and column padded to whole units of
// its sampling factor, as libjpeg's coefficient buffer holds them.
qint64 coefficientBytes(const Frame &f)
{
    int hMax = 1, vMax = 1;
    for (const Component &c : f.components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    qint64 bytes = 0;
    for (const Component &c : f.components) {
        const qint64 across = (qint64(f.width) * c.h + qint64(hMax) * 8 - 1) / (qint64(hMax) * 8);
        const qint64 down = (qint64(f.height) * c.v + qint64(vMax) * 8 - 1) / (qint64(vMax) * 8);
        bytes += roundUp(across, c.h) * roundUp(down, c.v) * 64 * 2;
    }
    return bytes;
}

} // namespace

qint64 JpegWholeImageBytes(QByteArrayView jpeg)
{
    if (jpeg.size() < 2 || at(jpeg, 0) != 0xFF || at(jpeg, 1) != 0xD8)
        return 0;
    MarkerWalk walk(jpeg.sliced(2));
    std::optional<Frame> f;
    while (const std::optional<int> marker = walk.next()) {
        // Markers without a segment: restarts and the temporary marker.
        if ((*marker >= 0xD0 && *marker <= 0xD7) || *marker == 0x01)
            continue;
        if (*marker == 0xD8 || *marker == 0xD9)
            return 0;
        const std::optional<QByteArrayView> s = walk.segment();
        if (!s)
            return 0;
        if (isFrame(*marker) && !f) {
            f = frame(*marker, *s);
            if (!f)
                return 0;
        } else if (*marker == 0xDA) {
            if (!f || s->isEmpty())
                return 0;
            const bool oneScan = !f->progressive && at(*s, 0) >= int(f->components.size());
            return oneScan ? 0 : coefficientBytes(*f);
        }
    }
    return 0;
}

} // namespace nav
