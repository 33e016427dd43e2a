#pragma once

#include "View3D.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace hub {

// Hub state that the scheduler, the decoders and other windows share.
struct HubLinkState {
    std::int32_t NoDataTicks = 0;
    std::uint8_t FlashInProgress = 0;
    bool LabelFetchPending = true;
    std::uint8_t NextLabelIndex = 0;
    bool VersionKnown = false;
    std::array<bool, 4> DisplayKeyDown{};
    std::array<std::uint8_t, 9> ExternControl{};
};

// What the scheduler reads of the windows around it. The hub supplies the
// real one; tests set plain values.
class PollEnvironment {
public:
    virtual ~PollEnvironment() = default;
    virtual void ProcessMessages() {}
    // Modal loops running now (a box, a dialog, a window shown modally).
    virtual int ModalLoopsRunning() const { return 0; }
    virtual bool Terminating() const { return false; }
    virtual bool PortChosen() const { return true; }
    virtual bool GsmOn() const { return false; }         // GSMcommunication1 ticked
    virtual bool GsmLinkMode() const { return false; }   // limited datalink
    virtual bool MapVisible() const { return false; }
    virtual bool PortAt57600() const { return true; }
    virtual bool ShowSBInfo() const { return false; }
    virtual bool Show3DAlwaysOnTop() const { return false; }
    virtual int DebugIntervalMs() const { return 100; }
    virtual int RemoteDisplayIntervalMs() const { return 250; }
    virtual int VersionAddress() const { return 0; }
    virtual bool MotorTestOn() const { return false; }
    virtual int MotorIndex() const { return 0; }          // 0 stop, 1..16 one motor, 17 all
    virtual int MotorSlider() const { return 0; }
    virtual bool EditorVisible() const { return false; }
    virtual bool ParamSetValid() const { return false; }
    virtual bool SerChannelActive() const { return false; }
    virtual bool ExtCmdActive() const { return false; }
    virtual bool UseExtCmdInsteadOfRC() const { return false; }
    virtual std::array<std::uint8_t, 12> SerialChannels() const { return {}; }
    virtual std::array<std::uint8_t, 4> ExternSliders() const { return {}; } // ExAn1..ExAn4
    virtual bool JoystickAssignmentsValid() const { return false; }
    virtual void SetSerialChannelIndicator(bool shown) { (void)shown; }
    virtual bool LoadLabelCache() { return false; }
    virtual void SetDisplayLines(const QString &l1, const QString &l2, const QString &l3, const QString &l4) {}
    virtual View3D *View() const { return nullptr; }
};

using FrameSender = std::function<void(char letter, std::uint8_t address, const std::uint8_t *payload, unsigned length)>;

constexpr int kMotorAll = 17;
constexpr int kMotorCount = 16;
constexpr int kNoDataLimit = 30;
constexpr int kNoDataLimitGsm = 120;

// The hub's 50 ms poll scheduler: one call of Tick() is one timer tick.
//
// A tick processes events (and so does every frame it sends); a timer event
// among them starts no second tick. Only a long wait inside a tick, the
// version decoder's, lets the schedule go on: it holds a WaitWithTicks, the
// ticks due meanwhile run inside it (again one at a time), and the tick it
// interrupted ends when the wait is over instead of sending stale requests.
// An exchange that began while a tick processed events takes the tick over
// (TakeOverRunningTick): the ticks run inside it whenever the timer runs,
// however long it lasts. Nested that way, ticks go only as deep as the waits
// and exchanges that let them in. A modal loop that began inside a tick (a
// box opened by a click the tick took up) lets the ticks in the same way
// while it runs: the poll goes on behind the box.
class PollScheduler {
public:
    PollScheduler(HubLinkState &state, PollEnvironment &env, FrameSender send);

    void Tick();
    bool Ticking() const { return m_depth > 0; }
    // A tick would start now (none running, or inside a wait or a modal loop
    // that lets ticks in).
    bool MayTick() const
    {
        return m_depth == m_floor || (m_depth > 0 && m_env.ModalLoopsRunning() > m_modalLoopsAtTick);
    }

    // Something long began inside the running tick and takes it over (an
    // exchange, which pauses the poll): the ticks due while it runs may run
    // inside it, as inside a WaitWithTicks, until the tick it began in returns.
    void TakeOverRunningTick() { m_floor = m_depth; }

    class WaitWithTicks {
    public:
        explicit WaitWithTicks(PollScheduler &s) : m_s(s), m_savedFloor(s.m_floor) { s.m_floor = s.m_depth; }
        ~WaitWithTicks() { m_s.m_floor = m_savedFloor; }
        WaitWithTicks(const WaitWithTicks &) = delete;
        WaitWithTicks &operator=(const WaitWithTicks &) = delete;

    private:
        PollScheduler &m_s;
        int m_savedFloor;
    };
    void SendDisplayKeys();
    void ShowNoConnection();

    // Interval edits in ms -> the boards' interval byte in 10 ms units,
    // held at 255 for intervals above 2550 ms.
    static std::uint8_t IntervalByte(int ms);
    std::uint8_t DebugIntervalByte() const;
    std::array<std::uint8_t, 10> OsdRequest() const;
    std::array<std::uint8_t, 2> DisplayKeys() const;
    std::array<std::uint8_t, kMotorCount> MotorRecord() const;

    std::uint32_t PollTick = 0;
    bool MotorStopPending = true;
    bool DisplayKeyPending = false;
    std::int32_t ChannelPollCount = 0;
    std::uint8_t SerialChannelSendCount = 0;
    std::array<std::uint8_t, 12> LastSerialChannels{};

private:
    void send(char letter, std::uint8_t address, const std::uint8_t *p = nullptr, unsigned n = 0) { m_send(letter, address, p, n); }
    void runTick();
    // A tick started inside the current one's wait: the current one is over.
    bool overtaken(std::uint64_t tick) const { return m_started != tick; }
    void countNoData();
    bool mapAtOtherSpeed() const { return m_env.MapVisible() && !m_env.PortAt57600(); }
    // An interval byte as the link can carry it: at least 500 ms over GSM,
    // none while the map polls at another speed.
    std::uint8_t linkInterval(std::uint8_t b) const;
    void serialChannels(std::uint64_t tick);

    int m_depth = 0;              // ticks running
    int m_floor = 0;              // a tick starts only while m_depth == m_floor
    std::uint64_t m_started = 0;  // ticks started so far
    int m_modalLoopsAtTick = 0;   // modal loops running when the innermost tick began

    HubLinkState &m_state;
    PollEnvironment &m_env;
    FrameSender m_send;
};

} // namespace hub
