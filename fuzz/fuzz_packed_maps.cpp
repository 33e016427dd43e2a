// Packed maps: any bytes opened as a zip archive and unpacked as the utility
// library's ReadSVZ does, into a scratch folder.
//
// Input: the bytes of a (possibly broken) ".svz" file.

#include "FuzzSupport.h"

#include "PackedMap.h"
#include "RudovoExports.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // As the library's ReadSVZ gets it: a file name and a folder.
    static fuzz::ScratchFile input(QStringLiteral("map.svz"));
    static const QString folder = input.Sibling(QStringLiteral("unpacked"));
    QDir(folder).removeRecursively();
    const QString file = input.Write(data, size);
    const int result = rudovo::ReadPackedMapFile(QFile::encodeName(file).constData(),
                                                 QFile::encodeName(folder + QLatin1Char('/')).constData());

    // Only the two fixed names are ever written, each a whole JPEG picture
    // within the limit; a failure writes nothing.
    const QStringList written = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (result == 0) {
        FUZZ_CHECK(written.isEmpty());
    } else {
        FUZZ_CHECK(result == 1);
        FUZZ_CHECK(written == QStringList({QLatin1String(rudovo_api::FirstPicture), QLatin1String(rudovo_api::SecondPicture)}));
        for (const QString &name : written) {
            QFile f(QDir(folder).filePath(name));
            FUZZ_CHECK(f.open(QIODevice::ReadOnly));
            FUZZ_CHECK(f.size() <= rudovo_api::kMaxPictureBytes);
            const QByteArray head = f.read(3);
            FUZZ_CHECK(head == QByteArray("\xFF\xD8\xFF", 3));
        }
    }
    return 0;
}
