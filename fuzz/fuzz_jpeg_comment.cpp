// Map pictures' comments: the segment walk over any bytes, the writer that
// puts a comment in front, and the geo text read from whatever was found.
//
// Input: the bytes of a (possibly broken) JPEG stream.

#include "FuzzSupport.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"

#include <QByteArray>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of its own, exactly as long: reading past it shows.
    const QByteArray jpeg(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString comment = nav::ReadJpegComment(jpeg);
    FUZZ_CHECK(comment.size() <= nav::kCommentReadLimit);

    const nav::GeoComment geo = nav::ParseGeoComment(comment);
    if (geo.outcome == nav::GeoComment::Outcome::Corners) {
        FUZZ_CHECK(geo.words == nav::kGeoWords);
        for (double v : geo.corners)
            FUZZ_CHECK(std::isfinite(v));
        FUZZ_CHECK(geo.corners[2] != geo.corners[4] && geo.corners[3] != geo.corners[5]);
    }

    // A written comment is the first one found, and the rest is kept.
    const QString text = nav::GeoText(10.5, 10.4, 20.1, 20.3);
    const QByteArray written = nav::WriteJpegComment(jpeg, text);
    FUZZ_CHECK(nav::ReadJpegComment(written) == text);
    const qsizetype head = 2;
    FUZZ_CHECK(written.left(head) == (jpeg.size() >= 2 ? jpeg.left(2) : QByteArray("\xFF\xD8", 2)));
    qsizetype rest = 2;
    if (jpeg.size() >= 6 && std::uint8_t(jpeg[2]) == 0xFF && std::uint8_t(jpeg[3]) == 0xFE)
        rest = std::min<qsizetype>(jpeg.size(), 4 + (std::uint8_t(jpeg[4]) << 8 | std::uint8_t(jpeg[5])));
    FUZZ_CHECK(written.mid(head + 4 + text.size() + 1) == jpeg.mid(std::min(rest, jpeg.size())));
    return 0;
}
