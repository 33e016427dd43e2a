#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Announcements of the WayBoard's OSD data: a text per index and numbered
// WAV files, one folder per language under "Speech" beside the program.
namespace hub {

constexpr int kAnnouncementSounds = 70;   // entries 0..69; 0 stays empty
constexpr int kAnnouncementShowMs = 1300;

// The untranslated text of an announcement index; empty where it has none.
QString AnnouncementText(std::uint8_t index);

// The language folder's name from the stored language file ("Language_de.dat",
// "Automatic (DE)"): the stored text without "Automatic", "(", ")",
// "Language_" and ".dat", trimmed. Only two letters A-Z name a folder (the
// name becomes part of a path); anything else gives "Default".
QString SpeechLanguageName(const QString &storedLanguageFile);

// Entry n (1..69): Speech/<language>/n.wav when it exists, else
// Speech/Default/n.wav when that exists, else empty. A language without a
// folder takes Default for every sound. Folder and file names match without
// regard to case. The Speech folder is found like every file beside the program.
std::array<QString, kAnnouncementSounds> FindAnnouncementSounds(const QString &storedLanguageFile);

// Plays a sound file asynchronously; a new sound replaces one still playing.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const QString &file) = 0;
};

} // namespace hub
