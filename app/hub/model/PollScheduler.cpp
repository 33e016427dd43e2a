#include "PollScheduler.h"

#include <algorithm>

namespace hub {

PollScheduler::PollScheduler(HubLinkState &state, PollEnvironment &env, FrameSender send)
    : m_state(state), m_env(env), m_send(std::move(send))
{
}

std::uint8_t PollScheduler::IntervalByte(int ms)
{
    return std::uint8_t(std::clamp(ms / 10, 0, 255));
}

std::uint8_t PollScheduler::DebugIntervalByte() const
{
    const std::uint8_t b = IntervalByte(m_env.DebugIntervalMs());
    return b == 0 ? 3 : b;
}

std::array<std::uint8_t, 10> PollScheduler::OsdRequest() const
{
    const bool gsm = m_env.GsmOn();
    std::array<std::uint8_t, 10> r{};
    r[0] = !m_env.MapVisible() ? 0 : (m_env.PortAt57600() ? 10 : 20);
    r[1] = gsm ? 0 : 4;
    r[2] = gsm ? 150 : 0;
    r[3] = 1;
    return r;
}

std::array<std::uint8_t, 2> PollScheduler::DisplayKeys() const
{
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
    if (m_env.GsmOn() && b < 50)
        b = 50;
    return mapAtOtherSpeed() ? 0 : b;
}

void PollScheduler::SendDisplayKeys()
{
    const auto rec = DisplayKeys();
    m_state.DisplayKeyDown.fill(false);
    if (!m_env.GsmLinkMode())
        send('h', 0, rec.data(), 2);
}

void PollScheduler::ShowNoConnection()
{
    m_env.SetDisplayLines("--= Hovra-Tool   =--", "", "no connection", "");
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
    if (m_state.NoDataTicks > (m_env.GsmOn() ? kNoDataLimitGsm : kNoDataLimit))
        ShowNoConnection();
}

void PollScheduler::Tick()
{
    if (!MayTick())
        return;
    ++m_depth;
    runTick();
    --m_depth;
}

void PollScheduler::runTick()
{
    const std::uint64_t tick = ++m_started;
    m_env.ProcessMessages();
    if (overtaken(tick) || m_env.Terminating() || m_state.FlashInProgress)
        return;
    if (m_state.LabelFetchPending && m_env.LoadLabelCache())
        m_state.LabelFetchPending = false;

    if (View3D *view = m_env.View()) {
        if (view->FormExists()) {
            if (view->FormVisible()) {
                if (m_env.MapVisible() && m_env.Show3DAlwaysOnTop())
                    view->FormBringToFront();
                if (view->LibraryLoaded())
                    view->Draw();
            }
        } else if (view->InterfaceVersion() == 2) {
            if (view->DllVisible() && m_env.MapVisible() && m_env.Show3DAlwaysOnTop())
                view->DllBringToFront();
        }
    }

    ++PollTick;
    if (!m_env.PortChosen())
        return;

    // Link start: the version first, then the analog names.
    if (!m_env.MotorTestOn() && !m_state.VersionKnown) {
        if (PollTick % 10 == 0) {
            send('v', std::uint8_t(m_env.VersionAddress()));
            if (overtaken(tick))
                return;
        }
    } else if (!m_env.MotorTestOn() && m_state.LabelFetchPending) {
        const std::uint8_t index = m_state.NextLabelIndex;
        send('a', 0, &index, 1);
        if (overtaken(tick))
            return;
        // A board that never answers must still end in "no connection".
        countNoData();
        return;
    }

    if (PollTick % 2 == 0) {
        const bool motorOn = m_env.MotorTestOn();
        const auto motors = MotorRecord();
        if (motorOn)
            MotorStopPending = true;
        if (motorOn || MotorStopPending) {
            send('t', 1, motors.data(), kMotorCount);
            if (overtaken(tick))
                return;
        }
        if (!motorOn)
            MotorStopPending = false;
    }

    if (m_env.MotorTestOn()) {
        if (PollTick % 52 == 0 && !m_env.GsmLinkMode()) {
            const std::uint8_t b = DebugIntervalByte();
            send('d', 12, &b, 1);
        }
        return;
    }

    const bool gsm = m_env.GsmOn();
    if (PollTick % 48 == 0) {
        const std::uint8_t b = linkInterval(DebugIntervalByte());
        if (!m_env.GsmLinkMode())
            send('d', 0, &b, 1);
    } else if (PollTick % 41 == 0) {
        const auto rec = OsdRequest();
        send('o', 0, rec.data(), unsigned(rec.size()));
        m_env.SetSerialChannelIndicator(m_env.SerChannelActive() || m_env.ExtCmdActive());
    } else if (PollTick % 52 == 0) {
        std::uint8_t b = 0;
        if (View3D *view = m_env.View()) {
            if (view->FormExists())
                b = view->FormVisible() ? 5 : 0;
            else
                b = (view->InterfaceVersion() == 2 && view->HasVisibleEntry()) ? 5 : 0;
        }
        if (!m_env.GsmLinkMode())
            send('c', 0, &b, 1);
    } else if (PollTick % 54 == 0) {
        const std::uint8_t b = (m_env.ShowSBInfo() && m_env.MapVisible()) ? (gsm ? 90 : 27) : 0;
        if (!m_env.GsmLinkMode())
            send('k', 0, &b, 1);
    } else if (DisplayKeyPending || PollTick % 34 == 0) {
        DisplayKeyPending = false;
        SendDisplayKeys();
    } else if (m_env.EditorVisible() && PollTick % 3 == 0) {
        if (m_env.ParamSetValid() && !m_env.GsmLinkMode()) {
            bool skip = false;
            if (gsm)
                skip = ++ChannelPollCount % 10 == 0;
            if (!skip)
                send('p', 1);
        }
    } else {
        serialChannels(tick);
    }
    if (overtaken(tick))
        return;
    countNoData();
}

void PollScheduler::serialChannels(std::uint64_t tick)
{
    if (m_env.SerChannelActive()) {
        ++SerialChannelSendCount;
        const auto channels = m_env.SerialChannels();
        const bool all = SerialChannelSendCount % 20 == 0;
        bool changed = false;
        for (size_t i = 0; i < channels.size(); ++i) {
            if (all || channels[i] != LastSerialChannels[i]) {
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
        rec[0] = ex[2];
        rec[1] = ex[3];
        rec[2] = ex[1];
        rec[3] = ex[0];
        rec[5] = m_env.UseExtCmdInsteadOfRC() ? 0xC3 : 0x03;
        rec[6] = 0;
        if (!m_env.GsmLinkMode())
            send('b', 1, rec.data(), unsigned(rec.size()));
    }
}

} // namespace hub
