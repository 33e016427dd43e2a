/*
 * On each timer tick, chooses which request frame goes to the boards and builds its payload from
 * PollEnvironment and the shared HubLinkState. Tick guards re-entry with a depth, a floor and a
 * count of started ticks. Any send or event processing that runs a nested tick changes that count,
 * and overtaken() then makes the outer tick return without sending more. runTick asks for the
 * version first, then the analog names, then motor records. Otherwise it sends one periodic
 * request picked by PollTick in a fixed priority chain, and each tick that reaches the end counts
 * toward the no-connection limit.
 */
#include "PollScheduler.h"

#include "platform/DataPath.h"

#include <algorithm>
#include <utility>

namespace hub {

namespace {

// Every how many ticks a request goes out; where two fall on one tick the
// earlier in runTick wins.
constexpr std::uint32_t kVersionEvery = 10;
constexpr std::uint32_t kMotorRecordEvery = 2;
constexpr std::uint32_t kDebugIntervalEvery = 48;
constexpr std::uint32_t kMotorTestDebugIntervalEvery = 52;
constexpr std::uint32_t kOsdEvery = 41;
constexpr std::uint32_t kAttitudeEvery = 52;
constexpr std::uint32_t kMotorStatusEvery = 54;
constexpr std::uint32_t kDisplayKeysEvery = 34;
constexpr std::uint32_t kLiveChannelsEvery = 3;
// Over GSM every tenth live-channel request is left out.
constexpr std::int32_t kGsmLiveChannelsSkipEvery = 10;

// Addresses of the scheduler's requests.
constexpr std::uint8_t kAnyBoard = 0;
constexpr std::uint8_t kHelmBoard = 1;
constexpr std::uint8_t kMotorTestDebugAddress = 12;   // 'd' while the motor test runs

// Intervals asked of the boards, in 10 ms units.
constexpr std::uint8_t kAttitudeInterval = 5;        // 'c' while the 3D view shows
constexpr std::uint8_t kMotorStatusInterval = 27;    // 'k' while the map shows motor status
constexpr std::uint8_t kMotorStatusIntervalGsm = 90;

// The 3D library's interface version with its own show and query entries.
constexpr int kView3DWithEntries = 2;

} // namespace

PollScheduler::PollScheduler(HubLinkState &state, PollEnvironment &env, FrameSender send)
    : m_state(state), m_env(env), m_send(std::move(send))
{
}

std::uint8_t PollScheduler::IntervalByte(int ms)
{
    // The division truncates: 95 ms gives 9, and negative intervals give 0.
    return std::uint8_t(std::clamp(ms / 10, 0, 255));
}

std::uint8_t PollScheduler::DebugIntervalByte() const
{
    const std::uint8_t b = IntervalByte(m_env.DebugIntervalMs());
    // Intervals under 10 ms give byte 0, which is replaced by 3.
    return b == 0 ? 3 : b;
}

std::array<std::uint8_t, 10> PollScheduler::OsdRequest() const
{
    const bool gsm = m_env.GsmOn();
    std::array<std::uint8_t, 10> r{};
    // Byte 0 is 0 while the map is hidden, else 10 at 57600 and 20 otherwise; GSM swaps bytes 1
    // and 2 from 4 and 0 to 0 and 150; bytes 4..9 stay zero.
    r[0] = !m_env.MapVisible() ? 0 : (m_env.PortAt57600() ? 10 : 20);
    r[1] = gsm ? 0 : 4;
    r[2] = gsm ? 150 : 0;
    r[3] = 1;
    return r;
}

std::array<std::uint8_t, 2> PollScheduler::DisplayKeys() const
{
    // The upper nibble is always set, and bit i is set for each key not down: with only key 1 down
    // the byte is 0xFD.
    std::uint8_t keys = 0xF0;
    for (int i = 0; i < 4; ++i)
        if (!m_state.DisplayKeyDown[size_t(i)])
            keys |= std::uint8_t(1u << i);
    return {keys, linkInterval(IntervalByte(m_env.RemoteDisplayIntervalMs()))};
}

std::array<std::uint8_t, kMotorCount> PollScheduler::MotorRecord() const
{
    std::array<std::uint8_t, kMotorCount> m{};
    if (!m_env.MotorTestOn())
        return m;
    // A motor test that is off, index 0, or an index above 17 leaves every motor at zero, which
    // makes a stop record.
    const std::uint8_t value = std::uint8_t(std::clamp(m_env.MotorSlider(), 0, 255));
    const int index = m_env.MotorIndex();
    if (index == kMotorAll)
        m.fill(value);
    else if (index >= 1 && index <= kMotorCount)
        m[size_t(index - 1)] = value;
    return m;
}

std::uint8_t PollScheduler::linkInterval(std::uint8_t b) const
{
    // GSM raises bytes under 50 to 50, but a map at another speed overrides that with 0: over GSM
    // with such a map, 20 becomes 0, not 50.
    if (m_env.GsmOn() && b < 50)
        b = 50;
    return mapAtOtherSpeed() ? 0 : b;
}

void PollScheduler::SendDisplayKeys()
{
    const auto rec = DisplayKeys();
    // Presses are cleared even when GSM link mode holds the send back, so each press is reported
    // at most once.
    m_state.DisplayKeyDown.fill(false);
    if (!m_env.GsmLinkMode())
        send('h', 0, rec.data(), 2);
}

void PollScheduler::ShowNoConnection()
{
    m_env.SetDisplayLines("--= Hovra-Tool   =--", "", "no connection", "");
    // Resetting the count keeps the message from being set again on the next tick; without GSM the
    // link restarts from the version request and label index 0.
    m_state.NoDataTicks = 0;
    if (!m_env.GsmOn()) {
        m_state.VersionKnown = false;
        m_state.LabelFetchPending = true;
        m_state.NextLabelIndex = 0;
    }
}

void PollScheduler::countNoData()
{
    ++m_state.NoDataTicks;
    // The comparison is strict: the count must reach 31, or 121 over GSM.
    if (m_state.NoDataTicks > (m_env.GsmOn() ? kNoDataLimitGsm : kNoDataLimit))
        ShowNoConnection();
}

void PollScheduler::Tick()
{
    if (!MayTick())
        return;
    const int floor = m_floor;
    // The outer tick's modal-loop count is kept for restoring on return; the new count is what
    // MayTick compares against while this tick runs.
    const int outerModalLoops = std::exchange(m_modalLoopsAtTick, m_env.ModalLoopsRunning());
    const platform::DataPathHandler inHandler("the poll's tick (PollScheduler::Tick)");
    ++m_depth;
    runTick();
    --m_depth;
    m_modalLoopsAtTick = outerModalLoops;
    // A tick that was taken over lets ticks in no longer once it has returned.
    m_floor = floor;
}

void PollScheduler::runTick()
{
    // Every start, nested or not, gets a new number, which overtaken(tick) compares against after
    // each step that can run a nested tick.
    const std::uint64_t tick = ++m_started;
    // Processing events may run a nested tick, so the overtaken check has to follow it.
    m_env.ProcessMessages();
    if (overtaken(tick) || m_env.Terminating() || m_state.FlashInProgress)
        return;
    // A cache that loads ends the name fetch before any 'a' request goes out.
    if (m_state.LabelFetchPending && m_env.LoadLabelCache())
        m_state.LabelFetchPending = false;

    // The 3D view is kept up even before a port is chosen, because the port check comes later.
    if (View3D *view = m_env.View()) {
        if (view->FormExists()) {
            if (view->FormVisible()) {
                if (m_env.MapVisible() && m_env.Show3DAlwaysOnTop())
                    view->FormBringToFront();
                if (view->LibraryLoaded())
                    view->Draw();
            }
        } else if (view->InterfaceVersion() == kView3DWithEntries) {
            if (view->DllVisible() && m_env.MapVisible() && m_env.Show3DAlwaysOnTop())
                view->DllBringToFront();
        }
    }

    // Only ticks that get this far advance PollTick, so the modulo schedules below count only
    // those ticks.
    ++PollTick;
    if (!m_env.PortChosen())
        return;

    // Link start: the version first, then the analog names.
    if (!m_env.MotorTestOn() && !m_state.VersionKnown) {
        // Until the version is known it goes out every 10th tick, and the tick then goes on to the
        // requests below.
        if (PollTick % kVersionEvery == 0) {
            send('v', std::uint8_t(m_env.VersionAddress()));
            if (overtaken(tick))
                return;
        }
    } else if (!m_env.MotorTestOn() && m_state.LabelFetchPending) {
        // While names are pending this branch sends one 'a' every tick and skips every other
        // request, the motor records included.
        const std::uint8_t index = m_state.NextLabelIndex;
        send('a', kAnyBoard, &index, 1);
        if (overtaken(tick))
            return;
        // A board that never answers must still end in "no connection".
        countNoData();
        return;
    }

    // MotorStopPending starts true and is set while the test runs, so one zero record goes out at
    // startup and one after each test ends.
    if (PollTick % kMotorRecordEvery == 0) {
        const bool motorOn = m_env.MotorTestOn();
        const auto motors = MotorRecord();
        if (motorOn)
            MotorStopPending = true;
        if (motorOn || MotorStopPending) {
            send('t', kHelmBoard, motors.data(), kMotorCount);
            if (overtaken(tick))
                return;
        }
        if (!motorOn)
            MotorStopPending = false;
    }

    // While the test runs, only motor records and this 'd' go out, and no-data ticks are not
    // counted.
    if (m_env.MotorTestOn()) {
        if (PollTick % kMotorTestDebugIntervalEvery == 0 && !m_env.GsmLinkMode()) {
            const std::uint8_t b = DebugIntervalByte();
            send('d', kMotorTestDebugAddress, &b, 1);
        }
        return;
    }

    const bool gsm = m_env.GsmOn();
    // The chain sends at most one of these per tick: at tick 1968, a multiple of both 48 and 41,
    // 'd' goes and 'o' waits.
    if (PollTick % kDebugIntervalEvery == 0) {
        const std::uint8_t b = linkInterval(DebugIntervalByte());
        if (!m_env.GsmLinkMode())
            send('d', kAnyBoard, &b, 1);
    } else if (PollTick % kOsdEvery == 0) {
        const auto rec = OsdRequest();
        send('o', kAnyBoard, rec.data(), unsigned(rec.size()));
        m_env.SetSerialChannelIndicator(m_env.SerChannelActive() || m_env.ExtCmdActive());
    } else if (PollTick % kAttitudeEvery == 0) {
        std::uint8_t b = 0;
        if (View3D *view = m_env.View()) {
            // Interval 5 is asked only while a 3D view is shown; otherwise 0 is sent.
            if (view->FormExists())
                b = view->FormVisible() ? kAttitudeInterval : 0;
            else
                b = (view->InterfaceVersion() == kView3DWithEntries && view->HasVisibleEntry()) ? kAttitudeInterval : 0;
        }
        if (!m_env.GsmLinkMode())
            send('c', kAnyBoard, &b, 1);
    } else if (PollTick % kMotorStatusEvery == 0) {
        const std::uint8_t b = (m_env.ShowSBInfo() && m_env.MapVisible()) ? (gsm ? kMotorStatusIntervalGsm : kMotorStatusInterval) : 0;
        if (!m_env.GsmLinkMode())
            send('k', kAnyBoard, &b, 1);
    } else if (DisplayKeyPending || PollTick % kDisplayKeysEvery == 0) {
        DisplayKeyPending = false;
        SendDisplayKeys();
    } else if (m_env.EditorVisible() && PollTick % kLiveChannelsEvery == 0) {
        if (m_env.ParamSetValid() && !m_env.GsmLinkMode()) {
            bool skip = false;
            if (gsm)
                skip = ++ChannelPollCount % kGsmLiveChannelsSkipEvery == 0;
            if (!skip)
                send('p', kHelmBoard);
        }
    } else {
        // Serial channels and external control go only on ticks no branch above claimed.
        serialChannels(tick);
    }
    // A nested tick run during a send ends this one before it counts no data.
    if (overtaken(tick))
        return;
    countNoData();
}

void PollScheduler::serialChannels(std::uint64_t tick)
{
    if (m_env.SerChannelActive()) {
        ++SerialChannelSendCount;
        const auto channels = m_env.SerialChannels();
        // Every 20th call all channels count as changed, so the record is resent even when nothing
        // moved.
        const bool all = SerialChannelSendCount % 20 == 0;
        bool changed = false;
        for (size_t i = 0; i < channels.size(); ++i) {
            if (all || channels[i] != LastSerialChannels[i]) {
                // The last values are updated even when GSM link mode holds the send back.
                LastSerialChannels[i] = channels[i];
                changed = true;
            }
        }
        if (changed && !m_env.GsmLinkMode()) {
            send('y', 1, channels.data(), unsigned(channels.size()));
            if (overtaken(tick))
                return;
        }
    }
    if (m_env.ExtCmdActive() && m_env.JoystickAssignmentsValid()) {
        const auto ex = m_env.ExternSliders();
        auto &rec = m_state.ExternControl;
        // Bytes 0..3 take ExAn3, ExAn4, ExAn2 and ExAn1; bytes 4, 7 and 8 keep what the shared
        // record holds.
        rec[0] = ex[2];
        rec[1] = ex[3];
        rec[2] = ex[1];
        rec[3] = ex[0];
        // 0xC3 differs from 0x03 only in its two top bits.
        rec[5] = m_env.UseExtCmdInsteadOfRC() ? 0xC3 : 0x03;
        rec[6] = 0;
        if (!m_env.GsmLinkMode())
            send('b', 1, rec.data(), unsigned(rec.size()));
    }
}

} // namespace hub
