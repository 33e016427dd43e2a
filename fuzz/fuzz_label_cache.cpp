// The analog-name cache file: read it, and what was read must write back and
// read again as the same names.

#include "FuzzSupport.h"

#include "hub/model/LiveData.h"

namespace {
fuzz::ScratchFile *g_file = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = new fuzz::ScratchFile(QStringLiteral("labels.dat"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto names = hub::LoadLabelFile(g_file->Write(data, size));
    if (!names)
        return 0;
    FUZZ_CHECK(names->size() == hub::kAnalogCount);
    const QString copy = g_file->Sibling(QStringLiteral("LabelCache/copy.dat"));
    FUZZ_CHECK(hub::SaveLabelFile(copy, *names));
    FUZZ_CHECK(hub::LoadLabelFile(copy) == names);
    return 0;
}
