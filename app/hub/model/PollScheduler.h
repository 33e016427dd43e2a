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
class PollScheduler {
public:
    PollScheduler(HubLinkState &state, PollEnvironment &env, FrameSender send);

    void Tick();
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
    void countNoData();
    bool mapAtOtherSpeed() const { return m_env.MapVisible() && !m_env.PortAt57600(); }
    // An interval byte as the link can carry it: at least 500 ms over GSM,
    // none while the map polls at another speed.
    std::uint8_t linkInterval(std::uint8_t b) const;
    void serialChannels();

    HubLinkState &m_state;
    PollEnvironment &m_env;
    FrameSender m_send;
};

} // namespace hub
