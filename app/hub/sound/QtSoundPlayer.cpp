#include "QtSoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace hub {

QtSoundPlayer::QtSoundPlayer()
    : m_effect(std::make_unique<QSoundEffect>())
{
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::Play(const QString &file)
{
    m_effect->stop();
    m_effect->setSource(QUrl::fromLocalFile(file));
    // Plays once loaded; the load runs in the background.
    m_effect->play();
}

} // namespace hub

hub::SoundPlayer *CubelogicCreateSoundPlayer()
{
    return new hub::QtSoundPlayer;
}
