#pragma once

#include "PtyPeer.h"
#include "SimBoards.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace sim {

// A board's bootloader on a pseudo-terminal, as each controller type
// answers it: the reset frame, the wake-up until "ZADU", 't', 'T', 'V', 'c',
// the speed switch 'H'/'h', 'b', 'A', 'B' (CRC-16 trailer checked where the
// type sends one), 'X', 'e', 'g', 'C' (container records) and 'E'. It keeps
// the flash and EEPROM that tests read back. Behind the WayBoard it follows
// the UART switch frames 'u': each target (255 the WayBoard itself, 0 the
// HelmBoard, 1 the NorthBoard, 2 the View-Board) can hold its own device.
class SimBootloader : public QObject {
    Q_OBJECT
public:
    struct Device {
        int deviceType = 7;
        std::uint8_t code = 0x7A;
        std::uint8_t variant = 0x00;
        QByteArray version = "12";       // answer to 'V'
        std::uint16_t word = 0x1234;     // answer to 'c'
        bool answersWord = false;
        int blockSize = 256;             // answer to 'b'
        bool crc = true;                 // blocks carry a CRC-16 trailer
        bool arm = false;
        bool speedH = false;             // understands 'H' (115200)
        bool speedh = false;             // understands 'h' (256000)
        int wakeAfter = 1;               // answers the n-th wake-up after a reset
        QByteArray flash;                // erased: 0xFF
        QByteArray eeprom;               // 1024 bytes

        // What it was told.
        std::uint32_t eraseSize = 0;     // from 'X'
        int erases = 0;
        int blocksWritten = 0;
        int crcErrors = 0;
        std::vector<std::uint32_t> blockAddresses; // start address of every block written
        std::vector<QByteArray> containerRecords;  // records after 'C', prefix included
    };
    // A device of the given type (1..13) with its codes, block rules and a
    // flash of its size.
    static Device MakeDevice(int deviceType);

    // Answers that go wrong, for one command letter ('r' = container record,
    // the end record included, 'Z' = the wake-up answer). `occurrence` counts
    // that command's answers from 1 since the last reset frame; 0 means every
    // one. A record whose answer is lost, late or garbled is stored all the
    // same; one answered with 0x22 is not.
    // Chatter: no answer, but a byte that is none every few milliseconds for
    // `lateMs`.
    enum class Fault { CrcError, Silent, Late, Short, Garbage, Chatter };
    struct FaultRule {
        char command;
        int occurrence;
        Fault kind;
        int lateMs = 0;
    };

    // One command as the bootloader took it.
    struct Command {
        char letter;
        QByteArray args;   // bytes after the letter (header only for 'B')
        int lineSpeed;     // speed the program's side of the line ran at
    };

    explicit SimBootloader(const QString &linkPath = QString(), QObject *parent = nullptr);
    ~SimBootloader() override;

    bool Start();
    void Stop();
    QString DevicePath() const { return Pty.DevicePath(); }

    PtyPeer Pty;
    std::map<int, Device> Devices;   // by UART target
    int ActiveTarget = 255;
    Device *Target();

    std::vector<FaultRule> Faults;
    // Bytes the line loses on the way to the bootloader: their places among
    // the bytes it received since it was woken (from 0).
    std::vector<qint64> DroppedBytes;
    // Late answers still to come.
    bool AnswersPending() const { return m_lateAnswers > 0; }
    bool StrictSpeed = true;   // bytes sent at another speed than the bootloader's arrive garbled
    // Bytes take the time they would take on the wire (11 bits a byte).
    bool Throttled = false;

    // What happened.
    QByteArray RawLog;                 // every byte received
    QByteArray BootLog;                // bytes received from the reset frame on
    std::vector<Command> Commands;
    std::vector<SimFrame> Frames;      // frames received outside the bootloader
    std::vector<qint64> FrameTimes;    // ms since Start of each frame
    qint64 MagicTime = -1;             // ms since Start of the UART redirect bytes
    int Resets = 0;
    int WakeUps = 0;
    int GarbledBytes = 0;
    int BootSpeed() const { return m_speed; }
    bool InBootloader() const { return m_state != State::App; }
    // Wire time of everything that went over the line, both ways, in seconds.
    double WireSeconds = 0;
    qint64 ElapsedMs() const { return m_clock.elapsed(); }

    // For a harness that runs the program's side in this process: the
    // bootloader as a wake-up leaves it, taking commands at 57600 baud.
    void EnterBootloader();
    bool InContainerMode() const { return m_state == State::Container; }
    // Bytes taken that are no whole command or record yet.
    const QByteArray &Pending() const { return m_in; }

    int CountOf(char letter) const;
    const Command *LastOf(char letter) const;

private:
    enum class State { App, BootWait, Boot, Container };
    struct Timed {
        qint64 dueNs;
        QByteArray bytes;
        int speed;
    };

    void onBytes(const QByteArray &bytes);
    void take(const QByteArray &bytes, int speed);
    void feedApp(const QByteArray &bytes);
    void process();
    void onFrame(const SimFrame &f);
    void reply(char command, const QByteArray &answer);
    void answer(const FaultRule *fault, const QByteArray &answer);
    // The bytes the bootloader gets of `bytes`: those the line did not drop.
    QByteArray arrive(const QByteArray &bytes);
    void send(const QByteArray &bytes);
    void schedule();
    void deliverDue();
    const FaultRule *faultFor(char command);

    State m_state = State::App;
    int m_speed = 57600;
    int m_chunkSpeed = 57600;
    std::uint32_t m_address = 0;
    QByteArray m_in;
    FrameReader m_reader;
    std::map<char, int> m_counts;
    qint64 m_bootBytes = 0;
    int m_lateAnswers = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_rxFree = 0, m_txFree = 0;
    std::deque<Timed> m_rxQueue, m_txQueue;
};

} // namespace sim
