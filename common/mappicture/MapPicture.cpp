#include "MapPicture.h"

#include "JpegLayout.h"

#include "platform/FileState.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <limits>

namespace nav {
namespace {
constexpr qint64 kMb = 1024 * 1024;
qint64 g_budgetBytes = kPictureAllocationLimitMb * kMb;

qint64 wholeMbUp(qint64 bytes) { return (bytes + kMb - 1) / kMb; }

// The bytes a picture of `bits` a pixel takes: each line in whole 32-bit
// words, as the decoders allocate.
qint64 pictureBytes(QSize size, int bits)
{
    return (qint64(size.width()) * std::max(bits, 8) + 31) / 32 * 4 * size.height();
}

// The decoders' limit is one for the whole program: it is this picture's
// while it decodes, and what it was for every other load afterwards.
class AllocationLimit {
public:
    explicit AllocationLimit(int mb)
        : m_before(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_before); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    int m_before;
};

int bitsPerPixel(QImage::Format format)
{
    // Pictures of unknown format are counted at four bytes a pixel, as most decode.
    return format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
}
} // namespace

qint64 PictureBudgetBytes() { return g_budgetBytes; }
void SetPictureBudgetBytes(qint64 bytes) { g_budgetBytes = bytes; }

bool PictureBudget::Fits(QSize size, QImage::Format format, QString *error, qint64 decoderBytes) const
{
    const qint64 need = pictureBytes(size, bitsPerPixel(format)) + decoderBytes;
    if (need <= m_left)
        return true;
    if (error)
        *error = QStringLiteral("The picture is too large: %1 x %2 pixels need %3 MB; the map's pictures may take %4 MB "
                                "together, %5 MB are left.")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(wholeMbUp(need))
                     .arg(m_total / kMb)
                     .arg(std::max<qint64>(m_left, 0) / kMb);
    return false;
}

std::optional<TMyJPEG> DecodePicture(QByteArray bytes, QString *error, PictureBudget *budget)
{
    PictureBudget own;
    PictureBudget &b = budget ? *budget : own;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Judged on the header, before anything is decoded.
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    // A JPEG's count comes from libjpeg's own reading of its headers; a
    // stream whose headers it cannot read has no count and is no picture.
    std::optional<qint64> decoderBytes = 0;
    if (reader.format() == "jpeg")
        decoderBytes = JpegWholeImageBytes(bytes);
    if (!decoderBytes) {
        if (error)
            *error = QStringLiteral("The picture cannot be read: its JPEG headers are damaged.");
        return std::nullopt;
    }
    if (size.isValid() && !b.Fits(size, format, error, *decoderBytes))
        return std::nullopt;
    // The decoder's own limit (0 would mean none) guards a header that tells
    // no size. Where the header told it, the budget above has judged the
    // picture, and the decoder's limit only keeps it from refusing, as
    // unreadable, a picture the budget takes: some decoders count more than
    // the picture takes (a grayscale JPEG, held at one byte a pixel, is
    // counted at four). The limit counts whole megabytes, rounded up; the
    // decoded picture is judged on the budget below.
    qint64 limit = b.Left();
    if (size.isValid())
        limit = std::max(limit, pictureBytes(size, std::max(bitsPerPixel(format), 32)));
    const AllocationLimit guard(int(std::clamp<qint64>(wholeMbUp(limit), 1, std::numeric_limits<int>::max())));
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return std::nullopt;
    }
    if (!b.Fits(image.size(), image.format(), error))
        return std::nullopt;
    b.Take(image);
    buffer.close();
    return TMyJPEG{std::move(image), std::move(bytes)};
}

std::optional<TMyJPEG> LoadPictureFile(const QString &path, QString *error, PictureBudget *budget)
{
    // A FIFO or a device would hold the reading, or never end it.
    QFile file;
    if (!platform::OpenRegularFile(file, path, error))
        return std::nullopt;
    const std::optional<platform::FileState> before = platform::FileStateOf(file.handle());
    const auto tooLarge = [error](const QString &size) {
        if (error)
            *error = QStringLiteral("The picture file is too large: %1; a map picture may have %2 MB at the most.")
                         .arg(size)
                         .arg(kMaxPictureFileBytes / kMb);
        return std::nullopt;
    };
    if (file.size() > kMaxPictureFileBytes)
        return tooLarge(QStringLiteral("%1 MB").arg(wholeMbUp(file.size())));
    // The size told is no bound: a file of /proc tells 0 and may never end.
    std::optional<QByteArray> bytes = platform::ReadAtMost(file, kMaxPictureFileBytes, error);
    if (!bytes)
        return std::nullopt;
    if (bytes->size() > kMaxPictureFileBytes)
        return tooLarge(QStringLiteral("more than %1 MB").arg(kMaxPictureFileBytes / kMb));
    if (!platform::UnchangedSince(before, file.handle(), path)) {
        if (error)
            *error = platform::ChangedWhileReadReason();
        return std::nullopt;
    }
    return DecodePicture(std::move(*bytes), error, budget);
}

QByteArray EncodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

float PictureAspect(const QImage &image)
{
    return image.height() > 0 ? float(image.width()) / float(image.height()) : 1.0f;
}

} // namespace nav
