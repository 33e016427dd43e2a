// A JetiBox screen as the packet splitter hands it over (the bytes between
// 0xFE and 0xFF, of any length): always two lines of 16 characters.

#include "FuzzSupport.h"

#include "hub/model/JetiScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray screen(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto lines = hub::JetiScreenLines(screen);
    for (const QString &line : lines)
        FUZZ_CHECK(line.size() == hub::kJetiLineChars);
    for (int i = 0; i < hub::kJetiScreenBytes; ++i) {
        const QChar shown = lines[size_t(i / hub::kJetiLineChars)][i % hub::kJetiLineChars];
        const int byte = i < int(size) ? data[i] : ' ';
        if (byte == 0x7E)
            FUZZ_CHECK(shown == QChar('>'));
        else if (byte == 0x7F)
            FUZZ_CHECK(shown == QChar('<'));
        else if (byte < 0x80)
            FUZZ_CHECK(shown == QChar(byte));
    }
    return 0;
}
