#pragma once

#include "SimFrameCodec.h"
#include "SimMemoryCard.h"
#include "SimOsd.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sim {

// The WayBoard's navigation commands, from the board's side:
//   's' [30-byte point]  status 1: the point becomes the OSD target and the
//       aircraft flies there at the point's speed, climbing or sinking to its
//       altitude; altitude -1000 lands it where the point is, at the climb
//       rate as descent rate. Status 3 switches the flight simulator: event
//       flag 3 starts it at the point (the aircraft stands there), 0 stops it.
//       Nothing is answered.
//   'i' [index, 0, overwrite, 0 x 7, name 11, 0]  saves the board's point list
//       as a file in the card's WPL folder -> 'I' [index, result]: 1 saved,
//       2 exists (no overwrite), 3 no card, 4 list empty, 0 failed.
class SimNavCommands : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    SimNavCommands(SimOsd &osd, SimMemoryCard &card, QObject *parent = nullptr);

    // The board's point list (30-byte records); the point exchange's own list
    // when it is there, else `Points`.
    std::function<std::vector<QByteArray>()> PointList;
    std::vector<QByteArray> Points;

    // Switches.
    bool Silent = false;                 // 's' and 'i' do nothing, 'I' never comes
    std::optional<int> SaveResult;       // answer 'I' with this result, whatever happened
    int SaveIndexShift = 0;              // answer 'I' with another index
    double TimeFactor = 1.0;             // simulated seconds per second of the test

    // What the board does now.
    enum class Mode { Idle, Flying, Landing, Landed, Simulating };
    Mode State = Mode::Idle;
    bool SimulatorOn = false;
    std::int32_t TargetLon = 0, TargetLat = 0;
    double Altitude = 25;                // m
    double TargetAltitude = 25;          // m
    double Speed = 0, ClimbRate = 0;     // m/s
    std::vector<QByteArray> Commands;    // every 's' payload
    std::vector<QByteArray> SaveRequests;

    // Within `metres` of the target, horizontally.
    bool AtTarget(double metres = 2.0) const;

    // Handles 's' and 'i'; false for any other letter.
    bool Handle(const SimFrame &f, const Sender &send);

    static constexpr int kStepMs = 100;

private:
    void point(const QByteArray &p);
    void save(const QByteArray &p, const Sender &send);
    void step();
    QByteArray wplText(const std::vector<QByteArray> &points, const QByteArray &name) const;

    SimOsd &m_osd;
    SimMemoryCard &m_card;
    QTimer m_motion;
};

} // namespace sim
