#pragma once

#include "hub/model/Announcements.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QTimer;

// The announcement pop-up: turns the announcement index of the WayBoard's OSD
// data into a short text near the map window's corner and a spoken sound,
// once per change of the index.
class TFHottSpeak : public QDialog {
    Q_OBJECT
public:
    explicit TFHottSpeak(QWidget *parent = nullptr);
    ~TFHottSpeak() override;

    // Called with each OSD record's announcement index.
    void Announce(std::uint8_t index);

    QLabel *LMessage = nullptr;
    QTimer *Timer1 = nullptr;   // hides the pop-up
    // Entry n: the sound file of announcement n, or empty.
    std::array<QString, hub::kAnnouncementSounds> AnnouncementSounds;
    std::uint8_t LastAnnouncement = 255;

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    // Looks the sound files up again (the language folder from the stored language file).
    void BuildAnnouncementSounds();

    // Replaces the player (tests); nullptr goes back to the system's.
    void SetSoundPlayer(hub::SoundPlayer *player) { m_player = player; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Null when the sound module is missing.
    hub::SoundPlayer *player();

    hub::SoundPlayer *m_player = nullptr;
    std::unique_ptr<hub::SoundPlayer> m_systemPlayer;   // made at the first sound
    bool m_soundModuleTried = false;
};

extern TFHottSpeak *FHottSpeak;
