#pragma once

#include "hub/model/Announcements.h"

#include <memory>

class QSoundEffect;

namespace hub {

// WAV files through Qt Multimedia: a new sound stops the one playing.
class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void Play(const QString &file) override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace hub

// The module's one entry: a new player, which the caller owns.
extern "C" __attribute__((visibility("default"))) hub::SoundPlayer *CubelogicCreateSoundPlayer();
