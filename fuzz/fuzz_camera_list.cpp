// The camera tool's model list ("camera.ini"): whatever the file holds, the
// list is "manually" and at most 48 models, each with a finite chip size,
// or no list at all when there are too many.

#include "FuzzSupport.h"

#include "missions/model/CameraFootprint.h"

#include <cmath>

namespace {
fuzz::ScratchFile *g_file = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = new fuzz::ScratchFile(QStringLiteral("camera.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString &path = g_file->Write(data, size);
    const std::optional<missions::CameraList> list = missions::ReadCameraList(path, QStringLiteral("manually"));
    FUZZ_CHECK(list.has_value());
    FUZZ_CHECK(!list->tooLarge);   // inputs stay far below the limit
    // A file in a coding the reader does not take is refused with its reason.
    if (!list->readError.isEmpty()) {
        FUZZ_CHECK(list->names.isEmpty() && list->chips.empty());
        return 0;
    }
    if (list->tooMany) {
        FUZZ_CHECK(list->names.isEmpty() && list->chips.empty());
        return 0;
    }
    FUZZ_CHECK(list->names.size() >= 1 && list->names.size() <= missions::kMaxCameraEntries);
    FUZZ_CHECK(list->names.front() == QStringLiteral("manually"));
    FUZZ_CHECK(std::size_t(list->names.size()) == list->chips.size());
    for (const missions::Chip &c : list->chips)
        FUZZ_CHECK(std::isfinite(c.width) && std::isfinite(c.height));
    return 0;
}
