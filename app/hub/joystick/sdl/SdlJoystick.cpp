#include "SdlJoystick.h"

#include <SDL.h>

namespace hub {

SdlJoystickReader::SdlJoystickReader()
{
    // Only the joystick subsystem: no window, no video driver needed. SDL
    // would otherwise take SIGINT and SIGTERM and the program would not end on them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    m_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (!m_started)
        return;
    // Only the device-added and device-removed events are wanted: nobody
    // takes the others out of SDL's queue, and the positions are read directly.
    for (Uint32 type : {SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
                        SDL_JOYBATTERYUPDATED})
        SDL_EventState(type, SDL_IGNORE);
}

SdlJoystickReader::~SdlJoystickReader()
{
    if (!m_started)
        return;
    if (m_watching)
        SDL_DelEventWatch(&SdlJoystickReader::watchEvents, this);
    for (SDL_Joystick *j : m_open)
        if (j)
            SDL_JoystickClose(j);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

SDL_Joystick *SdlJoystickReader::device(int k, JoyResult &result)
{
    if (!m_started) {
        result = kJoyNoDriver;
        return nullptr;
    }
    if (k < 0 || k > 1) {
        result = kJoyBadId;
        return nullptr;
    }
    SDL_JoystickUpdate();
    // Hot-plug news has reached the watch; the queue holds nothing else.
    SDL_FlushEvents(SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED);
    if (k >= SDL_NumJoysticks()) {
        result = kJoyUnplugged;
        return nullptr;
    }
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(k);
    if (m_open[k] && (m_instance[k] != id || !SDL_JoystickGetAttached(m_open[k]))) {
        SDL_JoystickClose(m_open[k]);
        m_open[k] = nullptr;
    }
    if (!m_open[k]) {
        m_open[k] = SDL_JoystickOpen(k);
        m_instance[k] = id;
        if (m_open[k])
            SDL_JoystickUpdate();   // take its current state in
    }
    result = m_open[k] ? kJoyOk : kJoyUnplugged;
    return m_open[k];
}

void SdlJoystickReader::OnDeviceAdded(std::function<void()> added)
{
    m_added = std::move(added);
    if (m_started && !m_watching) {
        SDL_AddEventWatch(&SdlJoystickReader::watchEvents, this);
        m_watching = true;
    }
    // Events already queued are news to nobody now.
    if (m_started)
        SDL_FlushEvents(SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED);
}

// SDL calls this when it queues an event: when a device is attached (a real
// one found by SDL's own device detection, a virtual one at once).
int SdlJoystickReader::watchEvents(void *self, SDL_Event *event)
{
    auto *reader = static_cast<SdlJoystickReader *>(self);
    if (event->type == SDL_JOYDEVICEADDED && reader->m_added)
        reader->m_added();
    return 0;
}

JoyResult SdlJoystickReader::GetDevCaps(int joystick, JoyCaps &caps)
{
    JoyResult r = kJoyOk;
    SDL_Joystick *j = device(joystick, r);
    if (!j)
        return r;
    caps = JoyCaps{};
    const int axes = SDL_JoystickNumAxes(j);
    std::uint32_t *max[6] = {&caps.wXmax, &caps.wYmax, &caps.wZmax, &caps.wRmax, &caps.wUmax, &caps.wVmax};
    for (int a = 0; a < 6; ++a)
        *max[a] = a < axes ? 65535u : 0u;
    caps.wNumAxes = std::uint32_t(axes < 0 ? 0 : axes);
    const int buttons = SDL_JoystickNumButtons(j);
    caps.wNumButtons = std::uint32_t(buttons < 0 ? 0 : buttons);
    return kJoyOk;
}

JoyResult SdlJoystickReader::GetPos(int joystick, JoyInfo &info)
{
    JoyResult r = kJoyOk;
    SDL_Joystick *j = device(joystick, r);
    if (!j)
        return r;
    const int axes = SDL_JoystickNumAxes(j);
    std::uint32_t *pos[6] = {&info.dwXpos, &info.dwYpos, &info.dwZpos, &info.dwRpos, &info.dwUpos, &info.dwVpos};
    for (int a = 0; a < 6; ++a)
        *pos[a] = a < axes ? std::uint32_t(int(SDL_JoystickGetAxis(j, a)) + 32768) : 0u;
    std::uint32_t mask = 0, count = 0;
    const int buttons = SDL_JoystickNumButtons(j);
    for (int b = 0; b < buttons && b < 32; ++b)
        if (SDL_JoystickGetButton(j, b)) {
            mask |= 1u << b;
            ++count;
        }
    info.dwButtons = mask;
    info.dwButtonNumber = count;
    info.dwPOV = kPovCentered;
    if (SDL_JoystickNumHats(j) > 0) {
        switch (SDL_JoystickGetHat(j, 0)) {
        case SDL_HAT_UP: info.dwPOV = 0; break;
        case SDL_HAT_RIGHTUP: info.dwPOV = 4500; break;
        case SDL_HAT_RIGHT: info.dwPOV = 9000; break;
        case SDL_HAT_RIGHTDOWN: info.dwPOV = 13500; break;
        case SDL_HAT_DOWN: info.dwPOV = 18000; break;
        case SDL_HAT_LEFTDOWN: info.dwPOV = 22500; break;
        case SDL_HAT_LEFT: info.dwPOV = 27000; break;
        case SDL_HAT_LEFTUP: info.dwPOV = 31500; break;
        default: break;
        }
    }
    return kJoyOk;
}

} // namespace hub

hub::JoystickReader *CubelogicCreateJoystickReader()
{
    return new hub::SdlJoystickReader;
}
