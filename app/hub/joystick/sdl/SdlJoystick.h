#pragma once

#include "hub/model/SerialChannels.h"

#include <array>
#include <cstdint>
#include <functional>

struct _SDL_Joystick;
union SDL_Event;

namespace hub {

// Joystick k is SDL device k, looked up again on every read so that
// unplugging and plugging show. Axis a is reported as a + 32768 with the
// maximum 65535 (0 for an axis the device lacks), button n as bit n - 1, the
// hat in hundredths of a degree (65535 centred). SDL's device-added events
// reach OnDeviceAdded's function.
class SdlJoystickReader : public JoystickReader {
public:
    SdlJoystickReader();
    ~SdlJoystickReader() override;
    JoyResult GetDevCaps(int joystick, JoyCaps &caps) override;
    JoyResult GetPos(int joystick, JoyInfo &info) override;
    void OnDeviceAdded(std::function<void()> added) override;

private:
    // The open device at index k, or null (the code in `result`).
    _SDL_Joystick *device(int k, JoyResult &result);
    static int watchEvents(void *self, SDL_Event *event);

    bool m_started = false;
    bool m_watching = false;
    std::function<void()> m_added;
    std::array<_SDL_Joystick *, 2> m_open{};
    std::array<std::int32_t, 2> m_instance{-1, -1};
};

} // namespace hub

// The module's one entry: a new reader, which the caller owns.
extern "C" __attribute__((visibility("default"))) hub::JoystickReader *CubelogicCreateJoystickReader();
