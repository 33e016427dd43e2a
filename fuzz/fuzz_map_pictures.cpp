// Map pictures as the map window decodes them: a packed map's two pictures
// under one memory budget.
//
// Input: two pictures; the first two bytes give the first one's length
// (most significant byte first), the rest is the second.
//
// Checks: the pictures decoded never take more than the budget together, nor
// one with what its decoder held beside it (a progressive JPEG's
// coefficients); a picture that does not fit says why; the decoders' limit of
// the program stays as it was. The oracle for a JPEG is libjpeg's own
// reading of its headers, made here: a JPEG that loads has headers libjpeg
// reads, its size, and fitted with the coefficients those headers keep.

#include "FuzzSupport.h"

#include "common/mappicture/MapPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <optional>

#include <jpeglib.h>

namespace {

struct Jump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

struct Header {
    QSize size;
    qint64 coefficientBytes = 0;
};

bool readHeader(jpeg_decompress_struct &info, Jump &jump, const QByteArray &bytes)
{
    if (setjmp(jump.back))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

// What libjpeg reads of the headers, and the coefficient buffer (jdcoefct.c)
// its decoder keeps when the stream has several scans.
std::optional<Header> libjpegHeader(const QByteArray &bytes)
{
    jpeg_decompress_struct info{};
    Jump jump{};
    info.err = jpeg_std_error(&jump.manager);
    jump.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Jump *>(c->err)->back, 1); };
    jump.manager.output_message = [](j_common_ptr) {};
    std::optional<Header> header;
    if (!bytes.isEmpty() && readHeader(info, jump, bytes)) {
        header = Header{QSize(int(info.image_width), int(info.image_height)), 0};
        if (info.progressive_mode || info.comps_in_scan < info.num_components)
            for (int c = 0; c < info.num_components; ++c) {
                const jpeg_component_info &k = info.comp_info[c];
                const qint64 across = (k.width_in_blocks + k.h_samp_factor - 1) / k.h_samp_factor * k.h_samp_factor;
                const qint64 down = (k.height_in_blocks + k.v_samp_factor - 1) / k.v_samp_factor * k.v_samp_factor;
                header->coefficientBytes += across * down * DCTSIZE2 * qint64(sizeof(JCOEF));
            }
    }
    jpeg_destroy_decompress(&info);
    return header;
}

// What Qt's reader takes the bytes for: the decoder it would use.
bool isJpeg(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format() == "jpeg";
}

} // namespace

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
            if (isJpeg(bytes)) {
                const std::optional<Header> header = libjpegHeader(bytes);
                FUZZ_CHECK(header.has_value());
                FUZZ_CHECK(picture->image.size() == header->size);
                FUZZ_CHECK(picture->image.sizeInBytes() + header->coefficientBytes <= left);
            }
            taken += picture->image.sizeInBytes();
        } else {
            FUZZ_CHECK(!error.isEmpty());
        }
        FUZZ_CHECK(taken <= kBudget);
        FUZZ_CHECK(budget.Left() == kBudget - taken);
    }
    return 0;
}
