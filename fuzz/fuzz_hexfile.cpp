// The firmware file reader: Intel HEX, or the ".svx" container when the name
// says so. Input: byte 0 chooses the kind (bit 0: container), whether the port
// can report (bit 1) and the image (bit 2: a small one, whose end small files
// reach; clearing the full image costs most of a run); the rest is the file.

#include "FuzzSupport.h"

#include "link/flash/HexFile.h"

#include <memory>

namespace {
fuzz::ScratchFile *g_hex = nullptr;
fuzz::ScratchFile *g_container = nullptr;
constexpr std::uint32_t kSmallImage = 4096;
std::unique_ptr<std::uint8_t[]> g_image;
std::unique_ptr<std::uint8_t[]> g_smallImage;
std::size_t g_reported = 0;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_hex = new fuzz::ScratchFile(QStringLiteral("firmware.hex"));
    g_container = new fuzz::ScratchFile(QStringLiteral("firmware.svx"));
    // Exactly the image's size: a write past it is a heap overflow.
    g_image = std::make_unique<std::uint8_t[]>(boardlink::kFlashImageSize);
    g_smallImage = std::make_unique<std::uint8_t[]>(kSmallImage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool container = data[0] & 1;
    const bool canReport = data[0] & 2;
    const bool small = data[0] & 4;
    std::uint8_t *image = small ? g_smallImage.get() : g_image.get();
    const std::uint32_t imageSize = small ? kSmallImage : boardlink::kFlashImageSize;
    fuzz::ScratchFile &file = container ? *g_container : *g_hex;
    const QString &path = file.Write(data + 1, size - 1);
    FUZZ_CHECK(boardlink::IsContainerFileName(path) == container);

    boardlink::HexReport report;
    report.Write = [](const QByteArray &text, const QColor &) { g_reported += std::size_t(text.size()); };
    report.Tr = [](const QString &t) { return t; };
    report.CanReport = [canReport] { return canReport; };

    std::uint32_t programSize = 0xFFFFFFFF;
    const bool ok = boardlink::ReadHexFile(path, image, imageSize, programSize, report);
    FUZZ_CHECK(programSize <= imageSize);
    if (ok && container)
        FUZZ_CHECK(programSize <= size - 1);
    return 0;
}
