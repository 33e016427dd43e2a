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
// The memory one map's decoded pictures may take, in megabytes.
inline constexpr int kPictureAllocationLimitMb = 512;

// Test seam: the memory a new budget holds; kPictureAllocationLimitMb
// megabytes in the program.
qint64 PictureBudgetBytes();
void SetPictureBudgetBytes(qint64 bytes);

// The memory the decoded pictures of one map may take together: a packed
// map's pictures share what one picture may have.
class PictureBudget {
public:
    explicit PictureBudget(qint64 bytes = PictureBudgetBytes())
        : m_total(bytes)
        , m_left(bytes)
    {
    }
    qint64 Left() const { return m_left; }
    // Whether a picture of this size and format fits what is left, with
    // `decoderBytes` its decoder holds beside it while it decodes; `error`
    // says why not: the picture's size, what it needs, and the limit.
    bool Fits(QSize size, QImage::Format format, QString *error, qint64 decoderBytes = 0) const;
    void Take(const QImage &image) { m_left -= image.sizeInBytes(); }

private:
    qint64 m_total;
    qint64 m_left;
};

// Decodes a picture from its bytes within the budget (a budget of its own
// when none is given) and takes its share; an empty result and `error` set
// when it cannot be decoded or does not fit. What the decoder holds while it
// decodes counts too (a progressive JPEG's coefficients); what other image
// loads of the program may take stays as it was.
std::optional<TMyJPEG> DecodePicture(QByteArray bytes, QString *error = nullptr, PictureBudget *budget = nullptr);
// Reads and decodes a picture file, as DecodePicture; only a regular file
// is read.
std::optional<TMyJPEG> LoadPictureFile(const QString &path, QString *error = nullptr, PictureBudget *budget = nullptr);

// Encodes a picture as JPEG (the class library's default quality).
QByteArray EncodeJpeg(const QImage &image);

// Width divided by height; 1 for a picture without extent.
float PictureAspect(const QImage &image);

} // namespace nav
