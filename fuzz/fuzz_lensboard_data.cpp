// The Lens-Board data file (".cid") the import writes to the board's EEPROM.
//
// Input: the file.
//
// Checks: a file is taken only with at least the 1024 bytes the board keeps,
// and then exactly its first 1024 bytes; a refused file always says why.

#include "FuzzSupport.h"

#include "link/flash/LensBoardData.h"

#include <cstring>

namespace {
fuzz::ScratchFile *g_file = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = new fuzz::ScratchFile(QStringLiteral("lens.cid"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString reason;
    const QByteArray bytes = boardlink::ReadLensBoardFile(g_file->Write(data, size), &reason);
    if (size < boardlink::kLensBoardDataSize) {
        FUZZ_CHECK(bytes.isEmpty());
        FUZZ_CHECK(!reason.isEmpty());
        return 0;
    }
    FUZZ_CHECK(bytes.size() == qsizetype(boardlink::kLensBoardDataSize));
    FUZZ_CHECK(std::memcmp(bytes.constData(), data, boardlink::kLensBoardDataSize) == 0);
    return 0;
}
