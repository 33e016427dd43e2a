#pragma once

#include <QByteArray>

namespace sim {

class SimBoards;

// The HelmBoard in its JetiBox mode on the boards' pseudo-terminal: it sends
// raw screens (0xFE, the display bytes, 0xFF) and keeps every byte that comes
// back outside the frames, the key answers.
class SimJetiBox {
public:
    explicit SimJetiBox(SimBoards &boards);
    ~SimJetiBox();

    static QByteArray Screen(const QByteArray &display);
    void SendScreen(const QByteArray &display);
    // Processes events until `count` answer bytes arrived in all, or `ms` passed.
    bool WaitForAnswers(int count, int ms);

    QByteArray Answers;

private:
    SimBoards &m_boards;
    bool m_inFrame = false;
};

} // namespace sim
