#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What decoding a JPEG stream holds beside the picture, read from the
// stream's frame and first scan headers.
namespace nav {

// The bytes libjpeg keeps for a stream decoded in several scans: a
// progressive stream, or one whose first scan holds only some of its
// components. Such a stream keeps every component's coefficients, two bytes
// for each of a block's 64, until its last scan; a stream read in one scan
// keeps a few lines. 0 for a one-scan stream, and for bytes that are no JPEG
// or whose headers cannot be read.
qint64 JpegWholeImageBytes(QByteArrayView jpeg);

} // namespace nav
