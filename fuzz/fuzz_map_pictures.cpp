// Map pictures as the map window decodes them: a packed map's two pictures
// under one memory budget.
//
// Input: two pictures; the first two bytes give the first one's length
// (most significant byte first), the rest is the second.
//
// Checks: the pictures decoded never take more than the budget together, nor
// one with what its decoder held beside it (a progressive JPEG's
// coefficients); a picture that does not fit says why; the decoders' limit of
// the program stays as it was.

#include "FuzzSupport.h"

#include "common/mappicture/JpegLayout.h"
#include "common/mappicture/MapPicture.h"

#include <QImageReader>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t first = std::min<std::size_t>((std::size_t(data[0]) << 8) | data[1], size - 2);
    const QByteArray pictures[] = {QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(first)),
                                   QByteArray(reinterpret_cast<const char *>(data + 2 + first), qsizetype(size - 2 - first))};
    // A small budget: the sums matter, not the size.
    constexpr qint64 kBudget = 4 * 1024 * 1024;
    nav::PictureBudget budget(kBudget);
    qint64 taken = 0;
    const int limit = QImageReader::allocationLimit();
    for (const QByteArray &bytes : pictures) {
        QString error;
        const qint64 left = budget.Left();
        const std::optional<nav::TMyJPEG> picture = nav::DecodePicture(bytes, &error, &budget);
        FUZZ_CHECK(QImageReader::allocationLimit() == limit);
        if (picture) {
            FUZZ_CHECK(!picture->image.isNull());
            FUZZ_CHECK(picture->bytes == bytes);
            FUZZ_CHECK(picture->image.sizeInBytes() + nav::JpegWholeImageBytes(bytes) <= left);
            taken += picture->image.sizeInBytes();
        } else {
            FUZZ_CHECK(!error.isEmpty());
        }
        FUZZ_CHECK(taken <= kBudget);
        FUZZ_CHECK(budget.Left() == kBudget - taken);
    }
    return 0;
}
