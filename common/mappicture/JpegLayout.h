#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// What decoding a JPEG stream holds beside the picture, read from the
// stream's headers by libjpeg itself, so the count sees what the decoder
// will see.
namespace nav {

// The bytes libjpeg keeps for a stream decoded in several scans: a
// progressive stream, or one whose first scan holds only some of its
// components. Such a stream keeps every component's coefficients, two bytes
// for each of a block's 64, until its last scan; a stream read in one scan
// keeps a few lines, counted as 0. Nothing when libjpeg cannot read the
// headers up to the first scan: the decoder would refuse the stream too.
std::optional<qint64> JpegWholeImageBytes(QByteArrayView jpeg);

} // namespace nav
