// Parameter files (".svp") and mixer files (".svm").
#include "ParamEditorModel.h"

#include "SettingsNeeds.h"

#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFormat.h"
#include "platform/RegularFile.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>

namespace settings {
namespace {

const char *const kMixerColumns[mixbyte::Columns] = {"Gas", "Nick", "Roll", "Yaw"};

QString motorKey(int motor) { return QStringLiteral("Motor") + QString::number(motor); }

bool holdsParamSection(const platform::TIniFile &ini)
{
    if (ini.SectionExists("Setup"))
        return true;
    return std::any_of(ParamFileLayout.begin(), ParamFileLayout.end(), [&ini](const FileKey &k) {
        const ParamByteRow *row = k.byte >= 0 ? FindParamByte(k.byte) : nullptr;
        return row && ini.SectionExists(row->section);
    });
}

} // namespace

// ---- Parameter files -------------------------------------------------------

bool ParamEditorModel::refusedFile(const platform::TIniFile &ini)
{
    if (!ini.Refused())
        return false;
    if (ini.TooLarge()) {
        errorMessage(platform::FormatText(Tr("The file %s is larger than %d KB - abort !"),
                                          {ini.FileName(), (long long)(ini.MaxBytes() / 1024)}));
        return true;
    }
    if (!ini.ReadError().isEmpty()) {
        errorMessage(platform::FormatText(Tr("The file %s cannot be read: %s - abort !"), {ini.FileName(), ini.ReadError()}));
        return true;
    }
    errorMessage(platform::FormatText(Tr("Line %d of the file is longer than %d characters - abort !"),
                                      {(long long)ini.RefusedLine(), (long long)platform::kMaxIniLineLength}));
    return true;
}

bool ParamEditorModel::LoadParamFile(const QString &path)
{
    platform::TIniFile ini(path, platform::TIniFile::Read, kMaxParamFileBytes);
    if (refusedFile(ini))
        return false;
    // A file in which no section of the layout is found is no parameter file
    // of any version (text of another coding, say): read as one without a
    // version, every stick would change places.
    if (!holdsParamSection(ini)) {
        errorMessage(platform::FormatText(Tr("The file %s is no parameter file - abort !"), {path}));
        return false;
    }
    // Read into a copy: a file with one value its field cannot hold loads
    // nothing at all.
    ParamSet b = ParamSetBuffer;

    // The name: up to 11 characters and a zero; bytes behind the zero stay.
    const QByteArray name = platform::ToCp1252(
        QStringView(ini.ReadString("Setup", "Name", "<unbenannt>")).left(setbyte::NameChars));
    std::memcpy(b.data() + setbyte::Name, name.constData(), std::size_t(name.size()));
    b[std::size_t(setbyte::Name + name.size())] = 0;

    const int version = ini.ReadInteger("Setup", "IniVersion", 0);

    // Every value is checked against its field: a byte is never wrapped
    // (300 would reach the board as 44), a fraction never turns into the
    // default, and a channel or list entry names one of its list.
    QString refusal;
    auto readByte = [&](const ParamByteRow &row, int byte) {
        const ByteField field = FileFieldOf(byte);
        const std::optional<int> v = ini.ReadIntegerIn(row.section, row.key, row.def, field.min, field.max, &refusal);
        if (v && *v > field.listEnd && *v < field.potiFrom) {
            const QString also = field.potiFrom == field.max
                                     ? QString::number(field.max)
                                     : QStringLiteral("from %1 to %2").arg(field.potiFrom).arg(field.max);
            refusal = QStringLiteral("%1=%2 in line %3, section [%4]: the value must be a whole number from %5 to %6 "
                                     "or %7")
                          .arg(QString::fromLatin1(row.key))
                          .arg(*v)
                          .arg(ini.KeyLine(row.section, row.key))
                          .arg(QString::fromLatin1(row.section))
                          .arg(field.min)
                          .arg(field.listEnd)
                          .arg(also);
            return false;
        }
        if (v)
            b[std::size_t(byte)] = std::uint8_t(*v);
        return v.has_value();
    };
    bool read = true;
    // Files without a version hold the sticks in the old order Gas, Gier, Nick, Roll.
    static const int currentOrder[4] = {0, 1, 2, 3};
    static const int oldOrder[4] = {2, 3, 0, 1};
    const int *order = version != 0 ? currentOrder : oldOrder;
    for (int j = 0; read && j < 4; ++j)
        read = readByte(ChannelTable[std::size_t(order[j])], setbyte::ChannelMap + j);
    for (int j = 4; read && j < kChannelCount; ++j)
        read = readByte(ChannelTable[std::size_t(j)], ChannelTable[std::size_t(j)].byte);
    for (const FileKey &k : ParamFileLayout) {
        if (!read)
            break;
        if (k.byte < 0 || k.writeOnlySection || (k.byte >= setbyte::ChannelMap && k.byte < setbyte::GlobalConfig))
            continue;
        read = readByte(*FindParamByte(k.byte), k.byte);
    }
    if (!read) {
        errorMessage(platform::FormatText(Tr("The file %s cannot be loaded:\n%s\nNothing was loaded."), {path, refusal}));
        return false;
    }
    if (version != kParamFileVersion)
        platform::ShowMessage(messageOwner(),
                              Tr("You are going to read a settingsfile created with an incompatible version of the "
                                 "DO-Ruzi.\n\n\rTrying to import the selected settingsfile, but please CHECK ALL "
                                 "values carefully !"),
                              Tr("Warning"), platform::MsgIcon::Warning);
    ParamSetBuffer = b;
    return true;
}

bool ParamEditorModel::SaveParamFile(const QString &path, QString *why)
{
    const ParamSet &b = ParamSetBuffer;
    // A file refused by its reader is never written over.
    platform::TIniFile ini(path, platform::TIniFile::Read, kMaxParamFileBytes);
    for (const FileKey &k : ParamFileLayout) {
        if (k.byte == kFileName) {
            const char *name = reinterpret_cast<const char *>(b.data() + setbyte::Name);
            const auto end = std::find(name, name + setbyte::NameChars + 1, '\0');
            ini.WriteString("Setup", "Name", platform::QuotedIniValue(platform::FromCp1252(QByteArrayView(name, end - name))));
        } else if (k.byte == kFileIniVersion) {
            ini.WriteString("Setup", "IniVersion", QString::number(kParamFileVersion));
        } else {
            const ParamByteRow *row = FindParamByte(k.byte);
            ini.WriteInteger(k.writeOnlySection ? k.writeOnlySection : row->section, row->key, b[std::size_t(k.byte)]);
        }
    }
    const bool saved = ini.UpdateFile();
    if (!saved && why)
        *why = ini.LastWriteError();
    return saved;
}

void ParamEditorModel::BParamLoadClick()
{
    const QString file = platform::Dialogs().OpenFileName(messageOwner(), Tr("Read parameters"), QString(),
                                                          Tr("Parameterfile") + " (*.svp)");
    const bool loaded = !file.isEmpty() && LoadParamFile(file);
    // Also after a cancel: the controls show the set as it is.
    ShowParamsInControls();
    // Set from code as the set itself: no rule may move what the file holds.
    if (View.AfterParamFileLoad) {
        const RulesSilenced silenced(FillingControls);
        View.AfterParamFileLoad();
    }
    if (loaded)
        SetSetToWrite(true);
}

void ParamEditorModel::BParamSaveClick()
{
    if (View.CheckParamConsistency)
        View.CheckParamConsistency();
    // A control without a number is not saved as some other value.
    if (!StoreParamsFromControls())
        return;
    const QString path = platform::Dialogs().SaveFileName(messageOwner(), Tr("Write parameters..."), QString(),
                                                          Tr("Parameterfile") + " (*.svp)", QStringLiteral("svp"));
    if (path.isEmpty())
        return;
    QString why;
    if (!SaveParamFile(path, &why))
        errorMessage(platform::FormatText(Tr("Unable to write to %s"), {path}) + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
}

// ---- Mixer files ---------------------------------------------------------------

bool ParamEditorModel::LoadMixerFile(const QString &path)
{
    platform::TIniFile ini(path, platform::TIniFile::Read, kMaxMixerFileBytes);
    if (refusedFile(ini))
        return false;
    if (ini.ReadInteger("Info", "Version", 0) != kMixerFileVersion) {
        errorMessage(Tr("Mixer file not compatible !"));
        return false;
    }
    // Every share is checked before any is taken: one outside the motors'
    // range refuses the file, rather than reaching the board as another.
    std::array<int, kMixerEditCount> edits{};
    QString refusal;
    for (int c = 0; c < mixbyte::Columns; ++c) {
        for (int m = 1; m <= mixbyte::MotorCount; ++m) {
            const std::optional<int> v =
                ini.ReadIntegerIn(kMixerColumns[c], motorKey(m), 0, kMixerEditMin, kMixerEditMax, &refusal);
            if (!v) {
                errorMessage(platform::FormatText(Tr("The file %s cannot be loaded:\n%s\nNothing was loaded."),
                                                  {path, refusal}));
                return false;
            }
            edits[std::size_t(4 * (m - 1) + c)] = *v;
        }
    }
    MixerBuffer[mixbyte::Revision] = kMixerFileVersion;
    EMixerName = ini.ReadString("Info", "Name", "leer");
    EMixerNameEasy = EMixerName;
    std::copy(edits.begin(), edits.end(), MixerEdits.begin());
    ShowMixerPicture();
    if (View.CheckMixerSums)
        View.CheckMixerSums();
    return true;
}

bool ParamEditorModel::SaveMixerFile(const QString &path, QString *why)
{
    platform::TIniFile ini(path, platform::TIniFile::Read, kMaxMixerFileBytes);
    ini.WriteString("Info", "Name", platform::QuotedIniValue(EMixerName));
    // Always the version of the layout written here, so the file loads again
    // even when no mixer was received or loaded before.
    ini.WriteInteger("Info", "Version", kMixerFileVersion);
    for (int c = 0; c < mixbyte::Columns; ++c)
        for (int m = 1; m <= mixbyte::MotorCount; ++m)
            ini.WriteInteger(kMixerColumns[c], motorKey(m), MixerEdits[std::size_t(4 * (m - 1) + c)]);
    const bool saved = ini.UpdateFile();
    if (!saved && why)
        *why = ini.LastWriteError();
    return saved;
}

void ParamEditorModel::BloadMixerClick()
{
    const QString file = platform::Dialogs().OpenFileName(messageOwner(), Tr("Load Motorsetup..."),
                                                          platform::WritableProgramFolder(),
                                                          Tr("Motorsetup") + " (*.svm)");
    if (!file.isEmpty())
        LoadMixerFile(file);
}

void ParamEditorModel::BsaveMixerClick()
{
    const QString path = platform::Dialogs().SaveFileName(messageOwner(), Tr("Save Motorsetup..."),
                                                          platform::WritableProgramFolder(),
                                                          Tr("Motorsetup") + " (*.svm)", QStringLiteral("svm"));
    if (path.isEmpty())
        return;
    QString why;
    if (!SaveMixerFile(path, &why))
        errorMessage(platform::FormatText(Tr("Unable to write to %s"), {path}) + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
    ShowMixerPicture();
}

QString ParamEditorModel::MixerPicturePath(const QString &mixerName)
{
    // Only the program's own folder is searched.
    if (mixerName.contains('\\') || mixerName.contains('/') || mixerName.contains(':') || mixerName.contains(".."))
        return QString();
    const int dot = mixerName.lastIndexOf('.');
    return platform::BesideProgramForRead((dot < 0 ? mixerName : mixerName.left(dot)) + ".bmp");
}

void ParamEditorModel::ShowMixerPicture()
{
    const QString path = MixerPicturePath(EMixerName);
    MixerPicture = QImage();
    // Read by the program, not by Qt's loader: a FIFO there would hold it.
    constexpr qint64 kMaxMixerPictureBytes = 16 << 20;
    if (const std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : platform::ReadFileWhole(path, kMaxMixerPictureBytes))
        MixerPicture.loadFromData(*bytes);
    if (View.MixerPictureChanged)
        View.MixerPictureChanged();
}

} // namespace settings
