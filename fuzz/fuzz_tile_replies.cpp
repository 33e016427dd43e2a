// The online map's tile replies: whatever bytes a tile server sends, decoded
// as the fetcher does.
//
// Input: the body of a tile reply.
//
// Checks: a tile is either nothing or one of the tile size, ready to paint.

#include "FuzzSupport.h"

#include "TileImage.h"
#include "TileMath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QImage tile = darav::DecodeTile(body);
    if (!tile.isNull()) {
        FUZZ_CHECK(tile.size() == QSize(darav::kTileSize, darav::kTileSize));
        FUZZ_CHECK(tile.format() == QImage::Format_ARGB32_Premultiplied);
    }
    return 0;
}
