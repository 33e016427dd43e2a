#pragma once

#include "PtyPeer.h"
#include "SimFrameCodec.h"
#include "SimHelmParams.h"
#include "SimMemoryCard.h"
#include "SimTelemetryMenu.h"
#include "SimMotorConfig.h"
#include "SimNavCommands.h"
#include "SimOsd.h"
#include "SimWayParams.h"
#include "SimWayPoints.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// Cuts "#...\r" packets out of a byte stream and decodes them; a packet that
// does not parse is counted and dropped.
class FrameReader {
public:
    std::function<void(const SimFrame &)> OnFrame;
    int BadFrames = 0;
    void Feed(const QByteArray &bytes);

private:
    QByteArray m_buffer;
};

// Simulated HelmBoard and WayBoard speaking the frame protocol on a
// pseudo-terminal. Every frame received is logged; default answers can be
// replaced or silenced per test.
class SimBoards : public QObject {
    Q_OBJECT
public:
    struct Board {
        std::uint8_t address = 1;
        bool present = true;
        QByteArray version;                   // 10 bytes, answer to 'v'
        QStringList names;                    // 32 analog names
        std::array<QByteArray, 5> paramSets;  // 179 bytes each, answer to 'q'
        QByteArray mixer;                     // 77 bytes, answer to 'n'
        std::array<std::int16_t, 32> analog{};
        std::uint16_t statusBits = 0;
        QByteArray display;                   // 80 bytes, answer to 'h'
        std::array<std::int16_t, 3> attitude{}; // nick, roll, yaw in 0.1 degree, answer to 'c'
    };

    explicit SimBoards(const QString &linkPath = QString(), QObject *parent = nullptr);
    ~SimBoards() override;

    bool Start();
    void Stop();     // the line is lost for the program
    QString DevicePath() const { return Pty.DevicePath(); }

    PtyPeer Pty;
    Board Helm;
    Board Way;
    // The HelmBoard's parameter sets and mixer exchange ('q', 'n', 's', 'm').
    SimHelmParams HelmParams{Helm.paramSets, Helm.mixer};
    // The WayBoard's telemetry menus ('n' with a payload).
    SimTelemetryMenu WayMenu;
    // The motor controllers behind the HelmBoard ('u', 'w').
    SimMotorConfig Motors;
    // The WayBoard's numbered parameters ('j').
    SimWayParams WayParams;
    // The WayBoard's memory card ('f').
    SimMemoryCard Card;
    // The WayBoard's OSD data and the motor status ('o', 'k').
    SimOsd Osd;
    // The WayBoard's point list ('w', 'x').
    SimWayPoints WayPoints;
    // The WayBoard's navigation commands ('s' fly-to, landing, simulator; 'i' save to card).
    SimNavCommands NavCommands{Osd, Card};

    // Behaviour switches.
    bool Silent = false;                                     // answer nothing, repeat nothing
    std::function<bool(const SimFrame &)> OnFrame;           // true: handled, skip the default answer
    std::function<void(const QByteArray &)> OnRawBytes;      // every byte received

    // What the program sent.
    std::vector<SimFrame> Received;
    QByteArray RawLog;
    // Every piece of bytes as it arrived, with its time (ms since the
    // simulator was made): waits between raw writes can be measured.
    struct TimedBytes {
        qint64 ms = 0;
        QByteArray bytes;
    };
    std::vector<TimedBytes> TimedLog;
    QByteArray TimedBytesSoFar() const;              // all of TimedLog's bytes in order
    qint64 ArrivalMs(qsizetype offset) const;         // of that byte (-1: not arrived)
    QByteArray LastMotors;        // payload of the last 't'
    QByteArray LastDisplayKeys;   // payload of the last 'h'
    int CountOf(char letter) const;
    const SimFrame *LastOf(char letter) const;

    void Send(char letter, std::uint8_t address, const QByteArray &payload);
    void SendRaw(const QByteArray &bytes) { Pty.Write(bytes); }

    // Processes events until a frame with `letter` arrived (counting from
    // `since` received frames) or `ms` passed.
    bool WaitFor(char letter, int ms, std::size_t since = 0);

    // The board that answers requests to address 0.
    Board &Front() { return Way.present ? Way : Helm; }
    Board *BoardAt(std::uint8_t address);

private:
    void onBytes(const QByteArray &bytes);
    void answer(const SimFrame &f);
    void sendDebugData();
    void sendDisplay();
    QByteArray relayedVersion(const Board &behind) const;

    FrameReader m_reader;
    QElapsedTimer m_clock;
    QTimer m_debugTimer;
    std::uint8_t m_debugAddress = 0;
    QTimer m_displayTimer;
    std::uint8_t m_displayAddress = 0;
};

} // namespace sim
