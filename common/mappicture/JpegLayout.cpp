#include "JpegLayout.h"

// jpeglib.h wants size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <csetjmp>

#include <jpeglib.h>

namespace nav {

namespace {

// libjpeg ends on an error by calling error_exit, which must not return;
// it jumps back to the reader instead. Only plain data lives between the
// jump and its target.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->back, 1);
}

// Warnings (bytes skipped, data cut short) go nowhere: the verdict is the
// reader's, and stderr is no place for a picture's faults.
void quiet(j_common_ptr) {}

// What libjpeg's coefficient buffer holds for a stream read in several
// scans: each component's blocks, each line and column padded to whole
// units of its sampling factor (jdcoefct.c).
qint64 coefficientBytes(const jpeg_decompress_struct &info)
{
    const auto roundUp = [](qint64 n, int step) { return (n + step - 1) / step * step; };
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor)
                 * roundUp(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

// The header read into `info`; false when libjpeg refused it. Kept apart so
// that no object with a destructor lies across the jump.
bool readHeader(jpeg_decompress_struct &info, ErrorJump &error, const unsigned char *data, unsigned long size)
{
    if (setjmp(error.back))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

} // namespace

std::optional<qint64> JpegWholeImageBytes(QByteArrayView jpeg)
{
    jpeg_decompress_struct info{};
    ErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.output_message = quiet;
    // An empty buffer would be refused as no input at all.
    const bool read = !jpeg.isEmpty()
                      && readHeader(info, error, reinterpret_cast<const unsigned char *>(jpeg.data()),
                                    static_cast<unsigned long>(jpeg.size()));
    std::optional<qint64> bytes;
    if (read) {
        // The first scan's component count decides, as in libjpeg's own
        // input setup: several scans keep the whole image's coefficients.
        const bool severalScans = info.progressive_mode || info.comps_in_scan < info.num_components;
        bytes = severalScans ? coefficientBytes(info) : 0;
    }
    jpeg_destroy_decompress(&info);
    return bytes;
}

} // namespace nav
