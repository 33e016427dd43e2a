#pragma once

#include <QByteArray>
#include <QImage>

namespace darav {

// A tile is a few kilobytes; anything this large is not one.
inline constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxTilePixels = 1024;

// A tile from a reply's bytes: a picture of at most 1024 pixels a side,
// scaled to the tile size; a null image for anything else.
QImage DecodeTile(const QByteArray &bytes);

} // namespace darav
