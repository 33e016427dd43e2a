#include "MapPicture.h"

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
} // namespace

qint64 PictureBudgetBytes() { return g_budgetBytes; }
void SetPictureBudgetBytes(qint64 bytes) { g_budgetBytes = bytes; }

bool PictureBudget::Fits(QSize size, QImage::Format format, QString *error) const
{
    // Pictures of unknown format are counted at four bytes a pixel, as most
    // decode; each line takes whole 32-bit words, as the decoder allocates.
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 need = (qint64(size.width()) * std::max(bits, 8) + 31) / 32 * 4 * size.height();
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
    if (size.isValid() && !b.Fits(size, reader.imageFormat(), error))
        return std::nullopt;
    // The decoder's own limit, for a header that tells no size (0 would mean
    // none). It counts whole megabytes: rounded up, so that it never refuses,
    // as unreadable, a picture the budget takes; the decoded picture is
    // judged on the budget below.
    reader.setAllocationLimit(int(std::clamp<qint64>(wholeMbUp(b.Left()), 1, std::numeric_limits<int>::max())));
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > kMaxPictureFileBytes) {
        if (error)
            *error = QStringLiteral("The picture file is too large: %1 MB; a map picture may have %2 MB at the most.")
                         .arg(wholeMbUp(file.size()))
                         .arg(kMaxPictureFileBytes / kMb);
        return std::nullopt;
    }
    return DecodePicture(file.readAll(), error, budget);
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
