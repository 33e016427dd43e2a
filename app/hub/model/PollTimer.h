#pragma once

class QTimer;

namespace hub {

// Who runs the hub's one poll timer, and when. The hub starts it when it is
// shown and stops it when it closes; so do the link's reconnect and the
// windows that take the poll's place for a while. An exchange that must not
// share the line with the poll pauses it instead: pauses nest, and the poll
// goes on only when the last one has ended, whatever started it meanwhile.
// A start of a running poll changes nothing.
class PollTimer {
public:
    explicit PollTimer(QTimer *timer) : m_timer(timer) {}

    void Start();
    void Stop();
    void Pause();
    void Resume();

    bool Started() const { return m_started; }
    int Pauses() const { return m_pauses; }

private:
    void apply();

    QTimer *m_timer;
    bool m_started = false;
    int m_pauses = 0;
};

} // namespace hub
