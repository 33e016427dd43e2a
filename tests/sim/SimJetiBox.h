#pragma once

#include <QByteArray>
#include <QTimer>

#include <cstdint>
#include <memory>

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

    // As the HelmBoard does once 'j' with 1 reaches it: from then on a screen
    // every `intervalMs`, from a small menu that the answered keys move
    // through (right/left: page, up/down: the value on it).
    void RunOnRequest(int intervalMs = 100);
    bool Running() const;
    int Page() const { return m_page; }
    int Value() const { return m_value; }
    QByteArray CurrentScreen() const;

private:
    void key(std::uint8_t k);

    SimBoards &m_boards;
    bool m_inFrame = false;
    std::unique_ptr<QTimer> m_screens;
    int m_page = 0;
    int m_value = 50;
};

} // namespace sim
