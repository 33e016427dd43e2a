// Packed maps: any bytes opened as a zip archive and unpacked as the utility
// library's ReadSVZ does, into a scratch folder.
//
// Input: the bytes of a (possibly broken) ".svz" file.

#include "FuzzSupport.h"

#include "PackedMap.h"
#include "RudovoExports.h"

#include <QDir>
#include <QFile>

#include <zip.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString folder = fuzz::ScratchFolder().filePath(QStringLiteral("unpacked"));
    QDir(folder).removeRecursively();

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(data, size, 0, &error);
    FUZZ_CHECK(source != nullptr);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    int result = 0;
    if (archive) {
        result = rudovo::UnpackPackedMap(archive, QFile::encodeName(folder).toStdString());
        zip_discard(archive);
    } else {
        zip_source_free(source);
    }
    zip_error_fini(&error);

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
