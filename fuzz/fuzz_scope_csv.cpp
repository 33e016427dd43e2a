// The scope's CSV import.

#include "FuzzSupport.h"

#include "hub/model/ScopeFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const hub::ScopeImport im = hub::ImportScopeCsv(file);
    FUZZ_CHECK(im.titles.size() <= 32);
    FUZZ_CHECK(im.records >= 0 && im.skipped >= 0);
    FUZZ_CHECK(im.enoughLines || (im.records == 0 && im.points.empty()));
    int lastX = 0;
    for (const hub::ScopeImport::Point &p : im.points) {
        FUZZ_CHECK(p.series >= 0 && p.series < im.titles.size());
        FUZZ_CHECK(p.x >= lastX && p.x >= 1 && p.x <= im.records);
        lastX = p.x;
    }
    // Every column of every record is either a point or a skipped value; the
    // columns past the 32 taken are skipped.
    const std::int64_t cells = std::int64_t(im.records) * im.titles.size();
    const std::int64_t accounted = std::int64_t(im.points.size()) + im.skipped;
    if (im.titles.size() < 32)
        FUZZ_CHECK(accounted == cells);
    else
        FUZZ_CHECK(accounted >= cells);
    return 0;
}
