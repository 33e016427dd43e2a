#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// A map picture as the map window holds it: the decoded picture and the
// file's bytes, which keep the comment that decoding drops.
namespace nav {

struct TMyJPEG {
    QImage image;
    QByteArray bytes;
};

// Files above this size are not read (a map of 20000 x 20000 pixels stays far below).
inline constexpr qint64 kMaxPictureFileBytes = 256ll * 1024 * 1024;
// The decoder's limit for one picture in memory, in megabytes.
inline constexpr int kPictureAllocationLimitMb = 512;

// Decodes a picture from its bytes; an empty result and `error` set when it
// cannot be decoded.
std::optional<TMyJPEG> DecodePicture(QByteArray bytes, QString *error = nullptr);
// Reads and decodes a picture file.
std::optional<TMyJPEG> LoadPictureFile(const QString &path, QString *error = nullptr);

// Encodes a picture as JPEG (the class library's default quality).
QByteArray EncodeJpeg(const QImage &image);

// Width divided by height; 1 for a picture without extent.
float PictureAspect(const QImage &image);

} // namespace nav
