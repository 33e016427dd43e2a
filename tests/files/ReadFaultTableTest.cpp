// Every reader of the file inventory against every way a read can fail or a
// file can look. Run with read_fault_injection preloaded (see CMakeLists.txt).
#include "../support/FileOpeners.h"
#include "../support/ReadFaultInjection.h"
#include "../support/ScriptedDialogs.h"
#include "../support/SvzFiles.h"

#include "common/mappicture/MapPicture.h"
#include "common/translation/LanguageText.h"
#include "hub/model/LiveData.h"
#include "hub/model/ScopeFiles.h"
#include "link/flash/HexFile.h"
#include "link/flash/IspCommand.h"
#include "link/flash/LensBoardData.h"
#include "missions/model/CameraFootprint.h"
#include "missions/model/MissionFiles.h"
#include "navigation/model/RawLog.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"
#include "platform/SettingsFormat.h"
#include "platform/TextLines.h"
#include "settings/model/ParamEditorModel.h"
#include "settings/model/WBParamRecords.h"

#include "FormPlacement.h"
#include "PackedMap.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a reader made of a file: refused (with its reason, when it gives
// one), or what it read, as text that two reads of the same content share.
struct Outcome {
    // True when the reader turned the file down; content is then left empty and only reason may be
    // set.
    bool refused = false;
    // May stay empty even on a refusal, for readers whose givesReason is false.
    QString reason;
    // Built so that equal file contents give equal strings; the test compares it with the plain
    // file's read to spot a file read as something else.
    QString content;
};

// Refusal with the given reason; an empty reason is allowed, and the test checks it only for
// readers with givesReason.
Outcome refusedFor(const QString &why) { return {true, why, {}}; }
Outcome readAs(const QString &content) { return {false, {}, content}; }

// Binary readers skip every case marked as text in kCases, such as the byte order mark or line-end
// variants.
enum class Kind { Text, Binary };

// One row of the table: a named reader, a good sample file and a function that runs the real
// reading code against a path.
struct Reader {
    const char *name;       // as the inventory names it
    Kind kind;
    bool givesReason;       // says why it refused
    QString fileName;       // the reader may tell files by their names
    QByteArray sample;      // a good file, lines ending in LF
    // Reads the file; `thenSave`: then writes back what it read, as the
    // program would after the read, through the same objects. A file refused
    // must come out of it as it was.
    std::function<Outcome(const QString &path, bool thenSave)> read;
};

// Returns the literal "<unreadable>" when the file cannot be opened, so a file that vanished or
// lost read access never compares equal to expected bytes.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// SHA-1 as 40 hex characters; binary readers report this instead of the raw bytes, so equal data
// gives equal content.
QString hashOf(const QByteArray &bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()); }

QString iniContent(const platform::TIniFile &ini)
{
    QString out;
    for (const QString &s : ini.ReadSections())
        for (const QString &k : ini.ReadSection(s))
            out += s + '/' + k + '=' + ini.ReadString(s, k, QStringLiteral("<none>")) + '\n';
    return out;
}

// A small picture of one colour encoded as JPEG, used as the sample for the map picture reader and
// inside the packed map.
QByteArray jpegBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return nav::EncodeJpeg(image);
}

QByteArray lines(const QString &pattern, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += pattern.arg(i).toLatin1() + '\n';
    return out;
}

// The parameter editor's model, as the editor's window holds it.
settings::ParamEditorModel &paramModel()
{
    // Built once, on the first call, and shared by the parameters and mixer readers for the whole
    // test run, so each of those reads clears the part it fills before loading.
    static std::unique_ptr<settings::ParamEditorModel> model = [] {
        auto m = std::make_unique<settings::ParamEditorModel>();
        m->FillShowLists();
        m->BuildFirstShowLists();
        return m;
    }();
    return *model;
}

std::vector<Reader> readers()
{
    using settings::ParamEditorModel;
    std::vector<Reader> r;
    // The sample holds "K\xf6ln" in Cp1252, so a reader that decodes with the wrong encoding reads
    // different content. The save sets S/K to "new" and writes the file only when WriteString
    // accepts it.
    r.push_back({"INI file", Kind::Text, true, "a.ini", "[Keep]\nImportant=1\nOther=K\xf6ln\n[S]\nK=old\n",
                 [](const QString &p, bool save) {
                     platform::TIniFile ini(p);
                     const Outcome o = ini.Refused() ? refusedFor(platform::RefusalReason(ini)) : readAs(iniContent(ini));
                     if (save && ini.WriteString("S", "K", "new"))
                         ini.UpdateFile();
                     return o;
                 }});
    // Opened with a list of sections, S and Keep, while the sample also holds a Tail section; this
    // reader never saves.
    r.push_back({"INI file, some sections", Kind::Text, true, "a.ini", "[Keep]\nImportant=1\n[S]\nK=old\n[Tail]\nT=1\n",
                 [](const QString &p, bool save) {
                     const platform::TIniFile ini(p, QStringList{"S", "Keep"});
                     return ini.Refused() ? refusedFor(platform::RefusalReason(ini)) : readAs(iniContent(ini));
                 }});
    r.push_back({"settings", Kind::Text, false, "Cubelogic_Downloader.conf", "[Setup]\nInstallerVersion=V2.22a\n[Update]\nDaily=true\n",
                 [](const QString &p, bool save) {
                     // The content is collected before the error check, but it is used only when
                     // both QSettings' status and SettingsReadError report no fault.
                     const std::unique_ptr<QSettings> opened = platform::OpenSettingsFile(p);
                     QSettings &s = *opened;
                     QString content;
                     for (const QString &k : s.allKeys())
                         content += k + '=' + s.value(k).toString() + '\n';
                     const QString why = platform::SettingsReadError(p);
                     // SettingsReadError may be empty even on a refusal, which is why this row has
                     // givesReason false.
                     const Outcome o = s.status() != QSettings::NoError || !why.isEmpty() ? refusedFor(why) : readAs(content);
                     // Saving adds Setup/Accepted and syncs through the same QSettings object, so
                     // a refused file must survive this write unchanged.
                     if (save) {
                         s.setValue("Setup/Accepted", "1");
                         platform::SyncSettings(s);
                     }
                     return o;
                 }});
    r.push_back({"parameters", Kind::Text, true, "set.svp",
                 "[Setup]\nName=K\xf6ln\nIniVersion=5\n[Channels]\nNick=5\nRoll=9\nGas=13\nGier=16\n",
                 [](const QString &p, bool save) {
                     platform::ScopedScriptedDialogs dialogs;
                     ParamEditorModel &m = paramModel();
                     // Cleared first, because the model is shared and would otherwise keep bytes
                     // from an earlier load.
                     m.ParamSetBuffer.fill(0);
                     // The refusal reason is the text of the last message the scripted dialogs
                     // caught, or empty when none was shown; the read content is the whole
                     // parameter buffer as hex.
                     const Outcome o = !m.LoadParamFile(p)
                                           ? refusedFor(dialogs.messages.empty() ? QString() : dialogs.messages.back().text)
                                           : readAs(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(m.ParamSetBuffer.data()),
                                                                                   qsizetype(m.ParamSetBuffer.size())).toHex()));
                     if (save)
                         m.SaveParamFile(p);
                     return o;
                 }});
    // The sample takes its Version from kMixerFileVersion, so the plain file always carries the
    // version the model expects.
    r.push_back({"mixer", Kind::Text, true, "quad.svm",
                 "[Info]\nVersion=" + QByteArray::number(ParamEditorModel::kMixerFileVersion)
                     + "\nName=Qu\xe4" "d\n[Gas]\nMotor1=64\nMotor2=64\n[Nick]\nMotor1=64\nMotor2=-64\n",
                 [](const QString &p, bool save) {
                     platform::ScopedScriptedDialogs dialogs;
                     ParamEditorModel &m = paramModel();
                     m.MixerEdits.fill(0);
                     const bool loaded = m.LoadMixerFile(p);
                     // The name and every mixer value are collected even when the load fails, but
                     // that content is used only when loaded is true.
                     QString content = m.EMixerName;
                     for (int v : m.MixerEdits)
                         content += ' ' + QString::number(v);
                     const Outcome o = loaded ? readAs(content)
                                              : refusedFor(dialogs.messages.empty() ? QString() : dialogs.messages.back().text);
                     if (save)
                         m.SaveMixerFile(p);
                     return o;
                 }});
    r.push_back({"mission", Kind::Text, true, "route.wpl",
                 "[General]\nFileVersion=3\nNumberOfWaypoints=2\nMapfile=K\xf6ln.jpg\n[Point1]\nLatitude=47.5\n"
                 "Longitude=11.25\nAltitude=30\n[Point2]\nLatitude=47.51\nLongitude=11.26\n",
                 [](const QString &p, bool save) {
                     // Read only; any status other than Ok is a refusal, with WplFaultText as the
                     // reason.
                     const missions::WplContent c = missions::ReadWpl(p);
                     if (c.status != missions::WplContent::Ok)
                         return refusedFor(missions::WplFaultText(c));
                     return readAs(QString::fromLatin1(missions::WplText(c.points, c.mapFile)));
                 }});
    r.push_back({"camera list", Kind::Text, true, "cameras.ini",
                 "[Canon E\xd6S]\nWidth=22.3\nHeight=14.9\nFocal=18\n[Sony A7]\nWidth=35.8\nHeight=23.9\nFocal=28\n",
                 [](const QString &p, bool save) {
                     const std::optional<missions::CameraList> l = missions::ReadCameraList(p, "manually");
                     // Refused when no list comes back, when it is too large, has a read error or
                     // holds too many entries. The reason is "too large", the read error, or empty
                     // when there is no list.
                     if (!l || l->tooLarge || !l->readError.isEmpty() || l->tooMany)
                         return refusedFor(l && l->tooLarge ? QStringLiteral("too large") : l ? l->readError : QString());
                     // Camera names joined by '|', followed by the number of chips, e.g. "Canon
                     // E\xd6S|Sony A7" then "2".
                     return readAs(l->names.join('|') + QString::number(l->chips.size()));
                 }});
    r.push_back({"language file", Kind::Text, true, "Language_DE.dat", "Hello = H\xe4llo\nYes = Ja$Wirklich\n; a comment\n",
                 [](const QString &p, bool save) {
                     QString why;
                     const std::optional<QStringList> l = translation::ReadLanguageFile(p, &why);
                     // A failed read leaves the reason in why; a good one yields the parsed lines
                     // joined by newlines.
                     return l ? readAs(l->join('\n')) : refusedFor(why);
                 }});
    r.push_back({"scope CSV", Kind::Text, true, "scope.csv", "Index;Alpha;Beta\n1;2;3\n2;4;5\n3;6;7\n",
                 [](const QString &p, bool save) {
                     const hub::ScopeImport im = hub::ReadScopeCsvFile(p);
                     if (im.status != hub::ScopeImport::Ok)
                         return refusedFor(im.error);
                     // Titles, record count and skipped count in one string, so both the header
                     // and the number of rows read must match the plain file.
                     return readAs(im.titles.join('|') + ' ' + QString::number(im.records) + ' '
                                   + QString::number(im.skipped));
                 }});
    r.push_back({"raw log playback", Kind::Text, true, "flight.log", "#aD12345\n#bV6789\n#cO1\n",
                 [](const QString &p, bool save) {
                     QString why;
                     QStringList packets;
                     // The callback collects each line that PlayRawLog hands it; a false return
                     // means refusal, with why as the reason.
                     if (!nav::PlayRawLog(p, [&packets](const QByteArray &l) { packets << QString::fromLatin1(l); }, &why))
                         return refusedFor(why);
                     return readAs(packets.join('|'));
                 }});
    r.push_back({"map picture", Kind::Binary, true, "map.jpg", jpegBytes(64, 48),
                 [](const QString &p, bool save) {
                     QString why;
                     const std::optional<nav::TMyJPEG> j = nav::LoadPictureFile(p, &why);
                     // The hash covers the bytes held by the loaded picture object.
                     return j ? readAs(hashOf(j->bytes)) : refusedFor(why);
                 }});
    r.push_back({"firmware", Kind::Text, false, "board.hex", ":0400000001020304F2\n:0400040005060708DE\n:00000001FF\n",
                 [](const QString &p, bool save) {
                     // The buffer is static, sized by kFlashImageSize and reused between calls;
                     // only its first size bytes, as set by ReadHexFile, are hashed.
                     static std::vector<std::uint8_t> image(boardlink::kFlashImageSize);
                     std::uint32_t size = 0;
                     QByteArray said;
                     // The first callback gathers every reported text, ignoring its colour, and
                     // becomes the refusal text; the second returns its text unchanged and the
                     // third always returns true.
                     boardlink::HexReport report{[&said](const QByteArray &t, const QColor &) { said += t; },
                                                 [](const QString &t) { return t; }, [] { return true; }};
                     if (!boardlink::ReadHexFile(p, image.data(), std::uint32_t(image.size()), size, report))
                         return refusedFor(QString::fromLatin1(said));
                     return readAs(hashOf(QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(size))));
                 }});
    // 1024 bytes of 0x5a plus "tail", 1028 bytes in all; an empty result counts as refusal.
    r.push_back({"Lens-Board data", Kind::Binary, true, "lens.dat", QByteArray(1024, '\x5a') + "tail",
                 [](const QString &p, bool save) {
                     QString why;
                     const QByteArray data = boardlink::ReadLensBoardFile(p, &why);
                     return data.isEmpty() ? refusedFor(why) : readAs(hashOf(data));
                 }});
    r.push_back({"label cache", Kind::Text, false, "1050.dat", lines(QStringLiteral("An\u00e4log %1"), 32),
                 [](const QString &p, bool save) {
                     // Refusals carry no reason here, as givesReason is false.
                     const std::optional<QStringList> names = hub::LoadLabelFile(p);
                     return names ? readAs(names->join('|')) : refusedFor({});
                 }});
    r.push_back({"WayBoard parameter names", Kind::Text, false, "wbparameter.txt", lines(QStringLiteral("Par\u00e4meter %1"), 12),
                 [](const QString &p, bool save) {
                     // An empty list counts as refusal, so a read that yields no names cannot pass
                     // as a good read.
                     const QStringList names = settings::ReadWBParameterNames(p);
                     return names.isEmpty() ? refusedFor({}) : readAs(names.join('|'));
                 }});
    r.push_back({"ISP settings", Kind::Text, true, "isp.ini",
                 "[avrdude-config]\nProgrammer=usbasp\nPort=usb\nParameter=-B 4\n",
                 [](const QString &p, bool save) {
                     const boardlink::IspSettings s = boardlink::ReadIspSettings(p, "/dev/ttyUSB0");
                     // Refused when the settings are too large or report a read error, with the
                     // read error as the reason.
                     if (s.tooLarge || !s.readError.isEmpty())
                         return refusedFor(s.readError);
                     return readAs(s.Programmer + '|' + s.Port + '|' + s.Parameter);
                 }});
    // The table sample is empty; sampleOf builds the real archive with a tool before the test
    // runs.
    r.push_back({"packed map", Kind::Binary, false, "map.svz", QByteArray(),
                 [](const QString &p, bool save) {
                     // The archive is unpacked into a fresh temporary folder, and both extracted
                     // pictures are hashed. A missing picture hashes the "<unreadable>" marker, so
                     // its content differs from the plain file's.
                     QTemporaryDir out;
                     if (!rudovo::ReadPackedMapFile(QFile::encodeName(p).constData(),
                                                    QFile::encodeName(out.path()).constData()))
                         return refusedFor({});
                     return readAs(hashOf(bytesOf(out.filePath("svmapgen.jpg"))) + hashOf(bytesOf(out.filePath("svmapgen1.jpg"))));
                 }});
    r.push_back({"3D window placement", Kind::Text, false, "placement.ini",
                 "[Other]\nKeep=1\n[View3D]\nLeft=10\nTop=20\nWidth=300\nHeight=200\nMaximized=0\n",
                 [](const QString &p, bool save) {
                     // The placement is read first and the save below runs whether or not the read
                     // succeeded, so the writer itself must leave a faulty file as it was.
                     const auto place = placement::ReadPlacement(QFile::encodeName(p).toStdString(), "View3D");
                     if (save)
                         placement::WritePlacement(QFile::encodeName(p).toStdString(), "View3D", {1, 2, 300, 200, false});
                     if (!place)
                         return refusedFor({});
                     return readAs(QStringLiteral("%1 %2 %3 %4 %5").arg(place->Left).arg(place->Top).arg(place->Width)
                                       .arg(place->Height).arg(place->Maximized));
                 }});
    r.push_back({"whole file", Kind::Text, true, "terms.txt", "Terms of use\nLine two\n\nLast line\n",
                 [](const QString &p, bool save) {
                     QString why;
                     // Reads the whole file up to kMaxTextFileBytes, then splits it with TextLines
                     // and joins the lines by '|', so any line-end variant must come out as the
                     // same lines.
                     const std::optional<QByteArray> b = platform::ReadTextFileWhole(p, platform::kMaxTextFileBytes, &why);
                     return b ? readAs(QString::fromLatin1(platform::TextLines(*b).join('|'))) : refusedFor(why);
                 }});
    return r;
}

// Every way a read can fail or a text file can differ from the plain sample; kCases gives each one
// its expectations.
enum class Case {
    EioAtStart,
    EioInMiddle,
    NoPermission,
    Folder,
    Fifo,
    ByteOrderMark,
    CrOnly,
    CrLf,
    ByteOrderMarkCrOnly,
    Utf8Marked,
    CrThenCrLf,
    NoLastLineEnd,
    Utf16Le,
    Utf16Be,
    ChangedWhileRead,
};

struct CaseRow {
    Case which;
    const char *name;
    // When false, the case is only a different spelling of the same text, and a reader may either
    // read it as the plain file or refuse it.
    bool fault;   // must be refused; otherwise read as the plain file, or refused
    bool text;    // applies to text files only
};

// The five system faults, the two UTF-16 files and the changed file must be refused; the seven
// other text variants may be read as the plain file or refused.
const CaseRow kCases[] = {
    {Case::EioAtStart, "EIO at byte 0", true, false},
    {Case::EioInMiddle, "EIO in the middle", true, false},
    {Case::NoPermission, "EACCES", true, false},
    {Case::Folder, "a folder", true, false},
    {Case::Fifo, "a FIFO", true, false},
    {Case::ByteOrderMark, "UTF-8 byte order mark", false, true},
    {Case::CrOnly, "CR line ends", false, true},
    {Case::CrLf, "CR LF line ends", false, true},
    {Case::ByteOrderMarkCrOnly, "UTF-8 byte order mark, CR line ends", false, true},
    {Case::Utf8Marked, "UTF-8 byte order mark, text in UTF-8", false, true},
    {Case::CrThenCrLf, "CR line ends, then CR LF", false, true},
    {Case::NoLastLineEnd, "no end after the last line", false, true},
    {Case::Utf16Le, "UTF-16 LE with its byte order mark", true, true},
    {Case::Utf16Be, "UTF-16 BE with its byte order mark", true, true},
    {Case::ChangedWhileRead, "changed while read", true, false},
};

// Readers whose save reads the file anew, whole, and writes only then: once a
// file has changed and stands still again, that read is sound and may write.
const QSet<QString> kSaveReadsAnew = {"parameters", "mixer", "3D window placement"};

// Cells left out, with why.
const std::map<std::pair<QString, QString>, const char *> kLeftOut = {};

// What another program appends to a file while it is read.
constexpr int kGrowth = 64;

// A failed ASSERT inside this void helper ends only the helper, not the calling test, so the
// caller goes on with a missing or partial file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
}

// A text as an editor saves it in UTF-16, byte order mark in front.
QByteArray utf16(const QByteArray &text, QStringConverter::Encoding encoding)
{
    // With WriteBom the output starts with the byte order mark, FF FE for LE and FE FF for BE. The
    // sample is taken as Latin-1, so each byte becomes one UTF-16 unit.
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    return encode(QString::fromLatin1(text));
}

// The sample of a reader that needs one made by a tool.
QByteArray sampleOf(const Reader &r, const QTemporaryDir &dir)
{
    // Only the packed map reader needs a made sample; every other reader uses the bytes from its
    // table row.
    if (QLatin1String(r.name) != QLatin1String("packed map"))
        return r.sample;
    const QString jpeg = dir.filePath("p.jpg");
    writeFile(jpeg, jpegBytes(32, 32));
    const QString svz = dir.filePath("made.svz");
    // Both archive entries are made from the same 32 by 32 picture; a failure here is recorded and
    // then shows up as an empty sample.
    EXPECT_TRUE(svz_test::MakeSvz(svz, {{"svmapgen.jpg", jpeg}, {"svmapgen1.jpg", jpeg}}));
    return bytesOf(svz);
}

} // namespace

// The inventory and the table agree: every place that reads names a reader
// the table runs, and every reader the table runs reads at a listed place.
TEST(ReadFaultTable, EveryReaderOfTheInventoryIsInTheTable)
{
    // Checks both directions: each inventory entry that reads must name a row of the table, and
    // each row must be named by some entry.
    QSet<QString> inTable;
    for (const Reader &r : readers())
        inTable.insert(QString::fromLatin1(r.name));
    QSet<QString> named;
    for (const fileopeners::FileOpener &o : fileopeners::kFileOpeners) {
        // Entries that only write are skipped; both Read and ReadWrite count as reading.
        if (o.opens != fileopeners::Opens::Read && o.opens != fileopeners::Opens::ReadWrite)
            continue;
        named.insert(QString::fromLatin1(o.reader));
        EXPECT_TRUE(inTable.contains(QString::fromLatin1(o.reader))) << o.file << " " << o.function << ": " << o.reader;
    }
    for (const QString &name : inTable)
        EXPECT_TRUE(named.contains(name)) << name.toStdString() << " reads at no place of the inventory";
}

// Every reader against every case: a fault ends in a refusal (with the
// system's reason where the reader gives one) and a later save leaves the
// file as it was; a text file with a byte order mark or other line ends reads
// exactly as the plain file does, or is refused. A file is never read as
// something else.
TEST(ReadFaultTable, EveryReaderAgainstEveryCase)
{
    // The fault injection works only when its library is preloaded; without it no fault would fire
    // and every fault case would fail, so the test stops at once.
    ReadFaults faults;
    ASSERT_TRUE(faults.Loaded()) << "run with LD_PRELOAD=libread_fault_injection.so";
    int cells = 0;
    QStringList failed;
    for (const Reader &r : readers()) {
        QTemporaryDir base;
        const QByteArray sample = sampleOf(r, base);
        // An empty sample would make the changed cases meaningless; for the packed map it means
        // MakeSvz failed.
        ASSERT_FALSE(sample.isEmpty()) << r.name;
        // The plain file, read as it is.
        const QString plainPath = QDir(base.path()).filePath(QStringLiteral("plain-") + r.fileName);
        writeFile(plainPath, sample);
        // The plain read gives the reference content; with nothing to compare against, a refused
        // plain file ends the test.
        const Outcome plain = r.read(plainPath, false);
        ASSERT_FALSE(plain.refused) << r.name << ": the plain file is refused: " << plain.reason.toStdString();
        for (const CaseRow &c : kCases) {
            // With the table as it stands, 16 text readers run all 15 cases and the 3 binary
            // readers the 6 others, 258 cells in all.
            if (c.text && r.kind != Kind::Text)
                continue;
            const auto leftOut = kLeftOut.find({QString::fromLatin1(r.name), QString::fromLatin1(c.name)});
            if (leftOut != kLeftOut.end()) {
                std::cout << "left out: " << r.name << " / " << c.name << ": " << leftOut->second << "\n";
                continue;
            }
            ++cells;
            SCOPED_TRACE(std::string(r.name) + ", " + c.name);
            // A fresh folder for each cell, so a folder, FIFO or grown file from one case cannot
            // reach the next.
            QTemporaryDir dir;
            // The case file keeps the reader's own file name, since the reader may tell files
            // apart by their names.
            const QString path = dir.filePath(r.fileName);
            QByteArray bytes = sample;
            switch (c.which) {
            case Case::ByteOrderMark: bytes.prepend(platform::kUtf8ByteOrderMark.toByteArray()); break;
            case Case::CrOnly: bytes.replace('\n', '\r'); break;
            case Case::CrLf: bytes.replace("\n", "\r\n"); break;
            case Case::Utf8Marked:
                // The sample is decoded as Cp1252 and stored as UTF-8 behind the mark, so
                // "K\xf6ln" becomes the two bytes C3 B6 for the umlaut.
                bytes = platform::kUtf8ByteOrderMark.toByteArray() + platform::FromCp1252(bytes).toUtf8();
                break;
            case Case::ByteOrderMarkCrOnly:
                bytes.replace('\n', '\r');
                bytes.prepend(platform::kUtf8ByteOrderMark.toByteArray());
                break;
            case Case::CrThenCrLf: {
                // Splits at the first LF at or past the middle: for "ab\ncd\nef\n", size 9, the
                // search starts at 4 and finds 5, giving "ab\rcd" plus "\r\nef\r\n".
                const qsizetype half = bytes.indexOf('\n', bytes.size() / 2);
                bytes = bytes.left(half).replace('\n', '\r') + bytes.mid(half).replace("\n", "\r\n");
                break;
            }
            // Drops the final LF, so the last line ends at the end of the file.
            case Case::NoLastLineEnd: bytes.chop(1); break;
            case Case::Utf16Le: bytes = utf16(bytes, QStringConverter::Utf16LE); break;
            case Case::Utf16Be: bytes = utf16(bytes, QStringConverter::Utf16BE); break;
            default: break;
            }
            // The folder and the FIFO stand at the exact path the reader gets; every other case
            // writes the prepared bytes there.
            if (c.which == Case::Folder)
                ASSERT_TRUE(QDir().mkpath(path));
            else if (c.which == Case::Fifo)
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else
                writeFile(path, bytes);
            // Faults are armed only once the file exists, so creating it is not disturbed.
            // EioInMiddle on a 40-byte file fails after byte 20.
            switch (c.which) {
            case Case::EioAtStart: faults.AfterBytes(path, 0, EIO); break;
            case Case::EioInMiddle: faults.AfterBytes(path, bytes.size() / 2, EIO); break;
            case Case::NoPermission: faults.OnOpen(path, EACCES); break;
            case Case::ChangedWhileRead: faults.GrowOnRead(path, kGrowth); break;
            default: break;
            }
            // Printed and flushed before the read, so the cell is named even if the read never
            // returns.
            if (qEnvironmentVariableIsSet("READ_FAULT_TABLE_TRACE"))
                std::cerr << r.name << " / " << c.name << std::endl;
            const Outcome got = r.read(path, true);
            // Cleared right after the read, so the checks below read the file without injected
            // faults.
            faults.Clear();
            QByteArray after = bytes;
            // The expected bytes add kGrowth bytes of repeated ";grown\n": ten copies are 70
            // bytes, cut to 64, which is nine whole copies and one ';'.
            if (c.which == Case::ChangedWhileRead)
                after += QByteArray(";grown\n").repeated(10).left(kGrowth);
            // ok repeats each expectation, so the failed list at the end names every failing cell
            // in one message.
            bool ok = true;
            if (c.fault) {
                EXPECT_TRUE(got.refused) << "read as: " << got.content.toStdString();
                ok = got.refused;
                if (r.givesReason) {
                    EXPECT_FALSE(got.reason.isEmpty());
                    ok = ok && !got.reason.isEmpty();
                }
            } else {
                EXPECT_TRUE(got.refused || got.content == plain.content)
                    << "read as: " << got.content.toStdString() << "\nplain:   " << plain.content.toStdString();
                ok = got.refused || got.content == plain.content;
            }
            // A file refused is never written: as it was before the save.
            if (got.refused && !(c.which == Case::ChangedWhileRead && kSaveReadsAnew.contains(QString::fromLatin1(r.name)))) {
                // Skipped for a changed file whose reader's save reads the whole file anew, since
                // that save may write. Otherwise a folder must still be a folder, a FIFO must not
                // have become a regular file, and any other file must hold exactly the expected
                // bytes.
                const QFileInfo info(path);
                if (c.which == Case::Folder)
                    EXPECT_TRUE(info.isDir());
                else if (c.which == Case::Fifo)
                    EXPECT_FALSE(info.isFile());
                else
                    EXPECT_EQ(bytesOf(path), after);
                ok = ok && (c.which == Case::Folder ? info.isDir() : c.which == Case::Fifo ? !info.isFile() : bytesOf(path) == after);
            }
            if (!ok)
                failed << QStringLiteral("%1 / %2").arg(QLatin1String(r.name), QLatin1String(c.name));
        }
    }
    // The count of cells shows how many pairs really ran after skipped text cases and left-out
    // pairs.
    std::cout << "read fault table: " << readers().size() << " readers, " << std::size(kCases) << " cases, " << cells
              << " cells\n";
    EXPECT_TRUE(failed.isEmpty()) << failed.join('\n').toStdString();
}
