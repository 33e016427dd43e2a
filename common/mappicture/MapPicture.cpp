#include "MapPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace nav {

bool PictureBudget::Fits(QSize size, QImage::Format format, QString *error) const
{
    // Pictures of unknown format are counted at four bytes a pixel, as most decode.
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 need = qint64(size.width()) * size.height() * std::max(bits, 8) / 8;
    if (need <= m_left)
        return true;
    if (error)
        *error = QStringLiteral("%1 x %2 pixels need %3 MB; the map's pictures may take %4 MB together, %5 MB are left")
                     .arg(size.width())
                     .arg(size.height())
                     .arg((need + (1 << 20) - 1) >> 20)
                     .arg(kPictureAllocationLimitMb)
                     .arg(std::max<qint64>(m_left, 0) >> 20);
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
    // The decoder's own limit for a header that tells no size (0 would mean none).
    reader.setAllocationLimit(int(std::clamp<qint64>(b.Left() >> 20, 1, kPictureAllocationLimitMb)));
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
            *error = QStringLiteral("file too large");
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
