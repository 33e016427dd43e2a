#pragma once

#include "hub/model/SerialChannels.h"

#include <array>
#include <cstdint>

struct _SDL_Joystick;

namespace hub {

// Joystick k is SDL device k, looked up again on every read so that
// unplugging and plugging show. Axis a is reported as a + 32768 with the
// maximum 65535 (0 for an axis the device lacks), button n as bit n - 1, the
// hat in hundredths of a degree (65535 centred).
class SdlJoystickReader : public JoystickReader {
public:
    SdlJoystickReader();
    ~SdlJoystickReader() override;
    JoyResult GetDevCaps(int joystick, JoyCaps &caps) override;
    JoyResult GetPos(int joystick, JoyInfo &info) override;

private:
    // The open device at index k, or null (the code in `result`).
    _SDL_Joystick *device(int k, JoyResult &result);

    bool m_started = false;
    std::array<_SDL_Joystick *, 2> m_open{};
    std::array<std::int32_t, 2> m_instance{-1, -1};
};

} // namespace hub
