/*
 * Reads, decodes and encodes map pictures with Qt's image reader and writer. DecodePicture keeps
 * the undecoded bytes beside the image in TMyJPEG. LoadPictureFile checks the file size, then
 * hands the bytes to DecodePicture.
 */
#include "MapPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

namespace nav {

std::optional<TMyJPEG> DecodePicture(QByteArray bytes, QString *error)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // With this limit, a picture needing more memory than kPictureAllocationLimitMb fails to
    // decode rather than being allocated.
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    QImage image = reader.read();
    // A failed decode reports the reader's message and returns no picture.
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return std::nullopt;
    }
    buffer.close();
    return TMyJPEG{std::move(image), std::move(bytes)};
}

std::optional<TMyJPEG> LoadPictureFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxPictureFileBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return std::nullopt;
    }
    return DecodePicture(file.readAll(), error);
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
    // A height of 0 would divide by zero, so it answers 1.
    return image.height() > 0 ? float(image.width()) / float(image.height()) : 1.0f;
}

} // namespace nav
