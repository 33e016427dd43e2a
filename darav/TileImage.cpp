#include "TileImage.h"
#include "TileMath.h"

#include <QBuffer>
#include <QImageReader>

namespace darav {

QImage DecodeTile(const QByteArray &bytes)
{
    if (bytes.size() > kMaxTileBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Judged on the header, before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxTilePixels || size.height() > kMaxTilePixels)
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxTilePixels || image.height() > kMaxTilePixels)
        return {};
    // Tiles made for high-density screens come larger.
    if (image.size() != QSize(kTileSize, kTileSize))
        image = image.scaled(kTileSize, kTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace darav
