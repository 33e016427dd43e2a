#include "PollTimer.h"

#include <QTimer>

namespace hub {

void PollTimer::Start()
{
    m_started = true;
    apply();
}

void PollTimer::Stop()
{
    m_started = false;
    apply();
}

void PollTimer::Pause()
{
    // A timer someone ran by hand goes on after the pause, as a started one.
    if (m_pauses == 0 && m_timer->isActive())
        m_started = true;
    ++m_pauses;
    apply();
}

void PollTimer::Resume()
{
    if (m_pauses > 0)
        --m_pauses;
    apply();
}

void PollTimer::apply()
{
    const bool run = m_started && m_pauses == 0;
    // A running timer is left as it is: its phase goes on.
    if (run && !m_timer->isActive())
        m_timer->start();
    else if (!run && m_timer->isActive())
        m_timer->stop();
}

} // namespace hub
