#pragma once

#include "SimBoards.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// The WayBoard's serial pass-through, on top of the simulated boards: the
// line starts at the WayBoard; 'u' {0|1|2} to it hands the line to the
// HelmBoard, the NorthBoard or the GPS receiver, and the five raw bytes
// 1B 1B 55 AA 00 bring it back. Only the board the line reaches hears the
// program and answers. Everything that arrives is logged with its time.
class SimPassThrough {
public:
    enum class Target { WayBoard, HelmBoard, NorthBoard, Gps };

    explicit SimPassThrough(SimBoards &boards);

    Target Reached() const { return m_target; }
    void SetReached(Target t);

    struct Event {
        qint64 ms = 0;           // since the simulator started
        bool escape = false;     // the five escape bytes; otherwise a frame
        SimFrame frame;
    };
    std::vector<Event> Events;
    QByteArray GpsBytes;         // raw bytes that reached the GPS receiver
    QByteArray NorthVersion;     // the NorthBoard's answer to 'v'

    // Frames the board reached sends unasked: a debug text ('0').
    void SendDebugText(std::uint8_t flags, const QByteArray &text);

    // Sees every frame before the pass-through does; true: handled.
    std::function<bool(const SimFrame &)> OnFrame;

private:
    bool frame(const SimFrame &f);
    void rawBytes(const QByteArray &bytes);

    SimBoards &m_boards;
    Target m_target = Target::WayBoard;
    QByteArray m_tail;           // the last bytes, for an escape split over reads
    QElapsedTimer m_clock;
};

} // namespace sim
