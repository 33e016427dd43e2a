// The INI file reader and writer: every name it lists must be found again, a
// value written under a listed name must replace that entry, and the file
// written must read back with the same sections and the values written.
// Sections read alone read as they do in the whole file.

#include "FuzzSupport.h"

#include "platform/IniFile.h"

#include <utility>
#include <vector>

using platform::TIniFile;

namespace {
fuzz::ScratchFile *g_file = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = new fuzz::ScratchFile(QStringLiteral("settings.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString &path = g_file->Write(data, size);
    const QString fuzzSection = QStringLiteral("Fuzz");
    QStringList sections;
    std::vector<std::pair<QString, QString>> written;
    {
        // Every other section read alone, and one that is not there: each
        // reads as in the whole file.
        const TIniFile whole(path);
        const QStringList all = whole.ReadSections();
        QStringList asked{QStringLiteral("Absent")};
        for (qsizetype i = 0; i < all.size(); i += 2)
            asked << all[i];
        const TIniFile some(path, asked);
        for (const QString &s : asked) {
            FUZZ_CHECK(some.SectionExists(s) == whole.SectionExists(s));
            const QStringList keys = whole.ReadSection(s);
            FUZZ_CHECK(some.ReadSection(s) == keys);
            for (const QString &k : keys)
                FUZZ_CHECK(some.ReadString(s, k, QStringLiteral("?")) == whole.ReadString(s, k, QStringLiteral("?")));
        }
    }
    {
        TIniFile ini(path);
        sections = ini.ReadSections();
        for (const QString &s : sections) {
            FUZZ_CHECK(ini.SectionExists(s));
            const QStringList keys = ini.ReadSection(s);
            for (const QString &k : keys) {
                FUZZ_CHECK(ini.ValueExists(s, k));
                ini.ReadInteger(s, k, 0);
                ini.ReadFloat(s, k, 0);
                ini.ReadBool(s, k, false);
            }
            if (keys.isEmpty() || s.compare(fuzzSection, Qt::CaseInsensitive) == 0)
                continue;
            // A listed name is written in place, not added a second time.
            const QString &k = keys.back();
            ini.WriteString(s, k, QStringLiteral("7"));
            FUZZ_CHECK(ini.ReadSection(s).size() == keys.size());
            FUZZ_CHECK(ini.ReadInteger(s, k, 0) == 7);
            written.emplace_back(s, k);
        }
        ini.WriteString(fuzzSection, QStringLiteral("Key"), QStringLiteral("v"));
        FUZZ_CHECK(ini.UpdateFile());
    }

    TIniFile again(path);
    QStringList expected = sections;
    if (!expected.contains(fuzzSection, Qt::CaseInsensitive))
        expected << fuzzSection;
    FUZZ_CHECK(again.ReadSections() == expected);
    for (const auto &[s, k] : written)
        FUZZ_CHECK(again.ReadInteger(s, k, 0) == 7);
    FUZZ_CHECK(again.ReadString(fuzzSection, QStringLiteral("Key"), QString()) == QStringLiteral("v"));
    return 0;
}
