#pragma once

#include <QObject>

#include <cstdint>

namespace hub {

// The board the status window asks for its version, as the hub's
// "Details..." buttons chose it (0 until one is clicked).
class StatusChoice : public QObject {
    Q_OBJECT
public:
    void Choose(std::uint8_t board)
    {
        m_board = board;
        emit Chosen(board);
    }
    std::uint8_t Board() const { return m_board; }

signals:
    void Chosen(std::uint8_t board);

private:
    std::uint8_t m_board = 0;
};

} // namespace hub
