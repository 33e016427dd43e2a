/*
 * Maps announcement indexes to their English texts and finds the WAV file for each index. The
 * stored language setting is reduced to a folder name. Speech, the language folder and each
 * numbered file are looked up without regard to case through FolderNoCase, with Default as the
 * fallback for each file.
 */
#include "Announcements.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace hub {

QString AnnouncementText(std::uint8_t index)
{
    // Index i is kTexts[i]; the slots 0, 20, 37 and 43 to 45 are null and have no text.
    static const char *const kTexts[] = {
        nullptr,
        "Error calibration", "Error receiver", "Error databus", "Error Way-Board", "Error",
        "Error compass", "Error sensor", "Error GPS", "Error motor", "Max temperature",
        "Altitude reached", "Waypoint reached", "Start waypoint flight", "Landing...", "GPS fix",
        "Undervoltage !", "GPS hold", "GPS home...", "GPS OFF", nullptr,
        "Hovra is on", "Capacity", "CareFree OFF", "Calibrating...", "Max. distance reached",
        "Max. altitude reached", "Hovra is ready", "Load...", "Save...", "Redundancy active",
        "Redundancy OFF", "Next waypoint...", "Start recording...", "Recording stopped.", "Okay.",
        "WARNING", nullptr, "Hovra OFF.", "Altitude control ON", "Altitude control OFF",
        "100 meters...", "SV Connected", nullptr, nullptr, nullptr,
        "CareFree ON", "Sinking...", "Rising...", "Holding...", "GPS ON",
        "Following...", "Starting...",
    };
    constexpr int kCount = int(sizeof(kTexts) / sizeof(kTexts[0]));
    // kCount is 53, so indexes 53 to 255 and the null slots give an empty string.
    if (index >= kCount || !kTexts[index])
        return QString();
    return QString::fromLatin1(kTexts[index]);
}

QString SpeechLanguageName(const QString &stored)
{
    QString name = stored;
    // Removal is case-sensitive. "Language_fr.dat" gives "fr", while "language_fr.dat" keeps
    // "language_fr" and gives "Default". "Language_deu.dat" gives "deu", which fails the
    // two-letter test below.
    for (const char *part : {"Automatic", "(", ")", "Language_", ".dat"})
        name.remove(QLatin1String(part));
    name = name.trimmed();
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    return twoLetters.match(name).hasMatch() ? name : QStringLiteral("Default");
}

namespace {

// The entries of a folder by their lower-case names, as Windows finds them.
class FolderNoCase {
public:
    // Lists the folder once and keys each entry by its lower-case name; when two entries differ
    // only in case, the one listed later replaces the earlier one.
    explicit FolderNoCase(const QString &path)
        : m_path(path)
    {
        // An empty path, as when a lookup before it failed, leaves the table empty, so every Find
        // returns empty.
        if (path.isEmpty())
            return;
        const QDir dir(path);
        for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            m_entries.insert(entry.toLower(), entry);
    }
    // The path of an entry, empty when there is none.
    QString Find(const QString &name) const
    {
        const auto it = m_entries.constFind(name.toLower());
        // The key is lower case, but the path is built from the entry's real name.
        return it == m_entries.constEnd() ? QString() : m_path + QLatin1Char('/') + *it;
    }
    QString Folder(const QString &name) const
    {
        const QString p = Find(name);
        // A match that is a file, not a folder, counts as missing.
        return !p.isEmpty() && QFileInfo(p).isDir() ? p : QString();
    }

private:
    QString m_path;
    QHash<QString, QString> m_entries;
};

} // namespace

std::array<QString, kAnnouncementSounds> FindAnnouncementSounds(const QString &storedLanguageFile)
{
    std::array<QString, kAnnouncementSounds> sounds;
    // The folder that holds "Speech": the user's data folder when it has one,
    // else the program's folder.
    const QFileInfo speechBeside(platform::BesideProgramForRead(QStringLiteral("Speech")));
    // Listing the parent of the Speech path lets "Speech" match in any case; when it is missing,
    // every entry stays empty.
    const QString speech = FolderNoCase(speechBeside.absolutePath()).Folder(QStringLiteral("Speech"));
    if (speech.isEmpty())
        return sounds;
    const FolderNoCase speechFolder(speech);
    // A language with no folder falls back to Default, so both tables below then read the same
    // folder.
    QString language = speechFolder.Folder(SpeechLanguageName(storedLanguageFile));
    if (language.isEmpty())
        language = speechFolder.Folder(QStringLiteral("Default"));
    const QString fallback = speechFolder.Folder(QStringLiteral("Default"));
    const FolderNoCase languageFiles(language), defaultFiles(fallback);
    // Starts at 1, so entry 0 stays empty. For example, when 7.wav is missing under the language
    // folder but present under Default, entry 7 takes Default's path.
    for (int n = 1; n < kAnnouncementSounds; ++n) {
        const QString file = QString::number(n) + QStringLiteral(".wav");
        QString path = languageFiles.Find(file);
        // The isFile check also rejects a folder that has the file's name.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            path = defaultFiles.Find(file);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            sounds[size_t(n)] = path;
    }
    return sounds;
}

} // namespace hub
