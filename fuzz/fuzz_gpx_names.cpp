// The GPX log's element names and values from the boards: the analog names
// and value texts, Windows-1252, written by the GPX writer and read back by
// an XML reader.
//
// Input: up to 32 analog names, one a line, then a zero byte, then the
// values, one a line.
//
// Checks: every file is well-formed XML; each analog value is one element
// whose name is the channel's name (or "Value_" and the index) and whose
// text is the value, with what no XML file may hold as U+FFFD (XmlText).

#include "FuzzSupport.h"

#include "navigation/model/GpxLogger.h"
#include "navigation/model/GpxWriter.h"
#include "platform/Cp1252.h"

#include <QXmlStreamReader>

namespace {
fuzz::ScratchFile *g_file = nullptr;

QStringList lines(QByteArrayView bytes)
{
    QStringList out;
    for (const QByteArray &line : bytes.toByteArray().split('\n'))
        out << platform::FromCp1252(line);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = new fuzz::ScratchFile(QStringLiteral("track.gpx"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QStringList captions = lines(cut < 0 ? input : input.first(cut)).mid(0, 32);
    const QStringList values = cut < 0 ? QStringList() : lines(input.sliced(cut + 1));

    nav::GpxWriter w;
    FUZZ_CHECK(w.CreateFile(g_file->Path(), QStringLiteral("V2.22a"), QStringLiteral("WB SW:2.3a")));
    FUZZ_CHECK(w.AddPoint(QStringLiteral("48.1"), QStringLiteral("11.5")));
    QStringList names;
    for (int i = 0; i < captions.size(); ++i) {
        names << nav::GpxWriter::CleanName(nav::AnalogElementName(captions[i], i));
        FUZZ_CHECK(w.AddExtData(nav::AnalogElementName(captions[i], i), values.value(i)));
    }
    FUZZ_CHECK(w.CloseFile());

    QFile f(g_file->Path());
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&f);
    r.setNamespaceProcessing(false);
    bool inExtensions = false;
    int n = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.qualifiedName() == QLatin1String("extensions")) {
            inExtensions = true;
        } else if (r.isEndElement() && r.qualifiedName() == QLatin1String("extensions")) {
            inExtensions = false;
        } else if (inExtensions && r.isStartElement()) {
            FUZZ_CHECK(n < names.size());
            FUZZ_CHECK(r.qualifiedName() == names[n]);
            FUZZ_CHECK(r.readElementText() == nav::GpxWriter::XmlText(values.value(n)));
            ++n;
        }
    }
    FUZZ_CHECK(!r.hasError());
    FUZZ_CHECK(n == names.size());
    return 0;
}
